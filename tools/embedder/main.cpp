// Build-time embedder: compresses the interface build output into a C++ source holding a
// static perfect-hash table, the hashes of the scripts the shell injects, the security
// policy completed with the host names of the build configuration, and the window icon.
//
// Usage: veko-embedder --input DIR --config FILE --output FILE.cpp
//                      [--script FILE]... [--relay FILE] [--icon FILE.png] [--quality N]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include "assets/perfect_hash.h"

namespace fs = std::filesystem;

namespace {

struct Args {
  fs::path input, config, output, icon, relay;
  std::vector<fs::path> scripts;
  int quality = 11;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string brotli(const std::string& data, int quality) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

std::string sha256_source(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

std::string origin_of(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) throw std::runtime_error("not an origin: " + url);
  auto path = url.find('/', scheme_end + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

std::string policy_from_config(const nlohmann::json& c) {
  const std::string api = origin_of(c.at("apiOrigin").get<std::string>());
  const std::string api_host = api.substr(api.find("://") + 3);
  std::string loopback;
  for (int port : c.at("devBackendPorts")) loopback += " http://127.0.0.1:" + std::to_string(port);
  std::string frames;
  for (const auto& d : c.at("chartWidgetDomains")) frames += " https://*." + d.get<std::string>();

  // Images only from the app, the backend (both its configured addresses) and the maker's sites.
  const std::string maker = c.at("makerDomain").get<std::string>();
  std::string images = " " + origin_of(c.at("apiUrl").get<std::string>());
  if (api != origin_of(c.at("apiUrl").get<std::string>())) images += " " + api;
  images += " https://" + maker + " https://*." + maker;

  // Directive order is fixed; the shell appends script hashes when it serves a document.
  // No remote script host: third-party embeds run in frames with an opaque origin.
  std::string p;
  p += "default-src 'self'; ";
  p += "script-src 'self' 'unsafe-inline'; ";
  p += "style-src 'self' 'unsafe-inline'; ";
  p += "font-src 'self' data:; ";
  p += "connect-src 'self' " + api + " wss://" + api_host +
       " https://*.googleapis.com https://*.firebaseio.com https://*.gstatic.com https://*.firebaseapp.com " +
       origin_of(c.at("sentryIngestOrigin").get<std::string>()) + loopback + "; ";
  p += "img-src 'self' data:" + images + "; ";
  p += "frame-src" + frames;
  return p;
}

void emit_bytes(std::ostream& out, const std::string& name, const std::string& bytes) {
  out << "alignas(16) const unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << ',';
  }
  if (bytes.empty()) out << "0";
  out << "\n};\n";
}

std::string cpp_string(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

Args parse_args(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string k = argv[i];
    if (i + 1 >= argc) throw std::runtime_error("missing value for " + k);
    std::string v = argv[++i];
    if (k == "--input") a.input = v;
    else if (k == "--config") a.config = v;
    else if (k == "--output") a.output = v;
    else if (k == "--icon") a.icon = v;
    else if (k == "--script") a.scripts.emplace_back(v);
    else if (k == "--relay") a.relay = v;
    else if (k == "--quality") a.quality = std::stoi(v);
    else throw std::runtime_error("unknown option " + k);
  }
  if (a.input.empty() || a.config.empty() || a.output.empty())
    throw std::runtime_error("--input, --config and --output are required");
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Args args = parse_args(argc, argv);
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");

    std::vector<std::string> keys;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(args.input)) {
      if (!e.is_regular_file()) continue;
      keys.push_back("/" + fs::relative(e.path(), args.input).generic_string());
      files.push_back(e.path());
    }
    // Sorted for a reproducible source.
    std::vector<std::size_t> idx(keys.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::sort(idx.begin(), idx.end(), [&](auto a, auto b) { return keys[a] < keys[b]; });
    std::vector<std::string> sorted_keys;
    std::vector<fs::path> sorted_files;
    for (auto i : idx) {
      sorted_keys.push_back(keys[i]);
      sorted_files.push_back(files[i]);
    }
    auto table = veko::shell::assets::build_perfect_hash(sorted_keys);
    auto config = nlohmann::json::parse(read_file(args.config));

    std::ostringstream out;
    out << "// Generated by tools/embedder. Do not edit.\n#include \"assets/embedded.h\"\n\n"
        << "namespace veko::shell::assets {\nnamespace {\n";
    std::vector<std::size_t> decoded_sizes;
    for (std::size_t i = 0; i < sorted_files.size(); ++i) {
      std::string raw = read_file(sorted_files[i]);
      decoded_sizes.push_back(raw.size());
      emit_bytes(out, "f" + std::to_string(i), brotli(raw, args.quality));
    }
    emit_bytes(out, "icon", args.icon.empty() ? std::string() : read_file(args.icon));
    out << "const EmbeddedFile files[] = {\n";
    for (std::size_t i = 0; i < sorted_keys.size(); ++i)
      out << "  {" << cpp_string(sorted_keys[i]) << ", f" << i << ", sizeof f" << i << ", " << decoded_sizes[i]
          << "},\n";
    if (sorted_keys.empty()) out << "  {\"\", nullptr, 0, 0},\n";
    out << "};\nconst std::uint32_t seeds[] = {";
    for (auto s : table.seeds) out << s << ',';
    if (table.seeds.empty()) out << '1';
    out << "};\nconst std::int32_t slots[] = {";
    for (auto s : table.slots) out << s << ',';
    if (table.slots.empty()) out << "-1";
    out << "};\nconst std::string_view hashes[] = {\n";
    for (const auto& s : args.scripts) out << "  " << cpp_string(sha256_source(read_file(s))) << ",\n";
    if (args.scripts.empty()) out << "  \"\",\n";
    out << "};\nconst std::string_view scripts[] = {\n";
    for (const auto& s : args.scripts) out << "  R\"veko_js(" << read_file(s) << ")veko_js\",\n";
    if (args.scripts.empty()) out << "  \"\",\n";
    out << "};\n}  // namespace\n\n"
        << "const PerfectTable& embedded_table() {\n"
        << "  static const PerfectTable t{std::span(seeds, " << table.seeds.size() << "), std::span(slots, "
        << table.slots.size() << "), std::span(files, " << sorted_keys.size() << ")};\n  return t;\n}\n"
        << "std::span<const std::string_view> injected_script_hashes() { return std::span(hashes, "
        << args.scripts.size() << "); }\n"
        << "std::span<const std::string_view> injected_scripts() { return std::span(scripts, " << args.scripts.size()
        << "); }\n"
        << "std::string_view bridge_relay_script() { return R\"veko_js("
        << (args.relay.empty() ? std::string() : read_file(args.relay)) << ")veko_js\"; }\n"
        << "std::string_view configured_policy() { return " << cpp_string(policy_from_config(config)) << "; }\n"
        << "std::span<const unsigned char> window_icon_png() { return std::span(icon, "
        << (args.icon.empty() ? "0" : "sizeof icon") << "); }\n"
        << "}  // namespace veko::shell::assets\n";

    // Leave an unchanged output alone so the shell is not recompiled for nothing.
    std::string text = out.str();
    if (fs::exists(args.output) && read_file(args.output) == text) return 0;
    fs::create_directories(args.output.parent_path());
    std::ofstream(args.output, std::ios::binary) << text;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "veko-embedder: " << e.what() << "\n";
    return 1;
  }
}
