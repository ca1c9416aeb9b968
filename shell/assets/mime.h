#pragma once

#include <string_view>

namespace veko::shell::assets {

// MIME type from the file extension, then from the first bytes when the extension says nothing.
std::string_view mime_type(std::string_view path, std::string_view content);

}  // namespace veko::shell::assets
