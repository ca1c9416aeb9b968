// Test helpers: real key pairs and signatures made by the build's signing tool.
#pragma once

#include <sodium.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "minisign.h"

namespace veko::shell::testing {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const std::filesystem::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << data;
}

inline std::string b64(const std::string& s) {
  return minisign::base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

inline int tool(const std::string& args) { return std::system((std::string(VEKO_MINISIGN_TOOL) + " " + args).c_str()); }

// A scratch folder with one key pair; signs payloads on request.
class Signer {
 public:
  explicit Signer(const std::string& tag) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("veko-sign-" + tag + "-XXXXXX")).string();
    dir_ = ::mkdtemp(tmpl.data());
    if (tool("keygen --public " + (dir_ / "key.pub").string() + " --secret " + (dir_ / "key.sec").string()) != 0)
      std::abort();
  }
  ~Signer() { std::filesystem::remove_all(dir_); }

  const std::filesystem::path& dir() const { return dir_; }
  // The built-in key setting: Base64 of the public-key file.
  std::string key_setting() const { return b64(slurp(dir_ / "key.pub")); }

  // The signature file of `payload`, its trusted comment naming `version` (or the version
  // `trusted` names).
  std::string sign(const std::string& payload, bool prehash = false, const std::string& trusted = {},
                   std::string version = "1.0.31") {
    if (auto named = minisign::signed_version(trusted)) version = *named;
    auto file = dir_ / ("payload-" + std::to_string(n_++));
    spit(file, payload);
    std::string args = "sign --secret " + (dir_ / "key.sec").string() + " --file " + file.string() + " --output " +
                       file.string() + ".minisig --version " + version;
    if (prehash) args += " --prehash";
    if (!trusted.empty()) args += " --trusted-comment '" + trusted + "'";
    if (tool(args) != 0) std::abort();
    return slurp(file.string() + ".minisig");
  }

  // What signing tools wrote by default before the version had to be signed: a genuine
  // signature whose trusted comment holds only a timestamp and the file name.
  std::string sign_unversioned(const std::string& payload) {
    auto lines = slurp(dir_ / "key.sec");
    auto second = lines.substr(lines.find('\n') + 1);
    auto raw = *minisign::base64_decode(second.substr(0, second.find('\n')));
    const std::uint8_t* id = raw.data() + 2 + 2 + 2 + 32 + 8 + 8;
    const std::uint8_t* sk = id + 8;
    std::uint8_t sig[64], global[64];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size(), sk);
    const std::string trusted = "timestamp:1600000000\tfile:veko-terminal_1.0.20_amd64.deb";
    std::vector<std::uint8_t> global_in(sig, sig + 64);
    global_in.insert(global_in.end(), trusted.begin(), trusted.end());
    crypto_sign_detached(global, nullptr, global_in.data(), global_in.size(), sk);
    std::vector<std::uint8_t> line = {'E', 'd'};
    line.insert(line.end(), id, id + 8);
    line.insert(line.end(), sig, sig + 64);
    return "untrusted comment: signature from minisign secret key\n" + minisign::base64_encode(line) +
           "\ntrusted comment: " + trusted + "\n" + minisign::base64_encode(std::span(global, 64)) + "\n";
  }

 private:
  std::filesystem::path dir_;
  int n_ = 0;
};

}  // namespace veko::shell::testing
