#include "deeplink.h"

#include <algorithm>
#include <cstdio>

namespace veko::shell {

bool acceptable_link(std::string_view text) {
  constexpr std::string_view scheme = "veko:";
  if (text.size() <= scheme.size() || text.size() > kMaxLinkLength) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != scheme[i]) return false;
  }
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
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
  std::erase_if(pending_, [&](const std::string& p) {
    return std::find(current_.begin(), current_.end(), p) != current_.end();
  });
  current_.clear();
  lock.unlock();
  inv.respond(CommandResult::success(std::move(links)));
}

void DeepLinkComponent::receive(const std::vector<std::string>& links) {
  std::unique_lock lock(mu_);
  for (const auto& l : links) {
    if (!acceptable_link(l)) continue;
    // A page that never listens must not make the program hold links without bound.
    if (pending_.size() >= kMaxPendingLinks) pending_.erase(pending_.begin());
    pending_.push_back(l);
  }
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

}  // namespace veko::shell
