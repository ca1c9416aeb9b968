// Hands work to the UI thread's event loop. Tasks run in the order they were posted.
#pragma once

#include <functional>

namespace veko::shell::platform {

void post_to_main(std::function<void()> task);

}  // namespace veko::shell::platform
