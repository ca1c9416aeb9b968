// Signature checks for downloaded releases: the minisign public-key and signature formats
// (Ed25519; the prehashed form signs the BLAKE2b-512 of the file), and version ordering for the
// downgrade refusal. Pure: no files, no network; every failure is a distinct reason.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace veko::shell::minisign {

enum class Failure {
  empty_key,
  malformed_key,    // not two lines, not Base64, wrong length
  unsupported_key,  // key algorithm is not "Ed"
  empty_signature,
  malformed_signature,    // not Base64 or not the four-line layout
  unsupported_signature,  // algorithm neither "Ed" nor "ED"
  key_mismatch,           // signed by another key
  bad_signature,          // the file does not match its signature
  bad_trusted_comment,    // the trusted comment (global signature) does not verify
  unsigned_version,       // the trusted comment names no version: the announced one is unsigned
  version_mismatch,       // the signed version differs from the announced one
  not_newer,              // the release is not newer than the running build
  bad_version,            // a version text that cannot be read
};

// The message the user and the logs see.
std::string describe(Failure f);

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers BLAKE2b-512 of the file
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

template <class T>
using Parsed = std::variant<T, Failure>;

// Standard Base64 with padding; nullopt for anything else (whitespace included).
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The public-key file: "untrusted comment: ..." then the key line. A bare key line is accepted too.
Parsed<PublicKey> parse_public_key(std::string_view file_text);
// The built-in key setting: Base64 of the whole public-key file.
Parsed<PublicKey> parse_public_key_setting(std::string_view base64_text);

// The four-line signature file (untrusted comment, signature, trusted comment, global signature).
Parsed<Signature> parse_signature(std::string_view file_text);

// nullopt when `data` carries a valid signature by `key`, including the trusted comment.
std::optional<Failure> verify(const PublicKey& key, const Signature& sig, std::span<const std::uint8_t> data);

// Semantic versions: "MAJOR.MINOR.PATCH", optional leading "v", optional "-pre.release" (lower
// than the release itself) and "+build" (ignored).
struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;
};
std::optional<Version> parse_version(std::string_view text);
// <0, 0, >0 as a is older, equal, newer than b.
int compare(const Version& a, const Version& b);

// "version:X" in a trusted comment (its own word), or nullopt.
std::optional<std::string> signed_version(std::string_view trusted_comment);

struct Release {
  std::string_view public_key_setting;  // Base64 of the public-key file
  std::string_view signature_setting;   // Base64 of the signature file, as the manifest carries it
  std::string_view version;             // the version the manifest announced
  std::string_view running_version;
};

// The whole gate before anything is installed: key, signature, trusted comment, and the
// version the trusted comment names, which must equal the announced one and be newer than the
// running one. The manifest is not signed, so a release that names no version is refused: an
// old genuine build could otherwise be announced as any newer version.
std::optional<Failure> check_release(const Release& r, std::span<const std::uint8_t> data);

}  // namespace veko::shell::minisign
