// The key that protects secret values in the shell's store files.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace veko::shell::platform {

using StoreKey = std::array<unsigned char, 32>;

// File name of the fallback key inside the data folder; the store never serves it.
inline constexpr const char* kStoreKeyFile = ".store.key";

// Returns the store key, creating it on first use. It lives in the OS secret service,
// looked up by {application: identifier, purpose: "store-key"}. Where no secret service
// runs, the key is kept in data_dir/.store.key (owner-only) and that is logged once.
// nullopt (with *error) only when neither place can be used.
std::optional<StoreKey> load_store_key(const std::string& identifier,
                                       const std::filesystem::path& data_dir, std::string* error);

// The key-file half of the above, without the secret service.
std::optional<StoreKey> load_store_key_file(const std::filesystem::path& data_dir, std::string* error);

}  // namespace veko::shell::platform
