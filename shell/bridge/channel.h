// Native end of an ordered channel the interface passed as an argument. Each delivery carries
// an index so the receiving script can restore the order; `end` closes the stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "bridge/command.h"

namespace veko::shell {

// A channel argument arrives as "__CHANNEL__:{id}" (or as a bare callback id).
inline std::optional<std::uint32_t> channel_id(const json& arg) {
  if (arg.is_number_integer()) {
    auto v = arg.get<std::int64_t>();
    if (v < 0 || v > 0xffffffffll) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }
  if (!arg.is_string()) return std::nullopt;
  const std::string s = arg.get<std::string>();
  constexpr std::string_view prefix = "__CHANNEL__:";
  if (!s.starts_with(prefix)) return std::nullopt;
  try {
    std::size_t used = 0;
    unsigned long v = std::stoul(s.substr(prefix.size()), &used);
    if (used != s.size() - prefix.size() || v > 0xffffffffu) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  } catch (...) {
    return std::nullopt;
  }
}

class Channel {
 public:
  Channel(CallbackSink sink, std::uint32_t id) : sink_(std::move(sink)), id_(id) {}

  void send(json message) { sink_(id_, json{{"index", next_++}, {"message", std::move(message)}}); }
  void end() { sink_(id_, json{{"index", next_++}, {"end", true}}); }

 private:
  CallbackSink sink_;
  std::uint32_t id_;
  std::atomic<std::uint64_t> next_{0};
};

}  // namespace veko::shell
