// "deep-link" component: the `veko:` links the program was started with or handed later.
// Links are outside input: only well-formed `veko:` addresses pass, they are handed to the
// page as data (never loaded), and links that arrive before the page listens wait for it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "../bridge/command.h"

namespace veko::shell {

inline constexpr std::string_view kNewLinkEvent = "deep-link://new-url";
inline constexpr std::size_t kMaxLinkLength = 2048;
inline constexpr std::size_t kMaxPendingLinks = 32;

// A `veko:` address of printable ASCII (anything else must be percent-encoded), at most
// kMaxLinkLength long, without user information, port, dot segments ("." or "..", also
// percent-encoded) or empty segments: parsers read those forms as other addresses. The
// interface parses the rest.
bool acceptable_link(std::string_view text);

// The acceptable links among command-line arguments, in order; options ("--x") are skipped.
std::vector<std::string> links_from_arguments(const std::vector<std::string>& args);

class DeepLinkComponent final : public Component {
 public:
  // `emit` hands a list of links to the pages listening for kNewLinkEvent; `listening`
  // tells whether one is.
  using Emit = std::function<void(const json& links)>;
  using Listening = std::function<bool()>;

  DeepLinkComponent(std::vector<std::string> launch_links, Emit emit, Listening listening);

  std::string_view name() const override { return "deep-link"; }
  void invoke(Invocation inv) override;

  // New links (from a second launch). Unacceptable ones are dropped; the rest go to the page
  // now, or wait until it listens.
  void receive(const std::vector<std::string>& links);
  // receive() in two steps: queue the acceptable links, and later hand the queue to a page
  // that listens.
  void enqueue(const std::vector<std::string>& links);
  void deliver();
  // A page started listening for kNewLinkEvent: hand it what waited.
  void listener_added();

 private:
  void flush_locked(std::unique_lock<std::mutex>& lock);

  Emit emit_;
  Listening listening_;
  std::mutex mu_;
  std::vector<std::string> current_;  // the launch links, until delivered once
  std::vector<std::string> pending_;
};

// Later launches hand their links over one call each. A flood of launches must neither raise
// the window over and over nor send the page an event per call: every call's links queue at
// once (the newest last, kMaxPendingLinks kept), and the first call of a burst schedules the one
// turn that delivers the queue and brings the window forward. Used on the event loop's thread.
class HandOverBurst {
 public:
  // Runs a task on a later turn of the event loop.
  using Schedule = std::function<void(std::function<void()> task)>;

  HandOverBurst(DeepLinkComponent& links, std::function<void()> bring_forward, Schedule schedule);

  // One later launch's links (possibly none: a plain launch only brings the window forward).
  void receive(const std::vector<std::string>& links);

 private:
  DeepLinkComponent& links_;
  std::function<void()> bring_forward_;
  Schedule schedule_;
  std::atomic<bool> scheduled_{false};
};

}  // namespace veko::shell
