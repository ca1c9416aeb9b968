/*
 * Stops at the first matching entry; a directory that is missing or cannot be read counts as
 * having no render node.
 */
#include "platform/linux/rendering.h"

#include <system_error>

namespace veko::shell::platform {

bool gpu_render_node_present(const std::filesystem::path& dri) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

}  // namespace veko::shell::platform
