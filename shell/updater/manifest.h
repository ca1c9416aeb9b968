// The release manifest the release endpoint answers: which build is offered for this platform.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace veko::shell::updater {

struct ReleaseInfo {
  std::string version;  // as announced (a leading "v" kept)
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;  // Base64 of the signature file
  nlohmann::json raw;
};

// Targets tried in order, e.g. {"linux-x86_64-deb", "linux-x86_64"}.
std::vector<std::string> platform_targets(const std::string& platform, const std::string& installer_kind);

// The release, or the error text the interface shows.
std::variant<ReleaseInfo, std::string> parse_manifest(const nlohmann::json& body,
                                                      const std::vector<std::string>& targets);

// RFC 3339 date-time ("2026-12-01T10:00:00Z", offsets and fractions allowed).
bool valid_rfc3339(const std::string& text);

}  // namespace veko::shell::updater
