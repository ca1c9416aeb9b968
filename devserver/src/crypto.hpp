#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace veko::dev::crypto {

void init();                                        // sodium_init, throws on failure
std::string random_token(std::string_view prefix);  // 32 random bytes, URL-safe base64
std::string random_id(std::string_view prefix);     // short random id for rows
std::string uuid4();
std::string token_hash(std::string_view token);  // BLAKE2b-256, hex

enum class HashCost { Moderate, Interactive };
std::string hash_password(std::string_view password, HashCost cost);
bool verify_password(std::string_view password, const std::string &stored);

// Keyed 64-bit hash (SipHash) for the deterministic models.
uint64_t hash64(uint64_t seed, std::string_view data);

}  // namespace veko::dev::crypto
