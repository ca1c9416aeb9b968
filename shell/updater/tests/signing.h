// Test helpers: real key pairs and signatures made by the build's signing tool.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

  // The signature file of `payload`.
  std::string sign(const std::string& payload, bool prehash = false, const std::string& trusted = {}) {
    auto file = dir_ / ("payload-" + std::to_string(n_++));
    spit(file, payload);
    std::string args = "sign --secret " + (dir_ / "key.sec").string() + " --file " + file.string() + " --output " +
                       file.string() + ".minisig";
    if (prehash) args += " --prehash";
    if (!trusted.empty()) args += " --trusted-comment '" + trusted + "'";
    if (tool(args) != 0) std::abort();
    return slurp(file.string() + ".minisig");
  }

 private:
  std::filesystem::path dir_;
  int n_ = 0;
};

}  // namespace veko::shell::testing
