// The interface files stored in the executable, generated at build time by tools/embedder.
// Lookup is a two-level perfect hash: no allocation and no index built at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace veko::shell::assets {

struct EmbeddedFile {
  std::string_view path;      // "/index.html"
  const unsigned char* data;  // Brotli stream
  std::size_t size;
  std::size_t decoded_size;
};

// Table layout emitted by the embedder; lookup() below is the only reader.
struct PerfectTable {
  std::span<const std::uint32_t> seeds;  // one per bucket
  std::span<const std::int32_t> slots;   // file index or -1
  std::span<const EmbeddedFile> files;
};

const PerfectTable& embedded_table();
// SHA-256 of each script the shell injects, as "'sha256-{base64}'".
std::span<const std::string_view> injected_script_hashes();
// The scripts themselves, in injection order.
std::span<const std::string_view> injected_scripts();
// The script of the shell's own world that alone reaches the shell (empty if not built in).
std::string_view bridge_relay_script();
// The security policy with host names from the build configuration.
std::string_view configured_policy();
// PNG of the 256 x 256 window icon (not compressed).
std::span<const unsigned char> window_icon_png();

const EmbeddedFile* lookup(const PerfectTable& table, std::string_view path);
inline const EmbeddedFile* find(std::string_view path) { return lookup(embedded_table(), path); }

}  // namespace veko::shell::assets
