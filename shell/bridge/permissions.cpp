/*
 * Decides whether a window may call a command by looking it up in a fixed table, and words the
 * refusal when it may not. The check narrows step by step, from window label to component row to
 * command name, and each comparison is an exact, case-sensitive match. Router::dispatch asks
 * is_granted first and builds the message only after a false answer, so a command missing from the
 * table never reaches a component.
 */
#include "bridge/permissions.h"

#include <algorithm>
#include <initializer_list>

namespace veko::shell {

namespace {

// Holds views only. That works for a static table of literals, whose text and lists last as long
// as the table; a Grant filled from strings built at run time would dangle.
struct Grant {
  std::string_view component;
  std::initializer_list<std::string_view> commands;
};

// The complete grant of the main window. Anything missing here is refused.
const Grant kMainGrants[] = {
    {"app", {"version", "name", "identifier", "bundle_type", "shell_version", "register_listener", "remove_listener"}},
    {"deep-link", {"get_current"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"http", {"fetch", "fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu",
     {"new",
      "create_default",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "is_checked",
      "set_checked",
      "set_icon",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_window_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_windows_menu_for_nsapp"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"store",
     {"load", "get_store", "set", "get", "has", "delete", "clear", "reset", "keys", "values", "entries", "length",
      "reload", "save", "damaged"}},
    {"tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title", "set_visible",
      "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
    {"updater", {"check", "download", "install", "download_and_install"}},
    {"webview",
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools", "create_webview_window",
      "webview_close", "webview_hide", "webview_show"}},
    {"window", {"get_all_windows",    "scale_factor",
                "inner_position",     "outer_position",
                "inner_size",         "outer_size",
                "is_fullscreen",      "is_minimized",
                "is_maximized",       "is_focused",
                "is_decorated",       "is_resizable",
                "is_maximizable",     "is_minimizable",
                "is_closable",        "is_visible",
                "is_enabled",         "title",
                "current_monitor",    "primary_monitor",
                "monitor_from_point", "available_monitors",
                "cursor_position",    "theme",
                "is_always_on_top",   "internal_toggle_maximize",
                "start_dragging",     "start_resize_dragging",
                "maximize",           "unmaximize",
                "set_focus",          "close"}},
};

}  // namespace

// For "main", "store" and "save" the store row is found and lists the command, so the answer is
// true. "store" with "open" finds the row but not the command, and is false.
bool is_granted(std::string_view window_label, std::string_view component, std::string_view command) {
  if (window_label != kMainWindowLabel) return false;
  // The first row with a matching name decides, because the search returns from inside the loop.
  // All commands of a component must stand in one row; a second row with the same name would never
  // be read.
  for (const auto& g : kMainGrants)
    if (g.component == component) return std::find(g.commands.begin(), g.commands.end(), command) != g.commands.end();
  return false;
}

// Window "side" calling "read" of "fs" gives "command plugin:fs|read not allowed on window side".
std::string refusal_message(std::string_view window_label, std::string_view component, std::string_view command) {
  return "command plugin:" + std::string(component) + "|" + std::string(command) + " not allowed on window " +
         std::string(window_label);
}

}  // namespace veko::shell
