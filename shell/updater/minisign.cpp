/*
 * Checks a downloaded release against a built-in Ed25519 key and decides whether its version may
 * replace the running one. check_release runs the chain: the key and signature settings are
 * decoded from Base64 and split into lines, verify checks the file signature and then the trusted
 * comment, and only then is the version named in that comment compared with the announced and
 * running ones. The chain stops at its first failure, so the order of the checks decides which
 * reason is reported.
 */
#include "minisign.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace veko::shell::minisign {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

bool ready() {
  // Static, so libsodium is set up once even with several threads calling; sodium_init answers 1
  // when it was already set up, hence >= 0.
  static const bool ok = sodium_init() >= 0;
  return ok;
}

// Splits on "\n", dropping one "\r" before each break and a single final empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The <= lets the loop run once more after a final break: "a\n" gives "a" and "", and the empty
  // one is dropped below. Empty text ends as no lines at all.
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

Parsed<PublicKey> key_from_line(std::string_view line) {
  auto raw = base64_decode(line);
  if (!raw || raw->size() != 42) return Failure::malformed_key;
  if ((*raw)[0] != 'E' || (*raw)[1] != 'd') return Failure::unsupported_key;
  PublicKey k;
  std::copy_n(raw->begin() + 2, 8, k.key_id.begin());
  std::copy_n(raw->begin() + 10, 32, k.key.begin());
  return k;
}

bool ed25519_ok(const std::uint8_t* sig, const std::uint8_t* msg, std::size_t len, const PublicKey& key) {
  return crypto_sign_verify_detached(sig, msg, len, key.key.data()) == 0;
}

bool numeric(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> number(std::string_view s) {
  // Leading zeros are refused, so each number has a single spelling, which compare relies on; "0"
  // itself passes.
  if (!numeric(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A value past 64 bits, such as 18446744073709551616, is refused here instead of wrapping.
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::string describe(Failure f) {
  switch (f) {
    case Failure::empty_key: return "no update key is built into this program";
    case Failure::malformed_key: return "the built-in update key is not a valid minisign public key";
    case Failure::unsupported_key: return "the built-in update key uses an unsupported algorithm";
    case Failure::empty_signature: return "the release is not signed";
    case Failure::malformed_signature:
      return "the signature is not valid: expected the Base64 text of the whole contents of the .sig file";
    case Failure::unsupported_signature: return "the release signature uses an unsupported algorithm";
    case Failure::key_mismatch: return "the release was signed with another key";
    case Failure::bad_signature:
      return "signature verification failed: the downloaded file does not match its signature";
    case Failure::bad_trusted_comment: return "signature verification failed: the trusted comment was altered";
    case Failure::unsigned_version: return "the release signature does not name its version";
    case Failure::version_mismatch: return "the signed version differs from the announced version";
    case Failure::not_newer: return "the release is not newer than the installed version";
    case Failure::bad_version: return "the release version cannot be read";
  }
  return "signature verification failed";
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out(text.size() / 4 * 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Passing no characters to ignore makes whitespace an error. Because an end pointer is given,
  // libsodium may stop at an unexpected character without failing, so the end must also be
  // compared with the end of the text.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // The length macro counts the terminating NUL: three bytes need 5, of which 4 are text.
  out.resize(std::strlen(out.c_str()));
  return out;
}

Parsed<PublicKey> parse_public_key(std::string_view file_text) {
  if (trim(file_text).empty()) return Failure::empty_key;
  auto lines = lines_of(file_text);
  // A lone line is taken as the key itself, so a file holding only the comment fails as a
  // malformed key.
  if (lines.size() == 1) return key_from_line(trim(lines[0]));
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) return Failure::malformed_key;
  return key_from_line(lines[1]);
}

Parsed<PublicKey> parse_public_key_setting(std::string_view base64_text) {
  base64_text = trim(base64_text);
  if (base64_text.empty()) return Failure::empty_key;
  auto raw = base64_decode(base64_text);
  if (!raw) return Failure::malformed_key;
  // The view points into raw, which stays alive until the key bytes have been copied out.
  return parse_public_key(std::string_view(reinterpret_cast<const char*>(raw->data()), raw->size()));
}

Parsed<Signature> parse_signature(std::string_view file_text) {
  if (trim(file_text).empty()) return Failure::empty_signature;
  auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return Failure::malformed_signature;
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the global signature is a bare
  // 64.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return Failure::malformed_signature;
  Signature s;
  if ((*sig)[0] != 'E') return Failure::unsupported_signature;
  if ((*sig)[1] == 'D') s.prehashed = true;
  else if ((*sig)[1] != 'd') return Failure::unsupported_signature;
  std::copy_n(sig->begin() + 2, 8, s.key_id.begin());
  std::copy_n(sig->begin() + 10, 64, s.signature.begin());
  // Kept without trimming, because the global signature covers the exact text of the comment.
  s.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy_n(global->begin(), 64, s.global_signature.begin());
  return s;
}

std::optional<Failure> verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> data) {
  if (!ready()) return Failure::bad_signature;
  // The key id is only a label that gives a clearer reason; a copied id passes here and fails at
  // the signature.
  if (sig.key_id != key.key_id) return Failure::key_mismatch;
  if (sig.prehashed) {
    // The digest must be the full 64 bytes, since the signature was made over exactly that BLAKE2b
    // length.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    if (!ed25519_ok(sig.signature.data(), digest.data(), digest.size(), key)) return Failure::bad_signature;
  } else if (!ed25519_ok(sig.signature.data(), data.data(), data.size(), key)) {
    return Failure::bad_signature;
  }
  // The global signature covers the 64 signature bytes followed by the comment, which ties the
  // comment to this one file signature: a comment taken from another release fails here.
  std::vector<std::uint8_t> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (!ed25519_ok(sig.global_signature.data(), global.data(), global.size(), key)) return Failure::bad_trusted_comment;
  return std::nullopt;
}

std::optional<Version> parse_version(std::string_view text) {
  text = trim(text);
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
  // Build data is cut first, so a dash inside it is not read as a pre-release: "1.0.0+a-b" is
  // 1.0.0.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    if (plus + 1 == text.size()) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::string_view core = text, pre;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    pre = text.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
  }
  Version v;
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) return std::nullopt;
    auto n = number(core.substr(0, dot));
    if (!n) return std::nullopt;
    *parts[i] = *n;
    core = dot == std::string_view::npos ? std::string_view{} : core.substr(dot + 1);
  }
  while (!pre.empty()) {
    auto dot = pre.find('.');
    std::string_view id = pre.substr(0, dot);
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        }))
      return std::nullopt;
    // All-digit identifiers follow the rule for numbers, so "rc.01" is refused; "01a" is not all
    // digits and passes.
    if (numeric(id) && !number(id)) return std::nullopt;
    v.pre.emplace_back(id);
    if (dot == std::string_view::npos) break;
    pre = pre.substr(dot + 1);
    if (pre.empty()) return std::nullopt;
  }
  return v;
}

int compare(const Version& a, const Version& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A pre-release sorts before its release.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const auto &x = a.pre[i], &y = b.pre[i];
    bool xn = numeric(x), yn = numeric(y);
    if (xn && yn) {
      // Without leading zeros the longer number is the larger, so "2" sorts before "10" with no
      // conversion. This holds for versions made by parse_version.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (x != y) return x < y ? -1 : 1;
    } else if (xn != yn) {
      return xn ? -1 : 1;
    } else if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  // All shared identifiers are equal, so the shorter list is older: "alpha" before "alpha.1".
  if (a.pre.size() != b.pre.size()) return a.pre.size() < b.pre.size() ? -1 : 1;
  return 0;
}

std::optional<std::string> signed_version(std::string_view comment) {
  constexpr std::string_view tag = "version:";
  std::size_t at = 0;
  while ((at = comment.find(tag, at)) != std::string_view::npos) {
    // The tag must begin a word, so "subversion:2" is passed over; the first match wins, even if
    // nothing follows the colon.
    if (at == 0 || comment[at - 1] == ' ' || comment[at - 1] == '\t') {
      auto rest = comment.substr(at + tag.size());
      return std::string(rest.substr(0, std::min(rest.find(' '), rest.find('\t'))));
    }
    at += tag.size();
  }
  return std::nullopt;
}

std::optional<Failure> check_release(const Release& r, std::span<const std::uint8_t> data) {
  auto key = parse_public_key_setting(r.public_key_setting);
  if (auto* f = std::get_if<Failure>(&key)) return *f;
  auto setting = trim(r.signature_setting);
  if (setting.empty()) return Failure::empty_signature;
  auto file = base64_decode(setting);
  if (!file) return Failure::malformed_signature;
  auto sig = parse_signature(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (auto* f = std::get_if<Failure>(&sig)) return *f;
  // Must come before the comment is read for a version: until verify succeeds, the comment is
  // unproven text.
  if (auto f = verify(std::get<PublicKey>(key), std::get<Signature>(sig), data)) return f;

  auto announced = parse_version(r.version);
  auto running = parse_version(r.running_version);
  if (!announced || !running) return Failure::bad_version;
  auto named = signed_version(std::get<Signature>(sig).trusted_comment);
  if (!named) return Failure::unsigned_version;
  auto v = parse_version(*named);
  if (!v) return Failure::bad_version;
  // Versions are compared as values, so a signed 1.0.31 matches an announced "v1.0.31".
  if (compare(*v, *announced) != 0) return Failure::version_mismatch;
  // Equal counts as not newer, so reinstalling the running version is refused too.
  if (compare(*v, *running) <= 0) return Failure::not_newer;
  return std::nullopt;
}

}  // namespace veko::shell::minisign
