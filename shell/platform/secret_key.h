// The key that protects secret values in the shell's store files: where it is kept.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace veko::shell::platform {

using StoreKey = std::array<unsigned char, 32>;

// File name of the fallback key inside the store folder; the store never serves it.
inline constexpr const char* kStoreKeyFile = ".store.key";

// What the desktop secret service said about the store key.
enum class SecretOutcome {
  found,       // the key (in `key`)
  missing,     // the service answered: it holds no key for us
  no_service,  // nothing on this session can keep secrets (no bus, no service)
  busy,        // a service exists but is slow, locked or refused for now: ask again later
};

struct SecretAnswer {
  SecretOutcome outcome = SecretOutcome::busy;
  std::optional<StoreKey> key;
  std::string detail;  // why, for the log
};

// The secret service behind an interface so the store's key handling can be driven by a fake.
// Calls block the calling thread, each no longer than the implementation's own limit.
class SecretService {
 public:
  virtual ~SecretService() = default;
  // Looks the store key up. With may_prompt the service may ask the user to unlock the
  // keyring, and the call may then wait for the user; without it a locked keyring is `busy`.
  virtual SecretAnswer lookup(bool may_prompt) = 0;
  // Saves `key` unless the service already holds one: an existing key is never replaced
  // (the answer is then that of a lookup). `found` means the service now holds `key`.
  virtual SecretAnswer store(const StoreKey& key) = 0;
  // Ends calls under way at once (they answer busy) and refuses later ones; the program stops.
  virtual void cancel() {}
};

// The desktop's secret service (attributes {application: identifier, purpose: "store-key"}).
std::unique_ptr<SecretService> make_secret_service(const std::string& identifier);

// The owner-only key file in `dir`: nullopt when absent or unreadable.
std::optional<StoreKey> read_store_key_file(const std::filesystem::path& dir);
// Writes a key file unless one exists already; returns the key now in the file (an
// existing one wins), nullopt with *error when it cannot be written.
std::optional<StoreKey> create_store_key_file(const std::filesystem::path& dir, const StoreKey& key,
                                              std::string* error);
void remove_store_key_file(const std::filesystem::path& dir);

StoreKey random_store_key();

}  // namespace veko::shell::platform
