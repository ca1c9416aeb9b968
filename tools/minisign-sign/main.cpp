// Build-time signing tool for tests and release scripts: makes an Ed25519 key pair in the
// minisign file formats and signs files (plain, or prehashed with BLAKE2b-512).
//
//   veko-minisign keygen --public PUB --secret SEC
//   veko-minisign sign --secret SEC --file FILE --version X.Y.Z [--output FILE.minisig] [--prehash]
//                      [--trusted-comment TEXT] [--untrusted-comment TEXT]
//
// The release's version is signed in the trusted comment ("version:X.Y.Z"): the program refuses
// a release whose signature names none, since the manifest announcing it is not signed.
//   veko-minisign setting --public PUB        prints the Base64 of the public-key file
//   veko-minisign base64 --file FILE          prints the Base64 of any file (a manifest's signature)
#include <sodium.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "minisign.h"

namespace ms = veko::shell::minisign;
using Bytes = std::vector<std::uint8_t>;

namespace {

[[noreturn]] void die(const std::string& msg) {
  std::cerr << "veko-minisign: " << msg << '\n';
  std::exit(2);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& data, mode_t mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
  if (!out.flush()) die("cannot write " + path);
  out.close();
  ::chmod(path.c_str(), mode);
}

std::string hex_id(const std::uint8_t* id) {
  // The key id reads as a little-endian 64-bit number in upper-case hex.
  char buf[17];
  for (int i = 0; i < 8; ++i) std::snprintf(buf + 2 * i, 3, "%02X", id[7 - i]);
  return buf;
}

std::string b64(const Bytes& b) { return ms::base64_encode(b); }

// Secret-key file, unencrypted form: "Ed", kdf "\0\0", checksum "B2", salt, limits, then
// key id, the 64-byte secret key and BLAKE2b-256(algorithm || key id || secret key).
constexpr std::size_t kSecretLen = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;

int keygen(const std::string& pub_path, const std::string& sec_path) {
  std::uint8_t pk[32], sk[64], id[8];
  crypto_sign_keypair(pk, sk);
  randombytes_buf(id, sizeof id);

  Bytes pub = {'E', 'd'};
  pub.insert(pub.end(), id, id + 8);
  pub.insert(pub.end(), pk, pk + 32);
  write_file(pub_path, "untrusted comment: minisign public key " + hex_id(id) + "\n" + b64(pub) + "\n", 0644);

  Bytes sec = {'E', 'd', 0, 0, 'B', '2'};
  sec.resize(sec.size() + 32 + 8 + 8, 0);
  sec.insert(sec.end(), id, id + 8);
  sec.insert(sec.end(), sk, sk + 64);
  Bytes chk_in = {'E', 'd'};
  chk_in.insert(chk_in.end(), id, id + 8);
  chk_in.insert(chk_in.end(), sk, sk + 64);
  std::uint8_t chk[32];
  crypto_generichash(chk, sizeof chk, chk_in.data(), chk_in.size(), nullptr, 0);
  sec.insert(sec.end(), chk, chk + 32);
  write_file(sec_path, "untrusted comment: minisign encrypted secret key\n" + b64(sec) + "\n", 0600);
  sodium_memzero(sk, sizeof sk);
  return 0;
}

struct SecretKey {
  std::uint8_t id[8];
  std::uint8_t sk[64];
};

SecretKey load_secret(const std::string& path) {
  auto text = read_file(path);
  if (!text) die("cannot read " + path);
  std::istringstream in(*text);
  std::string comment, line;
  std::getline(in, comment);
  std::getline(in, line);
  auto raw = ms::base64_decode(line);
  if (!raw || raw->size() != kSecretLen || (*raw)[0] != 'E' || (*raw)[1] != 'd') die("not a secret key: " + path);
  if ((*raw)[2] != 0 || (*raw)[3] != 0) die("encrypted secret keys are not supported");
  SecretKey k;
  const std::uint8_t* p = raw->data() + 2 + 2 + 2 + 32 + 8 + 8;
  std::memcpy(k.id, p, 8);
  std::memcpy(k.sk, p + 8, 64);
  return k;
}

int sign(const std::map<std::string, std::string>& opt, bool prehash) {
  auto key = load_secret(opt.at("--secret"));
  const std::string& file = opt.at("--file");
  auto data = read_file(file);
  if (!data) die("cannot read " + file);
  std::string base = file.substr(file.find_last_of('/') + 1);
  const std::string& version = opt.at("--version");
  const auto parsed = ms::parse_version(version);
  if (!parsed) die("not a release version: " + version);
  std::string trusted = opt.count("--trusted-comment") ? opt.at("--trusted-comment")
                                                       : "timestamp:" + std::to_string(std::time(nullptr)) +
                                                             "\tfile:" + base + (prehash ? "\thashed" : "");
  if (auto named = ms::signed_version(trusted)) {
    auto v = ms::parse_version(*named);
    if (!v || ms::compare(*v, *parsed) != 0) die("the trusted comment names version " + *named + ", not " + version);
  } else {
    trusted += "\tversion:" + version;
  }
  std::string untrusted =
      opt.count("--untrusted-comment") ? opt.at("--untrusted-comment") : "signature from minisign secret key";

  std::uint8_t sig[64];
  if (prehash) {
    std::uint8_t digest[64];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const std::uint8_t*>(data->data()), data->size(),
                       nullptr, 0);
    crypto_sign_detached(sig, nullptr, digest, sizeof digest, key.sk);
  } else {
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const std::uint8_t*>(data->data()), data->size(), key.sk);
  }
  Bytes global_in(sig, sig + 64);
  global_in.insert(global_in.end(), trusted.begin(), trusted.end());
  std::uint8_t global[64];
  crypto_sign_detached(global, nullptr, global_in.data(), global_in.size(), key.sk);

  Bytes sig_line = {'E', static_cast<std::uint8_t>(prehash ? 'D' : 'd')};
  sig_line.insert(sig_line.end(), key.id, key.id + 8);
  sig_line.insert(sig_line.end(), sig, sig + 64);
  std::string out = "untrusted comment: " + untrusted + "\n" + b64(sig_line) + "\ntrusted comment: " + trusted + "\n" +
                    b64(Bytes(global, global + 64)) + "\n";
  write_file(opt.count("--output") ? opt.at("--output") : file + ".minisig", out, 0644);
  sodium_memzero(key.sk, sizeof key.sk);
  return 0;
}

void usage() {
  die("usage: keygen --public P --secret S | sign --secret S --file F --version V [--output O] [--prehash] "
      "[--trusted-comment T] [--untrusted-comment U] | setting --public P | base64 --file F");
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) die("libsodium failed to start");
  if (argc < 2) usage();
  std::string cmd = argv[1];
  std::map<std::string, std::string> opt;
  bool prehash = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--prehash") {
      prehash = true;
    } else if (a.starts_with("--") && i + 1 < argc) {
      opt[a] = argv[++i];
    } else {
      usage();
    }
  }
  auto need = [&](const char* k) {
    if (!opt.count(k)) usage();
  };
  if (cmd == "keygen") {
    need("--public");
    need("--secret");
    return keygen(opt["--public"], opt["--secret"]);
  }
  if (cmd == "sign") {
    need("--secret");
    need("--file");
    need("--version");
    return sign(opt, prehash);
  }
  if (cmd == "setting" || cmd == "base64") {
    const char* k = cmd == "setting" ? "--public" : "--file";
    need(k);
    auto text = read_file(opt[k]);
    if (!text) die(std::string("cannot read ") + opt[k]);
    std::cout << ms::base64_encode(Bytes(text->begin(), text->end())) << '\n';
    return 0;
  }
  usage();
}
