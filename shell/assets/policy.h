// Completes the configured content-security policy for one document before it is served.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace veko::shell::assets {

// Tokens a document may carry where a per-document nonce belongs.
inline constexpr std::string_view kScriptNoncePlaceholder = "__VEKO_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__VEKO_STYLE_NONCE__";

struct CompletedDocument {
  std::string policy;
  std::string document;
};

// Replaces each nonce placeholder with a fresh value from `nonce`, then appends the nonces and
// the script hashes to their directives, making sure those directives hold 'self'.
CompletedDocument complete_policy(std::string_view policy, std::string document,
                                  std::span<const std::string_view> script_hashes,
                                  const std::function<std::string()>& nonce);

// A random unsigned number in decimal, from the system's secure generator.
std::string random_nonce();

}  // namespace veko::shell::assets
