// Maps a request path of the app scheme to a stored file: every unknown path (a client-side
// route, a missing script) falls back to the entry document.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veko::shell::assets {

// Decodes %XX sequences; malformed ones are kept as written.
std::string percent_decode(std::string_view s);

struct Resolution {
  std::optional<std::string> key;  // table key with a leading slash; empty when nothing exists
  std::vector<std::string> debug;  // one line per fall-back taken
};

// `exists` is asked about table keys ("/index.html").
Resolution resolve_path(std::string_view request_path, const std::function<bool(std::string_view key)>& exists);

}  // namespace veko::shell::assets
