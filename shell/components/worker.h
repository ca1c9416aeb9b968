// One background thread that runs tasks in the order they were posted, plus delayed
// tasks (debounced saves). Components use it to keep blocking work off the UI thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace veko::shell {

class Worker {
 public:
  using Clock = std::chrono::steady_clock;

  Worker() : thread_([this] { run(); }) {}
  ~Worker() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void post(std::function<void()> task) { post_at(Clock::time_point::min(), std::move(task)); }

  void post_after(std::chrono::milliseconds delay, std::function<void()> task) {
    post_at(Clock::now() + delay, std::move(task));
  }

  // Blocks until every task posted before this call (and due by now) has run.
  void drain() {
    std::mutex m;
    std::condition_variable done_cv;
    bool done = false;
    post([&] {
      std::lock_guard l(m);
      done = true;
      done_cv.notify_one();
    });
    std::unique_lock l(m);
    done_cv.wait(l, [&] { return done; });
  }

 private:
  void post_at(Clock::time_point when, std::function<void()> task) {
    {
      std::lock_guard lock(mu_);
      tasks_.emplace(std::make_pair(when, seq_++), std::move(task));
    }
    cv_.notify_one();
  }

  void run() {
    std::unique_lock lock(mu_);
    while (true) {
      if (tasks_.empty()) {
        if (stopping_) return;
        cv_.wait(lock);
        continue;
      }
      auto it = tasks_.begin();
      // On shutdown pending delayed tasks run at once: they are saves that must not be lost.
      if (!stopping_ && it->first.first > Clock::now()) {
        cv_.wait_until(lock, it->first.first);
        continue;
      }
      auto task = std::move(it->second);
      tasks_.erase(it);
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::pair<Clock::time_point, unsigned long>, std::function<void()>> tasks_;
  unsigned long seq_ = 0;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the other members exist
};

}  // namespace veko::shell
