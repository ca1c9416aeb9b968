#include "deeplink.h"

#include <algorithm>
#include <cstdio>

namespace veko::shell {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "." or "..", also percent-encoded: parsers resolve them, so a link could name one place and
// be read as another.
bool dot_segment(std::string_view segment) {
  std::string plain;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && segment[i + 1] == '2' && lower(segment[i + 2]) == 'e') {
      plain += '.';
      i += 2;
    } else {
      plain += segment[i];
    }
  }
  return plain == "." || plain == "..";
}

// The part before the query and fragment, read as the parsers without a host read it: the
// authority of `//authority/path` is a segment too. No user information, port, dot segment or
// empty segment (a trailing slash aside).
bool plain_path(std::string_view rest) {
  std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  if (path.starts_with("//")) {
    path.remove_prefix(2);
    if (path.substr(0, path.find('/')).find_first_of("@:") != std::string_view::npos) return false;
  } else if (path.starts_with("/")) {
    path.remove_prefix(1);
  }
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view segment = path.substr(start, end - start);
    if (dot_segment(segment)) return false;
    if (end == std::string_view::npos) return !segment.empty() || start > 0;
    if (segment.empty()) return false;
    start = end + 1;
  }
}

}  // namespace

bool acceptable_link(std::string_view text) {
  constexpr std::string_view scheme = "veko:";
  if (text.size() <= scheme.size() || text.size() > kMaxLinkLength) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (lower(text[i]) != scheme[i]) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; }) &&
         plain_path(text.substr(scheme.size()));
}

std::vector<std::string> links_from_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& a : args)
    if (!a.starts_with("-") && acceptable_link(a)) out.push_back(a);
  return out;
}

DeepLinkComponent::DeepLinkComponent(std::vector<std::string> launch_links, Emit emit, Listening listening)
    : emit_(std::move(emit)), listening_(std::move(listening)) {
  for (auto& l : launch_links)
    if (acceptable_link(l) && current_.size() < kMaxPendingLinks) current_.push_back(std::move(l));
  pending_ = current_;
}

void DeepLinkComponent::invoke(Invocation inv) {
  if (inv.command != "get_current") return inv.respond(CommandResult::failure("not supported on this platform"));
  std::unique_lock lock(mu_);
  // Answered once: whoever reads the launch links takes them, so they are not also delivered
  // as an event (and an event delivery leaves nothing to read here).
  if (current_.empty()) return inv.respond(CommandResult::success(nullptr));
  json links = current_;
  std::erase_if(pending_,
                [&](const std::string& p) { return std::find(current_.begin(), current_.end(), p) != current_.end(); });
  current_.clear();
  lock.unlock();
  inv.respond(CommandResult::success(std::move(links)));
}

void DeepLinkComponent::receive(const std::vector<std::string>& links) {
  enqueue(links);
  deliver();
}

void DeepLinkComponent::enqueue(const std::vector<std::string>& links) {
  std::lock_guard lock(mu_);
  for (const auto& l : links) {
    if (!acceptable_link(l)) continue;
    // A page that never listens must not make the program hold links without bound.
    if (pending_.size() >= kMaxPendingLinks) pending_.erase(pending_.begin());
    pending_.push_back(l);
  }
}

void DeepLinkComponent::deliver() {
  std::unique_lock lock(mu_);
  if (listening_()) flush_locked(lock);
}

void DeepLinkComponent::listener_added() {
  std::unique_lock lock(mu_);
  flush_locked(lock);
}

void DeepLinkComponent::flush_locked(std::unique_lock<std::mutex>& lock) {
  if (pending_.empty()) return;
  json links = pending_;
  pending_.clear();
  // Delivered by the event: the launch links are no longer there to read.
  current_.clear();
  lock.unlock();
  emit_(links);
}

HandOverBurst::HandOverBurst(DeepLinkComponent& links, std::function<void()> bring_forward, Schedule schedule)
    : links_(links), bring_forward_(std::move(bring_forward)), schedule_(std::move(schedule)) {}

void HandOverBurst::receive(const std::vector<std::string>& links) {
  links_.enqueue(links);
  if (scheduled_.exchange(true)) return;
  schedule_([this] {
    // Cleared first: a call after this point belongs to the next burst.
    scheduled_ = false;
    links_.deliver();
    bring_forward_();
  });
}

}  // namespace veko::shell
