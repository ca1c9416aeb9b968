#include "store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <iostream>
#include <vector>

#include "../bridge/bounded_json.h"

namespace veko::shell {
namespace fs = std::filesystem;

struct StoreComponent::Store {
  std::string name;
  json data = json::object();
  json defaults = json::object();
  std::optional<std::chrono::milliseconds> auto_save;
  unsigned long generation = 0;  // bumps on each change; a debounced save runs for the latest only
  // Encrypted secrets no known key opens, exactly as read: written back untouched until the
  // interface replaces or removes them, or a key that opens them turns up.
  std::map<std::string, json> sealed;
  // The name a damaged file was set aside under at its last read, for the page to tell the user.
  std::optional<std::string> set_aside;
};

namespace {

constexpr std::string_view kEncPrefix = "v1:";
constexpr const char* kEncMember = "$enc";
// Files that earlier builds kept beside the web engine's, moved into the store folder.
constexpr const char* kLegacyFiles[] = {platform::kStoreKeyFile, "session.json"};
// Asking a slow or locked secret service again: soon at first, then once a minute.
constexpr std::chrono::milliseconds kRetryDelays[] = {
    std::chrono::milliseconds(2000), std::chrono::milliseconds(5000), std::chrono::milliseconds(15000),
    std::chrono::milliseconds(30000), std::chrono::milliseconds(60000)};

class StoreHandle : public Resource {
 public:
  explicit StoreHandle(std::shared_ptr<StoreComponent::Store> s) : store(std::move(s)) {}
  std::shared_ptr<StoreComponent::Store> store;
};

std::string sys_error(const std::string& what, const fs::path& p) {
  return what + " " + p.filename().string() + ": " + std::strerror(errno);
}

void fsync_dir(const fs::path& dir) {
  if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

std::string base64(const std::vector<unsigned char>& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<std::vector<unsigned char>> unbase64(std::string_view text) {
  std::vector<unsigned char> out(text.size());
  size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

// The key name is bound in as associated data, so one token's ciphertext cannot be
// moved to the other key.
json encrypt_value(const json& value, std::string_view name, const platform::StoreKey& key) {
  std::string plain = value.dump();
  std::vector<unsigned char> out(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + plain.size() +
                                 crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned char* nonce = out.data();
  randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
  unsigned long long clen = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &clen,
                                             reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                             reinterpret_cast<const unsigned char*>(name.data()), name.size(), nullptr,
                                             nonce, key.data());
  sodium_memzero(plain.data(), plain.size());
  return json{{kEncMember, std::string(kEncPrefix) + base64(out)}};
}

bool is_encrypted(const json& v) {
  return v.is_object() && v.size() == 1 && v.contains(kEncMember) && v[kEncMember].is_string();
}

std::optional<json> decrypt_value(const json& v, std::string_view name, const platform::StoreKey& key) {
  const std::string& text = v[kEncMember].get_ref<const std::string&>();
  if (text.compare(0, kEncPrefix.size(), kEncPrefix) != 0) return std::nullopt;
  auto raw = unbase64(std::string_view(text).substr(kEncPrefix.size()));
  constexpr size_t overhead = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES;
  if (!raw || raw->size() < overhead) return std::nullopt;
  std::string plain(raw->size() - overhead, '\0');
  unsigned long long plen = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &plen, nullptr,
                                                 raw->data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                 raw->size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
                                                 reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                                                 raw->data(), key.data()) != 0)
    return std::nullopt;
  plain.resize(plen);
  json value = parse_bounded_json(plain);
  sodium_memzero(plain.data(), plain.size());
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// Reads a required resource id; the bridge sends numbers, anything else is an error.
std::optional<std::uint32_t> rid_of(const json& args) {
  if (!args.is_object() || !args.contains("rid")) return std::nullopt;
  const json& v = args["rid"];
  if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<std::int64_t>() >= 0)) return std::nullopt;
  if (v.get<std::uint64_t>() > UINT32_MAX) return std::nullopt;
  return args["rid"].get<std::uint32_t>();
}

std::optional<std::string> string_arg(const json& args, const char* name) {
  if (!args.is_object() || !args.contains(name) || !args[name].is_string()) return std::nullopt;
  return args[name].get<std::string>();
}

void remove_stale_temp_files(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  const std::string prefix = name + ".tmp-";
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    auto fname = entry.path().filename().string();
    if (fname.compare(0, prefix.size(), prefix) == 0) fs::remove(entry.path(), ec);
  }
}

}  // namespace

bool is_secret_store_key(std::string_view key) { return key == "veko:accessToken" || key == "veko:refreshToken"; }

bool valid_store_file_name(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

bool write_file_atomically(const fs::path& file, std::string_view bytes, std::string* error) {
  std::string tmpl = file.string() + ".tmp-XXXXXX";
  int fd = ::mkstemp(tmpl.data());  // created 0600
  if (fd < 0) {
    if (error) *error = sys_error("cannot create a temporary file for", file);
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) p += n, left -= static_cast<size_t>(n);
  }
  ok = ok && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (!ok || ::rename(tmpl.c_str(), file.c_str()) != 0) {
    if (error) *error = sys_error("cannot write", file);
    ::unlink(tmpl.c_str());
    return false;
  }
  fsync_dir(file.parent_path());
  return true;
}

StoreComponent::StoreComponent(ResourceTable& resources, fs::path dir, std::shared_ptr<platform::SecretService> secrets,
                               StoreOptions options)
    : resources_(resources), dir_(std::move(dir)), secrets_(std::move(secrets)), options_(std::move(options)) {
  if (sodium_init() < 0) std::cerr << "[Store] libsodium failed to initialise\n";
  if (!options_.legacy_dir.empty()) worker_.post([this] { migrate_legacy_files(); });
}

StoreComponent::~StoreComponent() {
  // A prompt may be open for minutes; the program does not wait for it.
  stopping_ = true;
  if (secrets_) secrets_->cancel();
}

void StoreComponent::flush() {
  key_worker_.drain();
  worker_.drain();
}

void StoreComponent::invoke(Invocation inv) {
  worker_.post([this, inv = std::move(inv)] {
    CommandResult r;
    try {
      r = run(inv);
    } catch (const std::exception& e) {
      r = CommandResult::failure("store." + inv.command + ": " + e.what());
    }
    inv.respond(std::move(r));
  });
}

void StoreComponent::retry_secret_service() {
  key_worker_.post([this] { background_step(); });
}

void StoreComponent::migrate_legacy_files() {
  std::error_code ec;
  for (const char* name : kLegacyFiles) {
    const fs::path from = options_.legacy_dir / name, to = dir_ / name;
    if (!fs::is_regular_file(fs::symlink_status(from, ec)) || fs::exists(fs::symlink_status(to, ec))) continue;
    fs::create_directories(dir_, ec);
    ::chmod(dir_.c_str(), 0700);
    fs::rename(from, to, ec);
    if (ec) std::cerr << "[Store] cannot move " << name << " into the store folder: " << ec.message() << "\n";
    else fsync_dir(dir_);
  }
}

// The first time a secret is read or written: the key file, then one quick question to the
// secret service (it answers "busy" rather than keep the store's caller waiting).
void StoreComponent::ensure_keys() {
  if (asked_) return;
  asked_ = true;
  file_key_ = platform::read_store_key_file(dir_);
  if (stopping_) return;
  apply(secrets_ ? secrets_->lookup(false)
                 : platform::SecretAnswer{platform::SecretOutcome::no_service, std::nullopt, "not built in"},
        true);
}

void StoreComponent::apply(const platform::SecretAnswer& answer, bool first) {
  using platform::SecretOutcome;
  pending_ = Pending::nothing;
  auto make_file_key = [this] {
    std::string err;
    auto key = platform::create_store_key_file(dir_, platform::random_store_key(), &err);
    if (!key) std::cerr << "[Store] " << err << "; session tokens stay in memory only\n";
    return key;
  };
  switch (answer.outcome) {
    case SecretOutcome::found:
      service_key_ = answer.key;
      retries_ = 0;
      if (file_key_ && file_key_ == service_key_) {
        platform::remove_store_key_file(dir_);
        file_key_.reset();
      }
      break;
    case SecretOutcome::missing:
      // Nothing to replace: a key of our own goes into the file first, then into the service.
      if (!file_key_) file_key_ = make_file_key();
      if (file_key_) pending_ = Pending::move_key;
      break;
    case SecretOutcome::no_service:
      if (!file_key_) {
        std::cerr << "[Store] no secret service (" << answer.detail << "); the store key is kept in "
                  << (dir_ / platform::kStoreKeyFile).string() << " (owner-only)\n";
        file_key_ = make_file_key();
      }
      break;
    case SecretOutcome::busy:
      if (!said_busy_) {
        said_busy_ = true;
        std::cerr << "[Store] the secret service is slow or locked (" << answer.detail
                  << "); stored tokens are kept as they are until it answers\n";
      }
      pending_ = Pending::lookup;
      break;
  }
  // Before the first answer nothing was written under another key, and nothing was sealed.
  if (!first) reopen_sealed_values();
  schedule_background_step();
}

void StoreComponent::schedule_background_step() {
  if (pending_ == Pending::nothing || step_scheduled_ || !options_.background_retries || stopping_) return;
  step_scheduled_ = true;
  auto delay = kRetryDelays[std::min<size_t>(retries_, std::size(kRetryDelays) - 1)];
  ++retries_;
  key_worker_.post_after(delay, [this] { background_step(); });
}

// On the key worker: the blocking call to the secret service, then its answer on the store's
// own thread. The first background lookup may show the keyring's unlock prompt.
void StoreComponent::background_step() {
  if (stopping_) return;
  struct Step {
    Pending pending;
    std::optional<platform::StoreKey> key;
    bool may_prompt;
  };
  std::promise<Step> p;
  auto f = p.get_future();
  worker_.post([&] {
    step_scheduled_ = false;
    p.set_value({pending_, file_key_, retries_ <= 1});
  });
  auto [pending, key, first] = f.get();
  if (pending == Pending::nothing || stopping_ || !secrets_) return;
  platform::SecretAnswer answer = pending == Pending::move_key && key ? secrets_->store(*key) : secrets_->lookup(first);
  if (stopping_) return;
  worker_.post([this, answer] { apply(answer, false); });
}

const platform::StoreKey* StoreComponent::writing_key() {
  ensure_keys();
  if (service_key_) return &*service_key_;
  if (!file_key_ && (stopping_ || pending_ == Pending::lookup)) {
    // The service is slow or locked and no key exists yet: a new key in the file keeps the
    // new secrets; the service's own key, if it has one, wins once it answers.
    std::string err;
    file_key_ = platform::create_store_key_file(dir_, platform::random_store_key(), &err);
    if (!file_key_) std::cerr << "[Store] " << err << "; session tokens stay in memory only\n";
  }
  return file_key_ ? &*file_key_ : nullptr;
}

std::optional<json> StoreComponent::open_secret(const json& sealed, const std::string& name) const {
  for (const auto* k : {&service_key_, &file_key_})
    if (*k)
      if (auto plain = decrypt_value(sealed, name, **k)) return plain;
  return std::nullopt;
}

// A key turned up or changed: open what it can, write everything under the current key, and
// drop a key file that the service's key has made unnecessary.
void StoreComponent::reopen_sealed_values() {
  bool all_clean = true;
  for (auto it = open_.begin(); it != open_.end();) {
    auto s = it->second.lock();
    if (!s) {
      it = open_.erase(it);
      continue;
    }
    ++it;
    bool opened = false;
    for (auto sit = s->sealed.begin(); sit != s->sealed.end();) {
      if (auto plain = open_secret(sit->second, sit->first)) {
        s->data[sit->first] = std::move(*plain);
        sit = s->sealed.erase(sit);
        opened = true;
      } else {
        ++sit;
      }
    }
    bool has_secret = false;
    for (auto dit = s->data.begin(); dit != s->data.end(); ++dit)
      if (is_secret_store_key(dit.key())) has_secret = true;
    if (opened || (has_secret && service_key_)) {
      std::string err;
      if (!save(*s, &err)) {
        std::cerr << "[Store] saving " << s->name << " failed: " << err << "\n";
        all_clean = false;
      }
    }
    if (!s->sealed.empty()) all_clean = false;
  }
  if (!service_key_ || !file_key_ || file_key_ == service_key_ || !all_clean) return;
  // Store files not open in this run may still hold values under the file key.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_, ec)) {
    auto name = entry.path().filename().string();
    if (valid_store_file_name(name) && entry.is_regular_file(ec) && !open_.contains(name) &&
        name.find(".tmp-") == std::string::npos && name.find(".corrupt") == std::string::npos)
      return;
  }
  platform::remove_store_key_file(dir_);
  file_key_.reset();
}

namespace {
constexpr int kCorruptCopies = 5;

fs::path corrupt_copy(const fs::path& file, int n) {
  fs::path p = file;
  p += n == 1 ? std::string(".corrupt") : ".corrupt." + std::to_string(n);
  return p;
}

// Moves a damaged file to "{name}.corrupt", shifting earlier copies to ".corrupt.2" and on, so
// repeated damage keeps the last few files instead of only the newest.
fs::path keep_aside(const fs::path& file) {
  std::error_code ec;
  fs::remove(corrupt_copy(file, kCorruptCopies), ec);
  for (int n = kCorruptCopies - 1; n >= 1; --n) {
    const fs::path from = corrupt_copy(file, n);
    if (fs::exists(from, ec)) fs::rename(from, corrupt_copy(file, n + 1), ec);
  }
  const fs::path aside = corrupt_copy(file, 1);
  fs::rename(file, aside, ec);
  return aside;
}
}  // namespace

bool StoreComponent::read_file(Store& s, std::string* error) {
  const fs::path file = dir_ / s.name;
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      s.data = s.defaults;
      return true;
    }
    if (error) *error = sys_error("cannot read", file);
    return false;
  }
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = sys_error("cannot read", file);
      ::close(fd);
      return false;
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);

  // An over-deep file is damaged like any other: set aside, never parsed on every start.
  json data = parse_bounded_json(text);
  if (data.is_discarded() || !data.is_object()) {
    // Keep the damaged file for inspection instead of overwriting it on the next save.
    const fs::path aside = keep_aside(file);
    std::cerr << "[Store] " << s.name << " is not a JSON object"
              << (json_depth_within(text) ? "" : " (nested too deeply)") << "; kept aside as "
              << aside.filename().string() << " and started from defaults\n";
    s.data = s.defaults;
    s.set_aside = aside.filename().string();
    return true;
  }
  s.set_aside.reset();

  bool plaintext_secret = false;
  s.sealed.clear();
  for (auto it = data.begin(); it != data.end();) {
    if (!is_secret_store_key(it.key())) {
      ++it;
      continue;
    }
    if (!is_encrypted(it.value())) {
      plaintext_secret = true;  // left by an older build
      ++it;
      continue;
    }
    ensure_keys();
    if (std::optional<json> plain = open_secret(it.value(), it.key())) {
      it.value() = std::move(*plain);
      ++it;
    } else {
      // Missing for the interface (the user signs in again), but never dropped: the key
      // that opens it may only be late.
      std::cerr << "[Store] " << it.key() << " in " << s.name
                << " cannot be opened with the keys at hand; kept as it is\n";
      s.sealed.emplace(it.key(), std::move(it.value()));
      it = data.erase(it);
    }
  }
  s.data = std::move(data);
  if (plaintext_secret) {
    std::string err;
    if (!save(s, &err)) std::cerr << "[Store] re-protecting " << s.name << " failed: " << err << "\n";
  }
  return true;
}

bool StoreComponent::save(Store& s, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec) {
    if (error) *error = "cannot create the data folder: " + ec.message();
    return false;
  }
  ::chmod(dir_.c_str(), 0700);

  json out = s.data;
  for (auto it = out.begin(); it != out.end();) {
    if (!is_secret_store_key(it.key())) {
      ++it;
      continue;
    }
    if (const platform::StoreKey* k = writing_key()) {
      it.value() = encrypt_value(it.value(), it.key(), *k);
      ++it;
    } else {
      it = out.erase(it);  // never on disk in clear
    }
  }
  for (const auto& [name, value] : s.sealed)
    if (!out.contains(name)) out[name] = value;
  return write_file_atomically(dir_ / s.name, out.dump(2), error);
}

void StoreComponent::changed(const std::shared_ptr<Store>& s) {
  ++s->generation;
  if (!s->auto_save) return;
  worker_.post_after(*s->auto_save, [this, s, gen = s->generation] {
    if (gen != s->generation) return;
    std::string err;
    if (!save(*s, &err)) std::cerr << "[Store] saving " << s->name << " failed: " << err << "\n";
  });
}

CommandResult StoreComponent::load(const json& args) {
  auto path = string_arg(args, "path");
  if (!path) return CommandResult::failure("store.load: missing path");
  if (!valid_store_file_name(*path))
    return CommandResult::failure("store.load: \"" + *path + "\" is not a plain file name in the data folder");

  if (auto it = open_.find(*path); it != open_.end()) {
    if (auto existing = it->second.lock())
      return CommandResult::success(resources_.add(std::make_shared<StoreHandle>(existing)));
  }

  auto s = std::make_shared<Store>();
  s->name = *path;
  s->auto_save = std::chrono::milliseconds(100);
  if (args.contains("options") && args["options"].is_object()) {
    const json& o = args["options"];
    if (o.contains("defaults") && o["defaults"].is_object()) s->defaults = o["defaults"];
    if (o.contains("autoSave")) {
      const json& a = o["autoSave"];
      if (a.is_boolean() && !a.get<bool>()) s->auto_save.reset();
      else if (a.is_number() && a.get<double>() >= 0)
        s->auto_save = std::chrono::milliseconds(static_cast<long long>(a.get<double>()));
    }
  }
  remove_stale_temp_files(dir_, s->name);
  std::string err;
  if (!read_file(*s, &err)) return CommandResult::failure("store.load: " + err);
  open_[*path] = s;
  return CommandResult::success(resources_.add(std::make_shared<StoreHandle>(s)));
}

CommandResult StoreComponent::run(const Invocation& inv) {
  const json& args = inv.args;
  if (inv.command == "load") return load(args);
  if (inv.command == "get_store") {
    auto path = string_arg(args, "path");
    if (!path) return CommandResult::failure("store.get_store: missing path");
    if (auto it = open_.find(*path); it != open_.end())
      if (auto s = it->second.lock()) return CommandResult::success(resources_.add(std::make_shared<StoreHandle>(s)));
    return CommandResult::success(nullptr);
  }
  return with_store(inv);
}

CommandResult StoreComponent::with_store(const Invocation& inv) {
  const std::string& cmd = inv.command;
  const json& args = inv.args;
  auto rid = rid_of(args);
  if (!rid) return CommandResult::failure("store." + cmd + ": missing rid");
  auto handle = resources_.get<StoreHandle>(*rid);
  if (!handle) return CommandResult::failure(ResourceTable::invalid(*rid));
  const auto& s = handle->store;
  json& data = s->data;

  auto key_arg = [&]() -> std::string {
    auto k = string_arg(args, "key");
    if (!k) throw std::invalid_argument("missing key");
    return *k;
  };

  if (cmd == "set") {
    if (!args.contains("value")) return CommandResult::failure("store.set: missing value");
    auto key = key_arg();
    data[key] = args["value"];
    s->sealed.erase(key);  // the newer value wins over one that could not be opened
    changed(s);
    return CommandResult::success();
  }
  if (cmd == "get") {
    auto it = data.find(key_arg());
    return CommandResult::success(it == data.end() ? json::array({nullptr, false}) : json::array({*it, true}));
  }
  if (cmd == "has") return CommandResult::success(data.contains(key_arg()));
  if (cmd == "delete") {
    auto key = key_arg();
    bool removed = data.erase(key) > 0;
    bool dropped = s->sealed.erase(key) > 0;  // signing out also removes what was not readable
    if (removed || dropped) changed(s);
    return CommandResult::success(removed);
  }
  if (cmd == "clear" || cmd == "reset") {
    data = cmd == "clear" ? json::object() : s->defaults;
    s->sealed.clear();
    changed(s);
    return CommandResult::success();
  }
  if (cmd == "keys" || cmd == "values" || cmd == "entries") {
    json out = json::array();
    for (auto it = data.begin(); it != data.end(); ++it) {
      if (cmd == "keys") out.push_back(it.key());
      else if (cmd == "values") out.push_back(it.value());
      else out.push_back(json::array({it.key(), it.value()}));
    }
    return CommandResult::success(std::move(out));
  }
  if (cmd == "length") return CommandResult::success(data.size());
  if (cmd == "damaged") return CommandResult::success(s->set_aside ? json{{"keptAs", *s->set_aside}} : json(nullptr));
  if (cmd == "reload") {
    std::string err;
    if (!read_file(*s, &err)) return CommandResult::failure("store.reload: " + err);
    ++s->generation;  // drops a pending automatic save of the replaced contents
    return CommandResult::success();
  }
  if (cmd == "save") {
    std::string err;
    if (!save(*s, &err)) return CommandResult::failure("store.save: " + err);
    return CommandResult::success();
  }
  return CommandResult::failure("store." + cmd + ": unknown command");
}

}  // namespace veko::shell
