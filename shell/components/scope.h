// Address scopes for outbound HTTP and for the link opener. Addresses are parsed and
// normalised before comparison; anything ambiguous is refused rather than guessed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veko::shell {

struct ParsedUrl {
  std::string scheme;  // lowercase, without ':'
  std::string userinfo;
  bool has_userinfo = false;
  std::string host;  // lowercase; empty for schemes without an authority
  int port = -1;     // explicit port, or the scheme's default; -1 when neither
  std::string rest;  // path, query and fragment as given

  std::string origin() const;  // "scheme://host[:port]" with default ports left out
};

// Strict parser for absolute addresses. Refuses whitespace, control and non-ASCII
// characters, backslashes, malformed ports and, for http(s), hosts that are not plain
// lowercase-able DNS names or dotted IPv4 (no percent-encoding, no trailing dot,
// no IPv6 literals).
std::optional<ParsedUrl> parse_url(std::string_view url);

// One allowed origin, covering every path below it. Host "*.example.com" matches any
// subdomain of example.com but not example.com itself.
struct ScopePattern {
  std::string scheme;
  std::string host;
  bool any_subdomain = false;
  int port = -1;

  // Parses "https://api.example.com", "https://*.example.com", "http://127.0.0.1:3001".
  // A trailing "/*" or "/" is accepted. Throws std::invalid_argument when malformed.
  static ScopePattern parse(std::string_view pattern);
  bool matches(const ParsedUrl& url) const;
};

class HttpScope {
 public:
  explicit HttpScope(std::vector<ScopePattern> patterns) : patterns_(std::move(patterns)) {}
  static HttpScope from_patterns(const std::vector<std::string>& patterns);

  // The shell's scope: the backend origin, any https subdomain of the maker's domain, and
  // the loopback development backends over plain http.
  static HttpScope from_config(std::string_view api_origin, std::string_view maker_domain,
                               const std::vector<int>& loopback_ports);

  // On refusal *error names the address's origin (or says it is not a valid address).
  bool allows(std::string_view url, std::string* error = nullptr) const;
  bool allows(const ParsedUrl& url) const;

 private:
  std::vector<ScopePattern> patterns_;
};

// Only mailto:, tel:, http: and https: may be opened; http(s) must also be well-formed.
bool opener_allows(std::string_view url, std::string* error = nullptr);

// The address in the form that is judged and handed to the system: surrounding spaces and
// controls and any tab or newline dropped (as browsers do), the scheme in lower case, and
// non-ASCII bytes, spaces, controls and " < > ` { } percent-encoded after the host. A host
// must already be ASCII (the interface sends its ASCII form). nullopt when it has no scheme
// or its host is not ASCII.
std::optional<std::string> normalize_link(std::string_view url, std::string* error = nullptr);

}  // namespace veko::shell
