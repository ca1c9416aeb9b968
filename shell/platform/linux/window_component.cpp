// The window and webview commands, acting on the GTK windows of the shell.
#include <gtk/gtk.h>

#include "bridge/permissions.h"
#include "platform/linux/gtk_shell.h"

namespace veko::shell::platform {

namespace {

// Shared by both components: a command this backend does not carry out still gets an answer, so
// the caller is not left waiting.
CommandResult unsupported() { return CommandResult::failure(std::string(kNotSupported)); }

json size_of(int w, int h) { return json{{"width", w}, {"height", h}}; }
json point(int x, int y) { return json{{"x", x}, {"y", y}}; }

// GDK gives monitor rectangles in application pixels, while the answers here are in device pixels,
// so every figure is multiplied by the scale: 1920x1080 at scale 2 is reported as 3840x2160. A
// null monitor becomes JSON null, which lets callers pass a GDK lookup result straight in.
json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle geo, work;
  gdk_monitor_get_geometry(m, &geo);
  gdk_monitor_get_workarea(m, &work);
  const int s = gdk_monitor_get_scale_factor(m);
  // GDK may know no model, and a null char pointer must not be made into a JSON string, so the
  // name is then JSON null.
  const char* model = gdk_monitor_get_model(m);
  return json{
      {"name", model ? json(model) : json(nullptr)},
      {"size", size_of(geo.width * s, geo.height * s)},
      {"position", point(geo.x * s, geo.y * s)},
      {"workArea", {{"position", point(work.x * s, work.y * s)}, {"size", size_of(work.width * s, work.height * s)}}},
      {"scaleFactor", s}};
}

// The window a command acts on: a string "label" argument wins, otherwise it is the window that
// sent the command. A label of another type, such as 5, is ignored rather than refused.
std::string target_label(const Invocation& inv) {
  auto it = inv.args.find("label");
  return it != inv.args.end() && it->is_string() ? it->get<std::string>() : inv.window_label;
}

// Each branch of invoke answers through inv.respond and returns, so reaching the end means the
// command is unknown. A new branch must keep to that, or the caller gets two answers. The shell is
// held by reference and must outlive the component.
class WindowComponent final : public Component {
 public:
  explicit WindowComponent(GtkShell& shell) : shell_(shell) {}
  std::string_view name() const override { return "window"; }

  void invoke(Invocation inv) override {
    const std::string& c = inv.command;
    // Handled before the lookup below because it needs no target window.
    if (c == "get_all_windows") {
      json labels = json::array();
      for (const auto& [label, v] : shell_.views()) labels.push_back(label);
      return inv.respond(CommandResult::success(labels));
    }
    // A view can be absent or be without its GTK window. Both end here, so the branches below use
    // the window without checking it.
    auto v = shell_.find(target_label(inv));
    if (!v || !v->window) return inv.respond(CommandResult::failure("window not found: " + target_label(inv)));
    GtkWindow* win = v->window;
    GtkWidget* widget = GTK_WIDGET(win);
    // Null until the widget is realized, so each branch that uses it has to test it first.
    GdkWindow* gdk = gtk_widget_get_window(widget);
    // GTK measures in application pixels and the callers in device pixels: results are multiplied
    // by this, coordinates coming in are divided by it.
    const int scale = gtk_widget_get_scale_factor(widget);
    // Commands with nothing to report answer success with JSON null.
    auto ok = [&](json value = nullptr) { inv.respond(CommandResult::success(std::move(value))); };

    if (c == "scale_factor") return ok(scale);
    if (c == "inner_position" || c == "outer_position") {
      int x = 0, y = 0;
      // The GDK window's origin is where the content starts. The outer position, and the inner one
      // before the window is realized, come from GTK's own window position.
      if (gdk && c == "inner_position") gdk_window_get_origin(gdk, &x, &y);
      else gtk_window_get_position(win, &x, &y);
      return ok(point(x * scale, y * scale));
    }
    if (c == "inner_size") {
      // The inner size is the space given to the web view, so anything else laid out in the window
      // is not counted.
      int w = gtk_widget_get_allocated_width(GTK_WIDGET(v->web)),
          h = gtk_widget_get_allocated_height(GTK_WIDGET(v->web));
      return ok(size_of(w * scale, h * scale));
    }
    if (c == "outer_size") {
      // Starts at zero so that an unrealized window answers 0 by 0 and not stray values.
      GdkRectangle r{0, 0, 0, 0};
      if (gdk) gdk_window_get_frame_extents(gdk, &r);
      return ok(size_of(r.width * scale, r.height * scale));
    }
    // This state and the minimized one are read from flags kept on the view, as GtkWindow in GTK 3
    // has no getter for either.
    if (c == "is_fullscreen") return ok(v->fullscreen);
    if (c == "is_minimized") return ok(v->minimized);
    if (c == "is_maximized") return ok(static_cast<bool>(gtk_window_is_maximized(win)));
    if (c == "is_focused") return ok(static_cast<bool>(gtk_window_is_active(win)));
    if (c == "is_decorated") return ok(static_cast<bool>(gtk_window_get_decorated(win)));
    if (c == "is_resizable") return ok(static_cast<bool>(gtk_window_get_resizable(win)));
    // The flag alone is not enough: a window with maximizable set but resizing turned off answers
    // false.
    if (c == "is_maximizable") return ok(v->maximizable && gtk_window_get_resizable(win));
    if (c == "is_minimizable") return ok(v->minimizable);
    if (c == "is_closable") return ok(static_cast<bool>(gtk_window_get_deletable(win)));
    if (c == "is_visible") return ok(static_cast<bool>(gtk_widget_is_visible(widget)));
    if (c == "is_enabled") return ok(static_cast<bool>(gtk_widget_is_sensitive(widget)));
    if (c == "is_always_on_top") return ok(v->always_on_top);
    // GTK returns null when no title was set; the empty string keeps the answer a string.
    if (c == "title") return ok(gtk_window_get_title(win) ? gtk_window_get_title(win) : "");
    // Either sign is enough for dark: the prefer-dark setting, or a theme name ending in "-dark".
    // With the setting off, "Adwaita-dark" still answers "dark".
    if (c == "theme") {
      gboolean dark = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
      // g_object_get hands out its own copy of the string, so GCharPtr takes it over; it may be
      // null.
      gchar* name = nullptr;
      g_object_get(gtk_settings_get_default(), "gtk-theme-name", &name, nullptr);
      GCharPtr theme(name);
      if (theme && g_str_has_suffix(theme.get(), "-dark")) dark = TRUE;
      return ok(dark ? "dark" : "light");
    }
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (c == "current_monitor")
      return ok(gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : json(nullptr));
    // GDK returns null when no monitor is marked primary, and the answer is then JSON null.
    if (c == "primary_monitor") return ok(monitor_json(gdk_display_get_primary_monitor(display)));
    if (c == "available_monitors") {
      json all = json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
      return ok(all);
    }
    if (c == "monitor_from_point") {
      // The point arrives in device pixels and GDK wants application pixels. The division is done
      // in floating point and then cut to an integer: 3001 at scale 2 gives 1500. A missing
      // coordinate counts as 0.
      const int x = inv.args.value("x", 0.0) / scale, y = inv.args.value("y", 0.0) / scale;
      return ok(monitor_json(gdk_display_get_monitor_at_point(display, x, y)));
    }
    if (c == "cursor_position") {
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
      int x = 0, y = 0;
      if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
      return ok(point(x * scale, y * scale));
    }
    if (c == "start_dragging" || c == "start_resize_dragging") {
      // A drag needs the press that started it.
      if (!v->last_press) return inv.respond(CommandResult::failure("no mouse press to drag from"));
      // Button, root position and time let the window manager tie the drag to that press. They are
      // passed on unscaled, since event coordinates are already in GTK's units.
      const auto* b = reinterpret_cast<const GdkEventButton*>(v->last_press.get());
      if (c == "start_dragging") {
        gtk_window_begin_move_drag(win, static_cast<gint>(b->button), static_cast<gint>(b->x_root),
                                   static_cast<gint>(b->y_root), b->time);
        return ok();
      }
      // Names are compared exactly, so "east" is refused where "East" is accepted.
      static const std::pair<const char*, GdkWindowEdge> edges[] = {{"East", GDK_WINDOW_EDGE_EAST},
                                                                    {"North", GDK_WINDOW_EDGE_NORTH},
                                                                    {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST},
                                                                    {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
                                                                    {"South", GDK_WINDOW_EDGE_SOUTH},
                                                                    {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST},
                                                                    {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST},
                                                                    {"West", GDK_WINDOW_EDGE_WEST}};
      const std::string dir = inv.args.value("value", std::string());
      for (const auto& [n, edge] : edges)
        if (dir == n) {
          gtk_window_begin_resize_drag(win, edge, static_cast<gint>(b->button), static_cast<gint>(b->x_root),
                                       static_cast<gint>(b->y_root), b->time);
          return ok();
        }
      // The direction is the caller's text, so at most 40 bytes of it are repeated in the message.
      return inv.respond(CommandResult::failure("unknown resize direction: " + dir.substr(0, 40)));
    }
    // The comma runs the GTK call first and then returns the void result of ok(). Success means
    // the request was made: the window manager applies it later, so is_maximized may lag behind.
    if (c == "maximize") return gtk_window_maximize(win), ok();
    if (c == "unmaximize") return gtk_window_unmaximize(win), ok();
    if (c == "internal_toggle_maximize") {
      if (gtk_window_is_maximized(win)) gtk_window_unmaximize(win);
      else gtk_window_maximize(win);
      return ok();
    }
    if (c == "set_focus") return gtk_window_present(win), ok();
    if (c == "close") {
      // Answer before asking for the close, since the window being closed may be the one waiting
      // for the answer.
      ok();
      gtk_window_close(win);
      return;
    }
    inv.respond(unsupported());
  }

 private:
  GtkShell& shell_;
};

// Window and web view share one label and one lifetime here, so hiding, showing or closing a web
// view acts on its whole window. Listing and creating come before the lookup, as neither needs an
// existing target.
class WebviewComponent final : public Component {
 public:
  explicit WebviewComponent(GtkShell& shell) : shell_(shell) {}
  std::string_view name() const override { return "webview"; }

  void invoke(Invocation inv) override {
    const std::string& c = inv.command;
    auto ok = [&](json value = nullptr) { inv.respond(CommandResult::success(std::move(value))); };
    if (c == "get_all_webviews") {
      json all = json::array();
      for (const auto& [label, v] : shell_.views()) all.push_back({{"label", label}, {"windowLabel", label}});
      return ok(all);
    }
    if (c == "create_webview_window") {
      // The options may be nested or flat: {"options":{"label":"a"}} and {"label":"a"} mean the
      // same. An "options" that is not an object is passed over and the arguments themselves are
      // read.
      const json& o = inv.args.contains("options") && inv.args["options"].is_object() ? inv.args["options"] : inv.args;
      WindowOptions w;
      w.label = o.value("label", std::string());
      w.url = o.value("url", std::string());
      w.title = o.value("title", std::string());
      // Read as floating point because a page may send fractions. The cut to an integer comes
      // before the range check, so 800.7 becomes 800 and 0.5 becomes 0, which is refused.
      w.width = static_cast<int>(o.value("width", 800.0));
      w.height = static_cast<int>(o.value("height", 600.0));
      w.center = o.value("center", false);
      w.resizable = o.value("resizable", true);
      w.minimizable = o.value("minimizable", true);
      w.maximizable = o.value("maximizable", true);
      w.always_on_top = o.value("alwaysOnTop", false);
      // Each side must lie between 1 and 10000 inclusive; checking here keeps bad sizes from
      // reaching create_window.
      if (w.width <= 0 || w.height <= 0 || w.width > 10000 || w.height > 10000)
        return inv.respond(CommandResult::failure("invalid window size"));
      // An empty string means the window was created; anything else is the reason, passed on to
      // the caller.
      std::string err = shell_.create_window(w);
      if (!err.empty()) return inv.respond(CommandResult::failure(err));
      return ok();
    }
    auto v = shell_.find(target_label(inv));
    if (!v || !v->window) return inv.respond(CommandResult::failure("webview not found: " + target_label(inv)));
    if (c == "webview_position") return ok(point(0, 0));
    if (c == "webview_size") {
      const int s = gtk_widget_get_scale_factor(GTK_WIDGET(v->web));
      return ok(size_of(gtk_widget_get_allocated_width(GTK_WIDGET(v->web)) * s,
                        gtk_widget_get_allocated_height(GTK_WIDGET(v->web)) * s));
    }
    if (c == "webview_close") {
      // As with the window's close, the answer goes out first.
      ok();
      gtk_window_close(v->window);
      return;
    }
    if (c == "webview_hide") return gtk_widget_hide(GTK_WIDGET(v->window)), ok();
    if (c == "webview_show") return gtk_widget_show_all(GTK_WIDGET(v->window)), ok();
    if (c == "internal_toggle_devtools") {
      // With devtools off in the configuration the answer is the same as for an unknown command.
      if (!shell_.config().devtools) return inv.respond(unsupported());
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(v->web);
      webkit_web_inspector_show(inspector);
      return ok();
    }
    inv.respond(unsupported());
  }

 private:
  GtkShell& shell_;
};

}  // namespace

// The component keeps a reference to this shell and must not outlive it.
std::unique_ptr<Component> GtkShell::window_component() { return std::make_unique<WindowComponent>(*this); }
std::unique_ptr<Component> GtkShell::webview_component() { return std::make_unique<WebviewComponent>(*this); }

}  // namespace veko::shell::platform
