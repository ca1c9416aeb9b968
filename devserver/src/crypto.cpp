/*
 * Wraps libsodium for random identifiers, token digests, password hashes and a seeded 64-bit hash.
 * init must succeed before the other functions are used. The random token and id share b64url for
 * their text form, while the UUID and token digest are written as hex.
 */
#include "crypto.hpp"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace veko::dev::crypto {

void init() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

static std::string b64url(const unsigned char *data, size_t n) {
  // The encoded length includes the closing NUL, where the returned string ends: 32 bytes give 43
  // characters, 12 bytes give 16.
  std::vector<char> out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING));
  sodium_bin2base64(out.data(), out.size(), data, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return std::string(out.data());
}

std::string random_token(std::string_view prefix) {
  unsigned char buf[32];
  randombytes_buf(buf, sizeof buf);
  return std::string(prefix) + b64url(buf, sizeof buf);
}

std::string random_id(std::string_view prefix) {
  unsigned char buf[12];
  randombytes_buf(buf, sizeof buf);
  return std::string(prefix) + b64url(buf, sizeof buf);
}

std::string uuid4() {
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  // Sets the version nibble to 4 and the top two variant bits to 10: 0xab becomes 0x4b, and 0xff
  // in byte 8 becomes 0xbf.
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  char hex[33];
  sodium_bin2hex(hex, sizeof hex, b, sizeof b);
  std::string h(hex);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

// Uses no key or salt, so equal tokens give equal 64-character digests that can be compared
// directly.
std::string token_hash(std::string_view token) {
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(token.data()), token.size(), nullptr, 0);
  char hex[65];
  sodium_bin2hex(hex, sizeof hex, out, sizeof out);
  return hex;
}

std::string hash_password(std::string_view password, HashCost cost) {
  char out[crypto_pwhash_STRBYTES];
  unsigned long long ops =
      cost == HashCost::Moderate ? crypto_pwhash_OPSLIMIT_MODERATE : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  size_t mem = cost == HashCost::Moderate ? crypto_pwhash_MEMLIMIT_MODERATE : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  // The output string carries its own salt and cost settings, so verify_password needs neither and
  // hashes of both costs stay verifiable.
  if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return out;
}

bool verify_password(std::string_view password, const std::string &stored) {
  if (stored.empty()) return false;
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

uint64_t hash64(uint64_t seed, std::string_view data) {
  // The seed fills the first 8 key bytes in native byte order; the rest stay zero.
  unsigned char key[crypto_shorthash_KEYBYTES] = {};
  std::memcpy(key, &seed, sizeof seed);
  unsigned char out[crypto_shorthash_BYTES];
  crypto_shorthash(out, reinterpret_cast<const unsigned char *>(data.data()), data.size(), key);
  uint64_t v;
  std::memcpy(&v, out, sizeof v);
  return v;
}

}  // namespace veko::dev::crypto
