#pragma once

#include <optional>
#include <string>

#include "assets/embedded.h"

namespace veko::shell::assets {

// The file's original bytes; nullopt when the stored stream is damaged.
std::optional<std::string> decode(const EmbeddedFile& file);

}  // namespace veko::shell::assets
