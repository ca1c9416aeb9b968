#include "../secret_key.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace veko::shell::platform {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {"com.veko.terminal.StoreKey",
                                 SECRET_SCHEMA_NONE,
                                 {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

std::string to_base64(const StoreKey& key) {
  char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(out, sizeof out, key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
  return out;
}

std::optional<StoreKey> from_base64(const char* text) {
  StoreKey key;
  size_t len = 0;
  if (sodium_base642bin(key.data(), key.size(), text, std::strlen(text), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 || len != key.size())
    return std::nullopt;
  return key;
}

std::string sys_error(const char* what, const std::filesystem::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

std::optional<StoreKey> read_key_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  StoreKey key;
  ssize_t n = ::read(fd, key.data(), key.size());
  unsigned char extra;
  bool exact = n == static_cast<ssize_t>(key.size()) && ::read(fd, &extra, 1) == 0;
  struct stat st {};
  if (exact && ::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
  ::close(fd);
  if (!exact) return std::nullopt;
  return key;
}

bool write_fully(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A short or unreadable key file protects nothing yet (secrets are only written once the
// key exists), so it is replaced. link() publishes the finished file atomically and loses
// cleanly to a concurrent creator.
std::optional<StoreKey> create_key_file(const std::filesystem::path& dir, const StoreKey& key,
                                        std::string* error) {
  auto final_path = dir / kStoreKeyFile;
  auto tmp = dir / (std::string(kStoreKeyFile) + ".tmp" + std::to_string(::getpid()));
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = sys_error("cannot create", tmp);
    return std::nullopt;
  }
  bool ok = write_fully(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (ok && ::link(tmp.c_str(), final_path.c_str()) != 0) {
    if (errno == EEXIST) {
      if (auto existing = read_key_file(final_path)) {
        ::unlink(tmp.c_str());
        return existing;
      }
      ok = ::rename(tmp.c_str(), final_path.c_str()) == 0;
    } else {
      ok = false;
    }
  }
  ::unlink(tmp.c_str());
  if (!ok) {
    if (error) *error = sys_error("cannot write", final_path);
    return std::nullopt;
  }
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return key;
}

bool ensure_dir(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = "cannot create " + dir.string() + ": " + ec.message();
    return false;
  }
  ::chmod(dir.c_str(), 0700);
  return true;
}

// A locked keyring or a first-run prompt can wait on the user indefinitely; the store would
// hang behind it. Calls give up after a few seconds and the key file is used instead.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), watchdog_([this, limit] {
          std::unique_lock lock(mu_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_one();
    watchdog_.join();
    g_object_unref(cancellable_);
  }
  GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watchdog_;
};

constexpr std::chrono::milliseconds kSecretServiceLimit{2500};

StoreKey random_key() {
  StoreKey key;
  randombytes_buf(key.data(), key.size());
  return key;
}

void note_no_secret_service(const std::string& why, const std::filesystem::path& dir) {
  static std::atomic<bool> said{false};
  if (!said.exchange(true))
    std::cerr << "[Store] no secret service (" << why << "); the store key is kept in "
              << (dir / kStoreKeyFile).string() << " (owner-only)\n";
}

}  // namespace

std::optional<StoreKey> load_store_key_file(const std::filesystem::path& data_dir, std::string* error) {
  if (sodium_init() < 0) {
    if (error) *error = "libsodium failed to initialise";
    return std::nullopt;
  }
  if (!ensure_dir(data_dir, error)) return std::nullopt;
  if (auto key = read_key_file(data_dir / kStoreKeyFile)) return key;
  return create_key_file(data_dir, random_key(), error);
}

std::optional<StoreKey> load_store_key(const std::string& identifier,
                                       const std::filesystem::path& data_dir, std::string* error) {
  if (sodium_init() < 0) {
    if (error) *error = "libsodium failed to initialise";
    return std::nullopt;
  }
  // Without a session bus, libsecret would try to autolaunch one; treat that as "none".
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) {
    note_no_secret_service("no D-Bus session", data_dir);
    return load_store_key_file(data_dir, error);
  }

  GError* err = nullptr;
  gchar* stored = secret_password_lookup_sync(schema(), Deadline(kSecretServiceLimit).get(), &err, "application", identifier.c_str(),
                                              "purpose", "store-key", nullptr);
  if (err) {
    std::string why = err->message;
    g_error_free(err);
    note_no_secret_service(why, data_dir);
    return load_store_key_file(data_dir, error);
  }
  if (stored) {
    auto key = from_base64(stored);
    secret_password_free(stored);
    if (key) return key;
    std::cerr << "[Store] the stored store key is malformed; replacing it\n";
  }

  // First use with a secret service: adopt a key file left by a run without one, so
  // values it protected stay readable.
  auto key_file = data_dir / kStoreKeyFile;
  auto existing = read_key_file(key_file);
  StoreKey key = existing ? *existing : random_key();
  std::string b64 = to_base64(key);
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Veko Terminal store key",
                                           b64.c_str(), Deadline(kSecretServiceLimit).get(), &err, "application", identifier.c_str(),
                                           "purpose", "store-key", nullptr);
  sodium_memzero(b64.data(), b64.size());
  if (!ok) {
    std::string why = err ? err->message : "store failed";
    if (err) g_error_free(err);
    note_no_secret_service(why, data_dir);
    if (existing) return existing;
    if (!ensure_dir(data_dir, error)) return std::nullopt;
    return create_key_file(data_dir, key, error);
  }
  if (existing) ::unlink(key_file.c_str());
  return key;
}

}  // namespace veko::shell::platform
