/*
 * Turns a requested path into the key of a stored file by trying the path itself, then with
 * ".html", then as a folder holding index.html, and last the root index.html. The existence test
 * comes from the caller, so no table is read here. The key stays empty when even the root page is
 * absent.
 */
#include "assets/resolve.h"

namespace veko::shell::assets {

namespace {
int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be present and valid, so "100%" and "%4g" stay as written. Output is not
    // decoded again: "%2541" gives "%41".
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

Resolution resolve_path(std::string_view request_path, const std::function<bool(std::string_view)>& exists) {
  Resolution r;
  std::string_view p = request_path;
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percent_decode(p);
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);

  // For "/about/" the keys tried are "/about", "/about.html" and "/about/index.html"; a request
  // for "/" starts with "/index.html".
  const std::string candidates[] = {path, path + ".html", path + "/index.html"};
  for (std::size_t i = 0; i < 3; ++i) {
    if (exists("/" + candidates[i])) {
      r.key = "/" + candidates[i];
      return r;
    }
    if (i < 2) r.debug.push_back("Asset `" + path + "` not found; fallback to " + candidates[i + 1]);
  }
  r.debug.push_back("Asset `" + path + "` not found; fallback to index.html");
  if (exists("/index.html")) r.key = "/index.html";
  return r;
}

}  // namespace veko::shell::assets
