/*
 * Checks which commands a window may call and how the router enforces it. A call passes from the
 * router's name parsing to the grant for the window's label, then to the registered component,
 * whose result comes back through a callback. Probe stands in for a real component, recording what
 * reaches it and echoing its arguments. The call helper turns one dispatch into an Outcome that
 * the tests can compare.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/permissions.h"
#include "bridge/router.h"

using namespace veko::shell;

namespace {

// The main window's grant, written out independently of the implementation.
const std::vector<std::pair<std::string, std::vector<std::string>>> kGranted = {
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
      "reload", "save"}},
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

// Walks the table above, so a command dropped from the implementation fails here by name. A
// command added there but not listed here goes unnoticed, unless it is among the refusals below.
TEST(Grants, MainWindowHoldsEveryGrantedCommand) {
  for (const auto& [component, commands] : kGranted)
    for (const auto& command : commands)
      EXPECT_TRUE(is_granted("main", component, command)) << component << "|" << command;
}

// Mixes unknown components with unlisted commands of known ones. LOAD and "check " differ from
// granted names by case or one trailing space, so matching has to be exact, and an empty component
// or command matches nothing.
TEST(Grants, RefusesEverythingElse) {
  const std::pair<const char*, const char*> refused[] = {
      {"process", "exit"},
      {"fs", "read_file"},
      {"shell", "execute"},
      {"window", "set_title"},
      {"window", "set_size"},
      {"window", "destroy"},
      {"webview", "set_webview_zoom"},
      {"http", "fetch2"},
      {"store", "LOAD"},
      {"opener", "open_path"},
      {"updater", "check "},
      {"deep-link", "register"},
      {"event", ""},
      {"", "version"},
      {"app", "app_hide"},
      {"clipboard-manager", "read_text"},
      {"dialog", "open"},
      {"notification", "notify"},
  };
  for (const auto& [component, command] : refused)
    EXPECT_FALSE(is_granted("main", component, command)) << component << "|" << command;
  // The grant belongs to the main window only.
  for (const char* label : {"apple-signin", "Main", "main ", ""})
    EXPECT_FALSE(is_granted(label, "app", "version")) << label;
}

// Records what reached a component.
class Probe final : public Component {
 public:
  explicit Probe(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  // Answers before returning, which the call helper relies on, and sends the arguments back so a
  // test can see them as the router passed them on.
  void invoke(Invocation inv) override {
    calls.push_back(inv.component + "|" + inv.command);
    inv.respond(CommandResult::success(inv.args));
  }
  std::vector<std::string> calls;

 private:
  std::string name_;
};

struct Outcome {
  bool ok;
  std::string error;
  json value;
};

// Sends one command through the router and returns its answer. It suits components that respond
// before dispatch returns, because the result is read straight afterwards.
Outcome call(const Router& r, const std::string& label, const std::string& name, json args = json::object()) {
  std::optional<Outcome> out;
  r.dispatch(
      label, name, std::move(args),
      [&](CommandResult res) {
        // Writes to a local of call through a reference, so the callback must not run after call
        // has returned.
        out = Outcome{res.ok, res.error, res.value};
      },
      [](std::uint32_t, json) {});
  // A dispatch that drops the request is reported here; the fallback Outcome then lets the test go
  // on without reading an empty optional.
  EXPECT_TRUE(out.has_value()) << name << " got no answer";
  return out.value_or(Outcome{false, "no answer", nullptr});
}

// Runs good, refused, unserved and malformed names through one router, then checks from the
// probe's record that just the permitted call got through.
TEST(Router, ChecksTheGrantBeforeAnyComponentSeesTheCall) {
  Router r;
  auto probe = std::make_unique<Probe>("window");
  // Taken before the move, since probe is null afterwards. The router owns the object from then
  // on, so this pointer may be used while r lives.
  Probe* window = probe.get();
  ASSERT_TRUE(r.add(std::move(probe)));
  ASSERT_TRUE(r.add(std::make_unique<UnsupportedComponent>("tray")));
  // A second component with the same name is turned down, and add reports it by returning false.
  EXPECT_FALSE(r.add(std::make_unique<UnsupportedComponent>("tray")));

  struct Case {
    const char* label;
    const char* name;
    const char* error;  // nullptr: reaches the component
  };
  // The expected errors show the order of the checks. A name must have the form
  // plugin:component|command, with one bar and no space, or it is invalid whatever the label. Next
  // comes the grant, whose error names both command and window. A granted command that nothing
  // serves is reported last: tray has an UnsupportedComponent and path has no component at all,
  // yet both give the same text.
  const Case cases[] = {
      {"main", "plugin:window|maximize", nullptr},
      {"main", "plugin:window|set_title", "command plugin:window|set_title not allowed on window main"},
      {"apple-signin", "plugin:window|maximize", "command plugin:window|maximize not allowed on window apple-signin"},
      {"main", "plugin:fs|read_file", "command plugin:fs|read_file not allowed on window main"},
      // Granted, but nothing serves it in this build: a different error from a refusal.
      {"main", "plugin:tray|new", "not supported on this platform"},
      {"main", "plugin:path|join", "not supported on this platform"},
      {"main", "plugin:window", "invalid command name plugin:window"},
      {"main", "window|maximize", "invalid command name window|maximize"},
      {"main", "plugin:window|maximize|x", "invalid command name plugin:window|maximize|x"},
      {"main", "plugin:win dow|maximize", "invalid command name plugin:win dow|maximize"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = call(r, c.label, c.name);
    if (c.error) {
      EXPECT_FALSE(o.ok);
      EXPECT_EQ(o.error, c.error);
    } else {
      EXPECT_TRUE(o.ok) << o.error;
    }
  }
  // Two other cases also name the window component in valid form, set_title and the call from
  // apple-signin. Neither may appear here, which proves they were refused before invoke and not
  // after it.
  EXPECT_EQ(window->calls, std::vector<std::string>{"window|maximize"});
}

TEST(Router, NormalisesArgumentsAndAnswersWhenAComponentThrows) {
  Router r;
  r.add(std::make_unique<Probe>("window"));
  // Null arguments arrive at the component as an empty object, so a component can look up fields
  // without testing for null first. The probe's echo makes this visible.
  EXPECT_EQ(call(r, "main", "plugin:window|close", nullptr).value, json::object());
  // An array is not converted as null is; the caller gets an error that names the command.
  auto bad = call(r, "main", "plugin:window|close", json::array({1}));
  EXPECT_EQ(bad.error, "arguments of plugin:window|close must be an object");
}

// An exception from invoke must become an ordinary failed answer, or the caller would wait for a
// reply that does not come.
TEST(Router, ComponentFailureReachesTheCaller) {
  class Thrower final : public Component {
   public:
    std::string_view name() const override { return "app"; }
    void invoke(Invocation) override { throw std::runtime_error("kaput"); }
  };
  Router r;
  r.add(std::make_unique<Thrower>());
  auto o = call(r, "main", "plugin:app|version");
  EXPECT_FALSE(o.ok);
  // The router puts the full command name in front of the exception's own text, so the caller can
  // tell which call failed.
  EXPECT_EQ(o.error, "plugin:app|version failed: kaput");
}

}  // namespace
