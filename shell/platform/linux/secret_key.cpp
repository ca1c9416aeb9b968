/*
 * Creates, stores and reads back the key of the store, either in the desktop's secret service
 * through libsecret or in a private file. The choice between the two is left to the caller, guided
 * by the outcome: no_service, busy, missing or found. Secret service calls block, so each runs
 * under a Deadline whose cancellable is also registered with the service, letting cancel() on
 * another thread end it. Both storing paths keep a usable key that already exists and return that
 * one instead of the new key.
 */
#include "../secret_key.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "gobject_ptr.h"

namespace veko::shell::platform {
namespace {

// The schema name and both attributes take part in the match. Changing any of them would make keys
// saved earlier look missing.
const SecretSchema* schema() {
  static const SecretSchema s = {"com.veko.terminal.StoreKey",
                                 SECRET_SCHEMA_NONE,
                                 {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

std::string to_base64(const StoreKey& key) {
  // 32 bytes encode to 44 characters with padding, and the terminating NUL makes 45.
  char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(out, sizeof out, key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
  return out;
}

std::optional<StoreKey> from_base64(const char* text) {
  StoreKey key;
  size_t len = 0;
  // With no end pointer given, trailing characters that are not base64 make the decoding fail. The
  // length check then rejects text that decodes cleanly to fewer bytes than a key.
  if (sodium_base642bin(key.data(), key.size(), text, std::strlen(text), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len != key.size())
    return std::nullopt;
  return key;
}

std::string sys_error(const char* what, const std::filesystem::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

// Gives nullopt alike for a file that is absent, unreadable, a symbolic link or of the wrong size,
// so callers cannot tell these apart.
std::optional<StoreKey> read_key_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  StoreKey key;
  ssize_t n = ::read(fd, key.data(), key.size());
  unsigned char extra;
  // The extra one-byte read must hit the end of the file: with a 32-byte key, a file of 33 bytes
  // is refused rather than cut short.
  bool exact = n == static_cast<ssize_t>(key.size()) && ::read(fd, &extra, 1) == 0;
  struct stat st {};
  // Takes away access for group and others, if there is any: mode 0644 & 077 gives 044, so the
  // file is set to 0600.
  if (exact && ::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
  ::close(fd);
  if (!exact) return std::nullopt;
  return key;
}

// write() may store only part of the data: if 20 of 32 bytes go out, the loop continues with the
// last 12. A result of 0 counts as failure, so the loop cannot spin.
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

// A short or unreadable key file protects nothing (secrets are only written once the key
// exists), so it is replaced. link() publishes the finished file atomically and loses
// cleanly to a concurrent creator.
std::optional<StoreKey> create_key_file(const std::filesystem::path& dir, const StoreKey& key, std::string* error) {
  auto final_path = dir / kStoreKeyFile;
  // The process id keeps concurrent processes off each other's temporary file. A leftover from an
  // earlier process with the same id is removed first, because O_EXCL would refuse to open it.
  auto tmp = dir / (std::string(kStoreKeyFile) + ".tmp" + std::to_string(::getpid()));
  ::unlink(tmp.c_str());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = sys_error("cannot create", tmp);
    return std::nullopt;
  }
  // The data is synced before the file gets its final name, so a crash cannot leave that name
  // pointing at a key that never reached the disk.
  bool ok = write_fully(fd, key.data(), key.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (ok && ::link(tmp.c_str(), final_path.c_str()) != 0) {
    if (errno == EEXIST) {
      // Another creator got there first. Its key wins if it reads back whole, and the caller must
      // use the returned key, not the one it passed in. Otherwise rename() replaces the damaged
      // file.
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
  // Syncing the directory makes the new name itself survive a crash. It is best effort: the key is
  // returned even if the directory cannot be opened.
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return key;
}

// An existing directory is no error, and its mode is set to 0700 as well.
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

// A locked keyring or a first-run prompt can wait on the user indefinitely. Each call gives up
// at its deadline, which counts as "busy": the key is asked for again later.
class Deadline {
 public:
  // The watchdog thread sleeps until done_ is set or the limit passes, and in the latter case
  // cancels the call. It uses the mutex, the condition variable and done_ from its first moment,
  // so watchdog_ must stay the last member declared.
  explicit Deadline(std::chrono::milliseconds limit)
      : cancellable_(g_cancellable_new()), watchdog_([this, limit] {
          std::unique_lock lock(mu_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_.get());
        }) {}
  ~Deadline() {
    {
      std::lock_guard lock(mu_);
      done_ = true;
    }
    cv_.notify_one();
    // Joining here, before the members are destroyed, ensures that the watchdog no longer touches
    // the cancellable when it is released.
    watchdog_.join();
  }
  GCancellable* get() const { return cancellable_.get(); }

 private:
  GPtr<GCancellable> cancellable_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watchdog_;
};

// Short enough that the store still answers the interface within its 3 s limit.
constexpr std::chrono::milliseconds kQuickLimit{1200};
// Time for a user to type the keyring password (background only).
constexpr std::chrono::milliseconds kPromptLimit{120000};

// Only a bus or a service that does not exist means "no secret service on this session";
// anything else (time-outs, a locked keyring, a dismissed prompt) may pass.
SecretAnswer from_error(GError* err) {
  GErrorPtr owned(err);
  SecretAnswer a{SecretOutcome::busy, std::nullopt, err ? err->message : "unknown failure"};
  if (err && err->domain == G_DBUS_ERROR) {
    switch (err->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_FILE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
      case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
      case G_DBUS_ERROR_SPAWN_FILE_INVALID: a.outcome = SecretOutcome::no_service; break;
      default: break;
    }
  } else if (err && (g_error_matches(err, G_IO_ERROR, G_IO_ERROR_NOT_FOUND) ||
                     g_error_matches(err, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED))) {
    a.outcome = SecretOutcome::no_service;  // the bus address leads nowhere
  }
  return a;
}

class LibsecretService final : public SecretService {
 public:
  explicit LibsecretService(std::string identifier) : id_(std::move(identifier)) {}

  SecretAnswer lookup(bool may_prompt) override {
    if (!has_bus()) return {SecretOutcome::no_service, std::nullopt, "no D-Bus session"};
    Deadline deadline(may_prompt ? kPromptLimit : kQuickLimit);
    // Declared after the deadline, so destroyed before it: the pointer leaves active_ while the
    // cancellable still exists. Swapping the two would let cancel() reach a freed object.
    Tracked tracked(*this, deadline.get());
    if (!tracked) return {SecretOutcome::busy, std::nullopt, "stopping"};
    return lookup_with(deadline.get(), may_prompt);
  }

  // Lasting, as cancelled_ is never reset: calls in flight are cancelled and later ones are turned
  // away as "stopping". A cancel between the two halves of store() is caught by its second
  // Tracked.
  void cancel() override {
    std::lock_guard lock(mu_);
    cancelled_ = true;
    for (GCancellable* c : active_) g_cancellable_cancel(c);
  }

  SecretAnswer store(const StoreKey& key) override {
    if (!has_bus()) return {SecretOutcome::no_service, std::nullopt, "no D-Bus session"};
    {
      // Never overwrite: a key the service already holds (even locked) protects older values.
      Deadline deadline(kQuickLimit);
      Tracked tracked(*this, deadline.get());
      if (!tracked) return {SecretOutcome::busy, std::nullopt, "stopping"};
      SecretAnswer existing = lookup_with(deadline.get(), false);
      // Any outcome but missing ends the call here. A found answer carries the key already held,
      // which may differ from the argument; busy leaves the question open for a later try.
      if (existing.outcome != SecretOutcome::missing) return existing;
    }
    Deadline deadline(kPromptLimit);  // storing may need the default collection unlocked
    Tracked tracked(*this, deadline.get());
    if (!tracked) return {SecretOutcome::busy, std::nullopt, "stopping"};
    std::string b64 = to_base64(key);
    GError* err = nullptr;
    gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Veko Terminal store key", b64.c_str(),
                                   deadline.get(), &err, "application", id_.c_str(), "purpose", "store-key", nullptr);
    // Wipes the encoded key before the string's memory is given back, on success and failure
    // alike.
    sodium_memzero(b64.data(), b64.size());
    if (!ok) return from_error(err);
    return {SecretOutcome::found, key, "stored"};
  }

 private:
  // Makes a call cancellable from cancel(); false once the service was cancelled.
  class Tracked {
   public:
    Tracked(LibsecretService& s, GCancellable* c) : s_(s), c_(c) {
      // The check and the registration happen under the lock that cancel() takes, so either
      // cancel() sees this pointer in active_ or this object sees cancelled_. No call can slip
      // between the two.
      std::lock_guard lock(s_.mu_);
      ok_ = !s_.cancelled_;
      if (ok_) s_.active_.push_back(c_);
    }
    ~Tracked() {
      std::lock_guard lock(s_.mu_);
      std::erase(s_.active_, c_);
    }
    explicit operator bool() const { return ok_; }

   private:
    LibsecretService& s_;
    GCancellable* c_;
    bool ok_ = false;
  };

  static bool has_bus() {
    // Without a session bus, libsecret would try to autolaunch one; treat that as "none".
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return bus && *bus;
  }

  // Expects the caller to have registered the cancellable. The search is not asked to unlock
  // anything or to load secrets; read_first does both, so that may_prompt decides whether the user
  // is disturbed.
  SecretAnswer lookup_with(GCancellable* cancel, bool may_prompt) {
    GError* err = nullptr;
    GPtr<::SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancel, &err));
    if (!service) return from_error(err);
    GPtr<GHashTable, &g_hash_table_unref> attrs(
        secret_attributes_build(schema(), "application", id_.c_str(), "purpose", "store-key", nullptr));
    // SECRET_SEARCH_ALL lists locked items too, so "locked" is never mistaken for "missing".
    GList* items = secret_service_search_sync(service.get(), schema(), attrs.get(), SECRET_SEARCH_ALL, cancel, &err);
    SecretAnswer answer = err ? from_error(err) : read_first(service.get(), items, cancel, may_prompt);
    g_list_free_full(items, g_object_unref);
    return answer;
  }

  // Looks at the first match only. The items still belong to the caller, which frees them.
  static SecretAnswer read_first(::SecretService* service, GList* items, GCancellable* cancel, bool may_prompt) {
    if (!items) return {SecretOutcome::missing, std::nullopt, "no store key saved"};
    auto* item = static_cast<SecretItem*>(items->data);
    GError* err = nullptr;
    if (secret_item_get_locked(item)) {
      if (!may_prompt) return {SecretOutcome::busy, std::nullopt, "the keyring is locked"};
      GList* one = g_list_append(nullptr, item);
      GList* unlocked = nullptr;
      secret_service_unlock_sync(service, one, cancel, &unlocked, &err);
      // The list borrows the item, so only its links are freed, whereas the unlocked list holds
      // references of its own. Both are released before the error check so that the failure path
      // does not leak them.
      g_list_free(one);
      bool opened = unlocked != nullptr;
      g_list_free_full(unlocked, g_object_unref);
      if (err) return from_error(err);
      if (!opened) return {SecretOutcome::busy, std::nullopt, "the keyring stayed locked"};
    }
    if (!secret_item_load_secret_sync(item, cancel, &err)) return from_error(err);
    GPtr<SecretValue, &secret_value_unref> value(secret_item_get_secret(item));
    if (!value) return {SecretOutcome::busy, std::nullopt, "the keyring gave no secret"};
    const gchar* text = secret_value_get_text(value.get());
    std::optional<StoreKey> key = text ? from_base64(text) : std::nullopt;
    // A malformed entry opens nothing; saving a new key in its place loses nothing.
    if (!key) return {SecretOutcome::missing, std::nullopt, "the saved store key is malformed"};
    return {SecretOutcome::found, key, "found"};
  }

  std::string id_;
  std::mutex mu_;
  bool cancelled_ = false;
  std::vector<GCancellable*> active_;
};

}  // namespace

std::unique_ptr<SecretService> make_secret_service(const std::string& identifier) {
  // sodium_init() gives 0 the first time and 1 when already initialised, so only a negative result
  // is a failure. Callers must be ready for a null service.
  if (sodium_init() < 0) return nullptr;
  return std::make_unique<LibsecretService>(identifier);
}

std::optional<StoreKey> read_store_key_file(const std::filesystem::path& dir) {
  return read_key_file(dir / kStoreKeyFile);
}

std::optional<StoreKey> create_store_key_file(const std::filesystem::path& dir, const StoreKey& key,
                                              std::string* error) {
  if (!ensure_dir(dir, error)) return std::nullopt;
  return create_key_file(dir, key, error);
}

// A file that is already gone is fine. The directory is synced so that the removal outlasts a
// crash.
void remove_store_key_file(const std::filesystem::path& dir) {
  ::unlink((dir / kStoreKeyFile).c_str());
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

StoreKey random_store_key() {
  if (sodium_init() < 0) std::abort();  // no randomness: nothing may be protected
  StoreKey key;
  randombytes_buf(key.data(), key.size());
  return key;
}

}  // namespace veko::shell::platform
