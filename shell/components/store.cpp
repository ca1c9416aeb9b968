#include "store.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <vector>

namespace veko::shell {
namespace fs = std::filesystem;

struct StoreComponent::Store {
  std::string name;
  json data = json::object();
  json defaults = json::object();
  std::optional<std::chrono::milliseconds> auto_save;
  unsigned long generation = 0;  // bumps on each change; a debounced save runs for the latest only
};

namespace {

constexpr std::string_view kEncPrefix = "v1:";
constexpr const char* kEncMember = "$enc";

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
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      out.data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &clen,
      reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
      reinterpret_cast<const unsigned char*>(name.data()), name.size(), nullptr, nonce, key.data());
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
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(plain.data()), &plen, nullptr,
          raw->data() + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
          raw->size() - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
          reinterpret_cast<const unsigned char*>(name.data()), name.size(), raw->data(), key.data()) != 0)
    return std::nullopt;
  plain.resize(plen);
  json value = json::parse(plain, nullptr, false);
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

bool is_secret_store_key(std::string_view key) {
  return key == "veko:accessToken" || key == "veko:refreshToken";
}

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

StoreComponent::StoreComponent(ResourceTable& resources, fs::path data_dir, StoreKeyProvider key_provider)
    : resources_(resources), dir_(std::move(data_dir)), key_provider_(std::move(key_provider)) {
  if (sodium_init() < 0) std::cerr << "[Store] libsodium failed to initialise\n";
}

StoreComponent::~StoreComponent() = default;

void StoreComponent::flush() { worker_.drain(); }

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

const platform::StoreKey* StoreComponent::key() {
  if (key_) return &*key_;
  if (key_failed_ || !key_provider_) return nullptr;
  std::string err;
  key_ = key_provider_(&err);
  if (!key_) {
    key_failed_ = true;
    std::cerr << "[Store] no store key (" << err << "); session tokens stay in memory only\n";
    return nullptr;
  }
  return &*key_;
}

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

  json data = json::parse(text, nullptr, false);
  if (data.is_discarded() || !data.is_object()) {
    // Keep the damaged file for inspection instead of overwriting it on the next save.
    fs::path aside = file;
    aside += ".corrupt";
    std::error_code ec;
    fs::rename(file, aside, ec);
    std::cerr << "[Store] " << s.name << " is not a JSON object; kept aside as " << aside.filename().string()
              << " and started from defaults\n";
    s.data = s.defaults;
    return true;
  }

  bool plaintext_secret = false;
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
    const platform::StoreKey* k = key();
    std::optional<json> plain = k ? decrypt_value(it.value(), it.key(), *k) : std::nullopt;
    if (plain) {
      it.value() = std::move(*plain);
      ++it;
    } else {
      // Unreadable secrets count as missing: the user signs in again.
      std::cerr << "[Store] " << it.key() << " in " << s.name << " cannot be decrypted; treated as missing\n";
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
    if (const platform::StoreKey* k = key()) {
      it.value() = encrypt_value(it.value(), it.key(), *k);
      ++it;
    } else {
      it = out.erase(it);  // never on disk in clear
    }
  }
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
      else if (a.is_number() && a.get<double>() >= 0) s->auto_save = std::chrono::milliseconds(static_cast<long long>(a.get<double>()));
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
    data[key_arg()] = args["value"];
    changed(s);
    return CommandResult::success();
  }
  if (cmd == "get") {
    auto it = data.find(key_arg());
    return CommandResult::success(it == data.end() ? json::array({nullptr, false}) : json::array({*it, true}));
  }
  if (cmd == "has") return CommandResult::success(data.contains(key_arg()));
  if (cmd == "delete") {
    bool removed = data.erase(key_arg()) > 0;
    if (removed) changed(s);
    return CommandResult::success(removed);
  }
  if (cmd == "clear" || cmd == "reset") {
    data = cmd == "clear" ? json::object() : s->defaults;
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
