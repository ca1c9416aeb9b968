/*
 * Splits addresses into scheme, host, port and rest, and decides which ones the shell may request
 * or hand to the system. Requests go through HttpScope, which compares a parsed address with
 * patterns built by the same parser, so both sides share one spelling of host and port. Links take
 * two steps: normalize_link rewrites the text, then opener_allows judges the result by scheme and
 * form, not by host. The functions keep no shared mutable state, and failures come back as false
 * or an empty optional, except that a bad pattern throws.
 */
#include "scope.h"

#include <algorithm>
#include <stdexcept>

namespace veko::shell {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// -1 means the scheme has no port known here; origin() then adds no port suffix.
int default_port(std::string_view scheme) {
  if (scheme == "http") return 80;
  if (scheme == "https") return 443;
  return -1;
}

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

// Empty labels are kept, so "a..b" gives "a", "", "b" and valid_host can refuse it. The result has
// at least one element, even for empty input, which makes labels.back() valid.
std::vector<std::string_view> split_labels(std::string_view host) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    out.push_back(host.substr(start, dot == std::string_view::npos ? host.npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

// A host whose last label looks numeric is an IPv4 address to a browser, which also
// accepts shortened, octal, hex and decimal forms. Only the canonical dotted quad is
// accepted so "127.1" or "0x7f.0.0.1" can never pass as something else.
bool valid_ipv4(const std::vector<std::string_view>& labels) {
  if (labels.size() != 4) return false;
  for (auto l : labels) {
    // The three-digit cap also keeps std::stoi from overflowing. A leading zero is refused because
    // some parsers read it as octal.
    if (!all_digits(l) || l.size() > 3 || (l.size() > 1 && l[0] == '0')) return false;
    if (std::stoi(std::string(l)) > 255) return false;
  }
  return true;
}

bool valid_host(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  auto labels = split_labels(host);
  for (auto l : labels) {
    if (l.empty() || l.size() > 63) return false;  // also refuses a trailing dot
    for (char c : l)
      if (!(is_alpha(c) || is_digit(c) || c == '-' || c == '_')) return false;
    if (l.front() == '-' || l.back() == '-') return false;
  }
  std::string_view last = labels.back();
  // The last label alone decides: "a.b.c.5" counts as numeric and fails since "a" is not a number,
  // while "5.example" is an ordinary name.
  bool numeric = all_digits(last) || (last.size() > 1 && last[0] == '0' && lower(last[1]) == 'x');
  return !numeric || valid_ipv4(labels);
}

// Writes *port only on success. "080" fails on its leading zero; "65536" passes the length test
// but fails the range.
bool parse_port(std::string_view s, int* port) {
  // Canonical digits only, so no two parsers can disagree about the port.
  if (!all_digits(s) || s.size() > 5 || s[0] == '0') return false;
  int v = std::stoi(std::string(s));
  if (v < 1 || v > 65535) return false;
  *port = v;
  return true;
}

}  // namespace

std::string ParsedUrl::origin() const {
  std::string o = scheme + "://" + host;
  if (port != -1 && port != default_port(scheme)) o += ":" + std::to_string(port);
  return o;
}

std::optional<ParsedUrl> parse_url(std::string_view url) {
  // The unsigned type matters: as a negative signed char, a non-ASCII byte would pass for a
  // control character. Backslash is refused because browsers read it as a slash in http addresses,
  // which would move the end of the host.
  for (unsigned char c : url)
    if (c <= 0x20 || c >= 0x7f || c == '\\') return std::nullopt;

  size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
  ParsedUrl out;
  for (size_t i = 0; i < colon; ++i) {
    char c = url[i];
    if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    out.scheme.push_back(lower(c));
  }
  std::string_view after = url.substr(colon + 1);
  // Other schemes are not analysed further: everything after the colon goes into rest, and host
  // stays empty.
  if (out.scheme != "http" && out.scheme != "https") {
    out.rest = std::string(after);
    return out;
  }

  if (after.substr(0, 2) != "//") return std::nullopt;
  after.remove_prefix(2);
  size_t end = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, end);
  out.rest = end == std::string_view::npos ? "" : std::string(after.substr(end));

  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    out.has_userinfo = true;
    out.userinfo = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  if (size_t pc = authority.rfind(':'); pc != std::string_view::npos) {
    host = authority.substr(0, pc);
    if (!parse_port(authority.substr(pc + 1), &out.port)) return std::nullopt;
  } else {
    out.port = default_port(out.scheme);
  }
  for (char c : host) out.host.push_back(lower(c));
  if (!valid_host(out.host)) return std::nullopt;
  return out;
}

ScopePattern ScopePattern::parse(std::string_view pattern) {
  std::string text(pattern);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "/*") == 0) text.resize(text.size() - 2);
  if (!text.empty() && text.back() == '/') text.pop_back();
  ScopePattern p;
  std::string probe = text;
  if (size_t star = text.find("://*."); star != std::string::npos) {
    p.any_subdomain = true;
    probe = text.substr(0, star + 3) + text.substr(star + 5);
  }
  auto u = parse_url(probe);
  if (!u || (u->scheme != "http" && u->scheme != "https") || u->has_userinfo || !u->rest.empty())
    throw std::invalid_argument("invalid scope pattern: " + text);
  p.scheme = u->scheme;
  p.host = u->host;
  p.port = u->port;
  return p;
}

// Ports are compared after defaults are filled in, so a pattern without a port matches only the
// scheme's default one.
bool ScopePattern::matches(const ParsedUrl& url) const {
  if (url.scheme != scheme || url.port != port) return false;
  if (!any_subdomain) return url.host == host;
  // The leading dot enforces a label boundary: for host "a.example", "x.a.example" and
  // "y.x.a.example" match, but "a.example" and "xa.example" do not.
  const std::string suffix = "." + host;
  return url.host.size() > suffix.size() &&
         url.host.compare(url.host.size() - suffix.size(), suffix.size(), suffix) == 0;
}

HttpScope HttpScope::from_patterns(const std::vector<std::string>& patterns) {
  std::vector<ScopePattern> out;
  for (const auto& p : patterns) out.push_back(ScopePattern::parse(p));
  return HttpScope(std::move(out));
}

// The wildcard does not cover maker_domain itself. A malformed origin or domain, or a port outside
// 1 to 65535, throws from ScopePattern::parse.
HttpScope HttpScope::from_config(std::string_view api_origin, std::string_view maker_domain,
                                 const std::vector<int>& loopback_ports) {
  std::vector<std::string> patterns{std::string(api_origin), "https://*." + std::string(maker_domain)};
  for (int port : loopback_ports) patterns.push_back("http://127.0.0.1:" + std::to_string(port));
  return from_patterns(patterns);
}

// Callers with an already parsed address land here directly, so credentials are checked again. An
// empty pattern list allows nothing.
bool HttpScope::allows(const ParsedUrl& url) const {
  if (url.has_userinfo) return false;
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const auto& p) { return p.matches(url); });
}

bool HttpScope::allows(std::string_view url, std::string* error) const {
  auto u = parse_url(url);
  if (!u || (u->scheme != "http" && u->scheme != "https")) {
    if (error) *error = "the http scope refuses this address: not a valid http(s) URL";
    return false;
  }
  if (u->has_userinfo) {
    if (error) *error = "the http scope refuses " + u->origin() + ": addresses with user credentials are not allowed";
    return false;
  }
  if (!allows(*u)) {
    if (error) *error = "the http scope does not allow " + u->origin();
    return false;
  }
  return true;
}

// error may be null. A colon beyond index 32 leaves scheme empty, which bounds the text quoted in
// the refusal.
bool opener_allows(std::string_view url, std::string* error) {
  static constexpr std::string_view allowed[] = {"mailto", "tel", "http", "https"};
  // The scheme is judged first so a refusal can name it even when the rest is malformed.
  std::string scheme;
  size_t colon = url.find(':');
  if (colon != std::string_view::npos && colon <= 32)
    for (char c : url.substr(0, colon)) scheme.push_back(lower(c));
  if (std::find(std::begin(allowed), std::end(allowed), scheme) == std::end(allowed)) {
    if (error)
      *error = scheme.empty() ? "the opener refuses this address: it has no scheme"
                              : "the opener does not allow the scheme \"" + scheme + ":\"";
    return false;
  }
  auto u = parse_url(url);
  // parse_url accepts "mailto:" with nothing after it, so the empty rest is checked here.
  if (!u || u->scheme != scheme || ((scheme == "mailto" || scheme == "tel") && u->rest.empty())) {
    if (error) *error = "the opener refuses this " + scheme + ": address: it is not well-formed";
    return false;
  }
  return true;
}

std::optional<std::string> normalize_link(std::string_view url, std::string* error) {
  auto is_space_or_control = [](unsigned char c) { return c <= 0x20; };
  while (!url.empty() && is_space_or_control(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_space_or_control(url.back())) url.remove_suffix(1);
  std::string text;
  for (char c : url)
    if (c != '\t' && c != '\n' && c != '\r') text.push_back(c);

  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) {
    if (error) *error = "the opener refuses this address: it has no scheme";
    return std::nullopt;
  }
  std::string out;
  for (size_t i = 0; i < colon; ++i) out.push_back(lower(text[i]));
  out.push_back(':');
  size_t rest = colon + 1;
  // The authority is copied unescaped, because percent-encoding would change the host. Without
  // "//" the text falls through to the escaping loop, and parse_url later refuses it.
  if ((out == "http:" || out == "https:") && text.compare(rest, 2, "//") == 0) {
    size_t end = text.find_first_of("/?#", rest + 2);
    if (end == std::string::npos) end = text.size();
    for (size_t i = rest; i < end; ++i) {
      auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) {
        if (error) *error = "the opener refuses this " + out + " address: its host is not in ASCII form";
        return std::nullopt;
      }
    }
    out.append(text, rest, end - rest);
    rest = end;
  }
  static constexpr char hex[] = "0123456789ABCDEF";
  for (size_t i = rest; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // '%' is not in this list, so existing escapes are not doubled. UTF-8 is escaped byte by byte:
    // 0xC3 0xA9 becomes "%C3%A9". A backslash passes unchanged and is then refused by parse_url.
    if (c < 0x20 || c >= 0x7f || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}') {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xf]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace veko::shell
