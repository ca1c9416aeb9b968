/*
 * Hands work from other threads to the GLib main loop. Posted tasks share one queue, guarded by a
 * mutex together with the flag that says a drain is pending; delayed tasks skip the queue and get
 * a timer each.
 */
#include "platform/main_loop.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace veko::shell::platform {

namespace {
std::mutex mu;
std::deque<std::function<void()>> queue;
bool scheduled = false;

// One idle source drains the queue, so answers keep their order even when posted from
// several threads.
gboolean drain(gpointer) {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mu);
    // Tasks run after the lock is released, so a task may itself post: its post finds scheduled
    // false and books a new drain.
    batch.swap(queue);
    scheduled = false;
  }
  for (auto& task : batch) task();
  return G_SOURCE_REMOVE;
}
}  // namespace

void post_to_main(std::function<void()> task) {
  std::lock_guard lock(mu);
  queue.push_back(std::move(task));
  if (!scheduled) {
    scheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace veko::shell::platform
