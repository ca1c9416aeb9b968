/*
 * Picks a content type by looking up the lower-cased extension in a table, then by testing the
 * first bytes of the content. The bytes are consulted only when there is no extension or the table
 * lacks it, so a known extension wins even over contradicting content. When neither settles it,
 * the answer is the generic binary type.
 */
#include "assets/mime.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace veko::shell::assets {

namespace {

struct Entry {
  std::string_view ext, type;
};

constexpr Entry by_extension[] = {
    {"html", "text/html"},       {"htm", "text/html"},
    {"js", "text/javascript"},   {"mjs", "text/javascript"},
    {"css", "text/css"},         {"json", "application/json"},
    {"map", "application/json"}, {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},    {"png", "image/png"},
    {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},        {"webp", "image/webp"},
    {"avif", "image/avif"},      {"ico", "image/x-icon"},
    {"woff", "font/woff"},       {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},         {"otf", "font/otf"},
    {"txt", "text/plain"},       {"wasm", "application/wasm"},
    {"xml", "application/xml"},
};

// prefix must be given in lower case, since only s is folded.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::string_view mime_type(std::string_view path, std::string_view content) {
  auto slash = path.rfind('/');
  // Only the last segment is searched for a dot: "/v1.2/readme" has no extension, while
  // "/a/app.min.JS" gives "js".
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& e : by_extension)
      if (e.ext == ext) return e.type;
  }
  // Leading whitespace is dropped inside this 512-byte window, so markup that starts beyond it is
  // not recognised.
  auto head = content.substr(0, 512);
  while (!head.empty() && std::isspace(static_cast<unsigned char>(head.front()))) head.remove_prefix(1);
  if (head.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
  if (head.starts_with("\xff\xd8\xff")) return "image/jpeg";
  if (head.starts_with("GIF8")) return "image/gif";
  // The explicit length keeps the zero bytes; as a plain literal the prefix would be empty and
  // match everything.
  if (head.starts_with(std::string_view("\0\0\1\0", 4))) return "image/x-icon";
  if (head.starts_with("wOF2")) return "font/woff2";
  if (starts_with_ci(head, "<!doctype html") || starts_with_ci(head, "<html")) return "text/html";
  // An XML declaration alone is not enough: a lower-case "<svg" must also appear within the
  // window.
  if (starts_with_ci(head, "<svg") || (starts_with_ci(head, "<?xml") && head.find("<svg") != head.npos))
    return "image/svg+xml";
  if (head.starts_with("{") || head.starts_with("[")) return "application/json";
  return "application/octet-stream";
}

}  // namespace veko::shell::assets
