#include "platform/open_uri.h"

#include <gio/gio.h>

namespace veko::shell::platform {

bool open_uri(const std::string& uri, std::string* error) {
  GError* err = nullptr;
  // The desktop's handler for the scheme is started directly; no shell parses the address.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) {
    if (error) *error = err ? err->message : "no handler for this address";
    if (err) g_error_free(err);
    return false;
  }
  return true;
}

}  // namespace veko::shell::platform
