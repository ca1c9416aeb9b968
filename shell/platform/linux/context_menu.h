// The web view's context menu, cut down to items that act on the page in place.
#pragma once

#include <webkit2/webkit2.h>

namespace veko::shell::platform {

// Removes every item that could navigate, open a window or download (open link/image/frame,
// back, forward, reload, downloads, custom items), and the inspector unless `devtools`.
// A kept item keeps its submenu. Separators left at an end or doubled go too. Returns whether anything is left to show.
bool keep_in_place_items(WebKitContextMenu* menu, bool devtools);

}  // namespace veko::shell::platform
