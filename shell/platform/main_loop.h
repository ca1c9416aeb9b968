// Hands work to the UI thread's event loop. Tasks run in the order they were posted.
#pragma once

#include <chrono>
#include <functional>

namespace veko::shell::platform {

void post_to_main(std::function<void()> task);

// Runs `task` on the UI thread once `delay` has passed.
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task);

}  // namespace veko::shell::platform
