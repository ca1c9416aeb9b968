// Hands an address to the system's default handler (browser, mail, telephone).
// The caller has already checked the address against the opener scope.
#pragma once

#include <string>

namespace veko::shell::platform {

// Returns false and fills *error (when given) if no handler could be started.
bool open_uri(const std::string& uri, std::string* error);

}  // namespace veko::shell::platform
