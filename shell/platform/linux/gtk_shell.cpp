/*
 * Hosts the web interface in GTK windows with WebKitGTK views. run() prepares the shared web
 * context and its URI scheme, opens the main window and blocks in the GTK main loop; pages are
 * then served from the configured files, their calls pass through on_message to the router, and
 * answers and events return as tasks posted to the main loop. Navigations of the bridged view are
 * judged by policy_, while windows made by create_window get no bridge and browse on their own.
 * views_ ties it together: add_window enters a view, the callbacks look it up, and forget()
 * removes it and ends the loop once none is left.
 */
#include "platform/linux/gtk_shell.h"

#include <libsoup/soup.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <atomic>
#include <vector>

#include "assets/decode.h"
#include "assets/mime.h"
#include "assets/policy.h"
#include "assets/resolve.h"
#include "bridge/bounded_json.h"
#include "bridge/permissions.h"
#include "platform/linux/context_menu.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/rendering.h"
#include "platform/main_loop.h"

namespace veko::shell::platform {

namespace {

// Used both to register the handler and as the detail of the signal that add_window connects; if
// the two differ, messages never reach on_message.
constexpr const char* kMessageHandler = "veko";
// The shell's own script world: only its relay runs there, so only the relay reaches the handler.
constexpr const char* kBridgeWorld = "veko-bridge";
// kShownProbe spells this name out in its script text, so a change here has to be made there too.
constexpr const char* kProbeHandler = "vekoProbe";

// Benchmark hook: reports, once per frame until it is true, that an element is visible and enabled.
constexpr const char* kShownProbe = R"js((function () {
  if (window !== window.top) return;
  const selector = __SELECTOR__;
  function shown(el) {
    if (!el || el.disabled) return false;
    const r = el.getBoundingClientRect();
    const s = getComputedStyle(el);
    return r.width > 0 && r.height > 0 && s.visibility === 'visible' && Number(s.opacity) > 0;
  }
  function check() {
    if (shown(document.querySelector(selector))) window.webkit.messageHandlers.vekoProbe.postMessage('shown');
    else requestAnimationFrame(check);
  }
  requestAnimationFrame(check);
})();)js";

// User data of the message signal, freed with the signal's closure. The view is held weakly so
// that a connected handler does not keep a closed window's View alive.
struct MessageContext {
  GtkShell* shell;
  std::weak_ptr<View> view;
};

// Every failure is reported as "not found", with the message telling them apart. The GError is
// released here on return.
void finish_error(WebKitURISchemeRequest* request, const std::string& message) {
  GErrorPtr e(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, e.get());
}

// The variable is read once, at the first call. Being set is what counts, so an empty value turns
// debugging on as well.
bool debug_enabled() {
  static const bool on = std::getenv("VEKO_DEBUG") != nullptr;
  return on;
}

// Decoded at the first call and kept for the life of the process. A missing or undecodable picture
// gives null, which is remembered too, and add_window then sets no icon.
GdkPixbuf* window_icon() {
  static GdkPixbuf* icon = [] {
    auto png = assets::window_icon_png();
    if (png.empty()) return static_cast<GdkPixbuf*>(nullptr);
    GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    GdkPixbuf* pb = nullptr;
    // The pixbuf belongs to the loader, which is released at the end of this block, so an extra
    // reference is taken. Closing the loader checks that the image data was complete.
    if (gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr))
      pb = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader.get())));
    return pb;
  }();
  return icon;
}

}  // namespace

GtkShell::GtkShell(const AppConfig& config, const Router& router, EventComponent& events)
    : config_(config),
      router_(router),
      events_(events),
      policy_(config.app_origin, config.main_window.url, config.frame_domains) {}

GtkShell::~GtkShell() = default;

std::shared_ptr<View> GtkShell::find(const std::string& label) const {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second;
}

// Gives null for a view that is not in views_, either not yet entered by add_window or already
// taken out by forget(). on_decide_policy treats such a view like a secondary window.
std::shared_ptr<View> GtkShell::view_of(WebKitWebView* web) const {
  for (const auto& [label, v] : views_)
    if (v->web == web) return v;
  return nullptr;
}

// Answers one request on the application's scheme. The origin has to be the whole address or be
// followed by a slash, so an address that merely begins with the same characters, such as the
// origin with ".x" appended, is turned down.
void GtkShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  // Only the one fixed origin serves files.
  if (!uri.starts_with(self->config_.app_origin + "/") && uri != self->config_.app_origin)
    return finish_error(request, "unknown host in " + uri);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto r = assets::resolve_path(
      path ? path : "", [&](std::string_view key) { return assets::lookup(*self->config_.files, key) != nullptr; });
  if (debug_enabled())
    for (const auto& line : r.debug) std::fprintf(stderr, "[veko-shell] %s\n", line.c_str());
  if (!r.key) return finish_error(request, "asset not found: " + std::string(path ? path : ""));
  // This pointer is dereferenced unchecked: it relies on resolve_path returning only keys that the
  // lookup test passed to it has accepted.
  const auto* file = assets::lookup(*self->config_.files, *r.key);
  auto bytes = assets::decode(*file);
  if (!bytes) return finish_error(request, "stored file is damaged: " + *r.key);

  std::string mime(assets::mime_type(*r.key, *bytes));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (r.key->ends_with(".html")) {
    // HTML gets its policy per response. complete_policy takes the document and hands it back
    // along with the matching header text, so both have to come from the same call, and the body's
    // size may only be read after this step.
    std::vector<std::string_view> hashes(self->config_.script_hashes.begin(), self->config_.script_hashes.end());
    auto done = assets::complete_policy(self->config_.policy, std::move(*bytes), hashes, assets::random_nonce);
    *bytes = std::move(done.document);
    soup_message_headers_append(headers, "Content-Security-Policy", done.policy.c_str());
  }
  if (mime.starts_with("text/") || mime == "application/json" || mime == "image/svg+xml") mime += "; charset=utf-8";
  soup_message_headers_append(headers, "Content-Type", mime.c_str());

  // Hands the body over without another copy: the string moves to the heap and the GBytes deletes
  // it when its last reference goes, which may be long after this function returns. `gbytes` still
  // holds a reference here, so heap->size() below is valid.
  auto* heap = new std::string(std::move(*bytes));
  GPtr<GBytes, &g_bytes_unref> gbytes(g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, heap));
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(gbytes.get()));
  GPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(heap->size())));
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// The returned sink builds the script on the caller's thread and evaluates it on the main loop.
// For id 7 and payload {"a":1} the call reads __vekoDeliver(7,{"a":1}). The dump escapes
// everything outside ASCII and replaces invalid UTF-8 instead of throwing, so the text is always
// valid inside a script. A message for a window that has closed by then is dropped.
CallbackSink GtkShell::sink_for(const std::shared_ptr<View>& view) {
  std::weak_ptr<View> weak = view;
  return [weak](std::uint32_t id, json payload) {
    // Evaluated in the shell's world, where the relay exists only in an application document.
    std::string script = "window.__vekoDeliver&&window.__vekoDeliver(" + std::to_string(id) + "," +
                         payload.dump(-1, ' ', true, json::error_handler_t::replace) + ")";
    post_to_main([weak, script = std::move(script)] {
      auto v = weak.lock();
      if (!v || !v->web) return;
      webkit_web_view_evaluate_javascript(v->web, script.c_str(), -1, kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
    });
  };
}

// Takes one call from the relay: a JSON string holding the origin, a top-frame flag and the call
// itself. The shape is checked first, then the sender, and only then is the call looked at and
// dispatched. TRUE on every path tells WebKit that the reply is dealt with here, at once for a
// refusal and later through `respond` otherwise.
gboolean GtkShell::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                              gpointer data) {
  auto* ctx = static_cast<MessageContext*>(data);
  auto view = ctx->view.lock();
  auto refuse = [&](const char* why) {
    webkit_script_message_reply_return_error_message(reply, why);
    return TRUE;
  };
  if (!view || !jsc_value_is_string(value)) return refuse("malformed message");
  json envelope = parse_bounded_json(GCharPtr(jsc_value_to_string(value)).get());
  // The relay states the sending document's origin; the page itself cannot reach the handler.
  if (!envelope.is_object() || !envelope.contains("origin") || !envelope["origin"].is_string() ||
      !envelope.contains("top") || !envelope["top"].is_boolean() || !envelope.contains("call"))
    return refuse("malformed message");
  if (!ctx->shell->policy_.accepts_sender(envelope["origin"].get<std::string>(), envelope["top"].get<bool>()))
    return refuse("commands are only accepted from the application");
  json& msg = envelope["call"];
  if (!msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) return refuse("malformed message");

  // The command may answer after this handler has returned, so the reply and the script context
  // each get a reference of their own. The posted answer below gives both back.
  webkit_script_message_reply_ref(reply);
  JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  struct Pending {
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    std::atomic<bool> answered{false};
  };
  auto pending = std::make_shared<Pending>();
  pending->reply = reply;
  pending->js = js;
  Responder respond = [pending](CommandResult r) {
    // Only the first answer counts. A second one would use the reply and context after their
    // references were dropped; the atomic exchange settles it even when two threads answer
    // together.
    if (pending->answered.exchange(true)) return;
    json envelope = r.ok ? json{{"ok", true}, {"value", std::move(r.value)}} : json{{"ok", false}, {"error", r.error}};
    std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
    // Only the JSON text is made on the answering thread. The script value, the reply and both
    // releases are left to the main loop.
    post_to_main([pending, text = std::move(text)] {
      GPtr<JSCValue> v(jsc_value_new_string(pending->js, text.c_str()));
      webkit_script_message_reply_return_value(pending->reply, v.get());
      webkit_script_message_reply_unref(pending->reply);
      g_object_unref(pending->js);
    });
  };
  // A call without arguments reaches the command as an empty object, not as null.
  json args = msg.contains("args") ? std::move(msg["args"]) : json::object();
  ctx->shell->router_.dispatch(view->label, msg["cmd"].get<std::string>(), std::move(args), respond,
                               ctx->shell->sink_for(view));
  return TRUE;
}

// Sends the address through the router under the window's label, as if the page had called the
// opener itself. Only a failure is logged, and the empty sink discards any events.
void GtkShell::open_externally(const std::string& label, const std::string& uri) {
  // Same path and scope as the interface's own calls: a refused address stays refused.
  router_.dispatch(
      label, "plugin:opener|open_url", json{{"url", uri}},
      [uri](CommandResult r) {
        if (!r.ok) std::fprintf(stderr, "[veko-shell] not opening %s: %s\n", uri.c_str(), r.error.c_str());
      },
      [](std::uint32_t, json) {});
}

// Settles the decision exactly once: use it when the verdict is allow, otherwise ignore it and
// perhaps open the address outside. Callers must return TRUE afterwards, so that WebKit does not
// decide again.
void GtkShell::apply(const View& view, const NavigationRequest& request, WebKitPolicyDecision* decision) {
  const auto d = policy_.decide(request);
  if (d.verdict == NavigationVerdict::allow) return webkit_policy_decision_use(decision);
  webkit_policy_decision_ignore(decision);
  const std::string url(request.url);
  if (d.verdict == NavigationVerdict::open_outside) open_externally(view.label, url);
  else if (debug_enabled())
    std::fprintf(stderr, "[veko-shell] navigation refused: %s: %s\n", url.substr(0, 300).c_str(), d.reason.c_str());
}

// WebKit asks here before a navigation, before a new window and again when a response arrives.
// FALSE leaves the choice to WebKit's default handling, TRUE means the decision has been settled.
// In the bridged view every navigation action goes to policy_, but of the responses only the top
// document's does.
gboolean GtkShell::on_decide_policy(WebKitWebView* web, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  auto view = self->view_of(web);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // Nothing is saved to disk: a response the view cannot show would become a download.
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (!view || !view->has_bridge || !webkit_response_policy_decision_is_main_frame_main_resource(response))
      return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    self->apply(*view, {uri ? uri : "", NavigationRoute::top_response, false}, decision);
    return TRUE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (!view || !view->has_bridge) {
    // Secondary windows (sign-in) browse on their own but open no windows.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto kind = webkit_navigation_action_get_navigation_type(action);
  // The order of the tests matters when several fit: a form that targets a new window counts as
  // new_window, not as form, and a middle click counts only if neither of the others applies.
  NavigationRoute route = NavigationRoute::in_frame;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) route = NavigationRoute::new_window;
  else if (kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED || kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED)
    route = NavigationRoute::form;
  else if (webkit_navigation_action_get_mouse_button(action) == GDK_BUTTON_MIDDLE)
    route = NavigationRoute::middle_click;
  self->apply(*view, {uri ? uri : "", route, static_cast<bool>(webkit_navigation_action_is_user_gesture(action))},
              decision);
  return TRUE;
}

GtkWidget* GtkShell::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // New windows are decided (refused, or handed to the system) in on_decide_policy.
  return nullptr;
}

// TRUE suppresses the menu, which is wanted when the filter has left nothing to show.
gboolean GtkShell::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                   gpointer self_ptr) {
  return !keep_in_place_items(menu, static_cast<GtkShell*>(self_ptr)->config_.devtools);
}

void GtkShell::on_download(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // Whatever got past the response check: the shell saves nothing.
  webkit_download_cancel(download);
  if (debug_enabled()) std::fprintf(stderr, "[veko-shell] download refused\n");
}

// Automation drives the main window's existing view instead of getting a new one. Once the main
// window has closed there is none to give, and the result is null.
WebKitWebView* GtkShell::on_automation_create_view(WebKitAutomationSession*, gpointer self_ptr) {
  auto main = static_cast<GtkShell*>(self_ptr)->find(std::string(kMainWindowLabel));
  return main ? main->web : nullptr;
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  GPtr<WebKitApplicationInfo, &webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), self->config_.identity.product_name.c_str());
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
}

// Connected only for the bridged view. The steps follow the load: subscriptions go when a load
// starts, the old page's handles go when the new document commits, and the committed address is
// judged last. If that address is not allowed, the main window's configured address is loaded over
// it.
void GtkShell::on_load_changed(WebKitWebView* web, WebKitLoadEvent event, gpointer self_ptr) {
  // A new document has a fresh callback registry: drop the old page's subscriptions.
  if (event == WEBKIT_LOAD_STARTED) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    for (const auto& [label, v] : self->views_)
      if (v->web == web) self->events_.forget_window(label);
  }
  // Once the new document is in, nothing can close the handles the old one left open.
  if (event == WEBKIT_LOAD_COMMITTED) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    for (const auto& [label, v] : self->views_)
      if (v->web == web)
        for (auto name : self->router_.names()) self->router_.find(name)->page_gone(label);
  }
  // Backstop for documents that arrive without a response to judge (about:, data:).
  if (event == WEBKIT_LOAD_COMMITTED) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    const char* uri = webkit_web_view_get_uri(web);
    const auto d = self->policy_.decide({uri ? uri : "", NavigationRoute::top_commit, false});
    if (d.verdict != NavigationVerdict::allow) {
      if (debug_enabled()) std::fprintf(stderr, "[veko-shell] left %s: %s\n", uri ? uri : "", d.reason.c_str());
      webkit_web_view_load_uri(web, self->config_.main_window.url.c_str());
    }
  }
  // Benchmarks measure launch to the interface's load.
  if (event == WEBKIT_LOAD_FINISHED && static_cast<GtkShell*>(self_ptr)->config_.hooks.exit_after_load) {
    // _Exit runs no destructors or exit handlers and need not flush stdio, so buffered output is
    // written first.
    std::fflush(nullptr);
    std::_Exit(0);
  }
}

// Builds a view on the shared context, so run() must have created context_ before. With the bridge
// it gets the message handler, the relay and the injected scripts; without it the page sees none
// of them. The returned view still has its floating reference, which the window takes over in
// add_window.
WebKitWebView* GtkShell::new_web_view(bool with_bridge) {
  GPtr<WebKitUserContentManager> ucm(webkit_user_content_manager_new());
  if (with_bridge) {
    // Scripts go only into documents at the application's address, never into a foreign one.
    const std::string pattern = config_.app_origin + "/*";
    // WebKit reads the allow list up to the null entry.
    const char* const allow[] = {pattern.c_str(), nullptr};
    auto add = [&](const std::string& src, const char* world) {
      // Top frame only, and before the page's own scripts run, so the relay and injected scripts
      // are in place when those start.
      constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
      constexpr auto when = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
      GPtr<WebKitUserScript, &webkit_user_script_unref> s(
          world ? webkit_user_script_new_for_world(src.c_str(), frames, when, world, allow, nullptr)
                : webkit_user_script_new(src.c_str(), frames, when, allow, nullptr));
      webkit_user_content_manager_add_script(ucm.get(), s.get());
    };
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm.get(), kMessageHandler, kBridgeWorld);
    add(std::string(assets::bridge_relay_script()), kBridgeWorld);
    for (const auto& script : config_.injected_scripts) add(script, nullptr);
    if (const auto& selector = config_.hooks.exit_when_shown; !selector.empty()) {
      webkit_user_content_manager_register_script_message_handler_in_world(ucm.get(), kProbeHandler, kBridgeWorld);
      std::string probe = kShownProbe;
      // 12 is the length of __SELECTOR__. Dumping the selector as JSON yields a quoted and escaped
      // script string: #go becomes "#go", and a quote inside it cannot end the string early.
      probe.replace(probe.find("__SELECTOR__"), 12, json(selector).dump());
      add(probe, kBridgeWorld);
      g_signal_connect(ucm.get(), (std::string("script-message-received::") + kProbeHandler).c_str(),
                       G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer) {
                         std::fflush(nullptr);
                         std::_Exit(0);
                       }),
                       nullptr);
    }
  }
  GPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), config_.devtools);
  // Without a GPU render node the view is told never to use hardware acceleration.
  if (!gpu_render_node_present())
    webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), debug_enabled());
  // The context, content manager and automation flag can only be given at construction. The view
  // takes its own references, so the local holders may release theirs on return.
  auto* web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                           ucm.get(), "settings", settings.get(), "is-controlled-by-automation",
                                           with_bridge && config_.automation, nullptr));
  // The interface has no zoom; keep the page at 100 % whatever asks for another level.
  g_signal_connect(web, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* w, GParamSpec*, gpointer) {
                     // Setting the level raises this notification again; the comparison ends that
                     // second round.
                     if (webkit_web_view_get_zoom_level(w) != 1.0) webkit_web_view_set_zoom_level(w, 1.0);
                   }),
                   nullptr);
  g_signal_connect(web, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(web, "create", G_CALLBACK(on_create), this);
  g_signal_connect(web, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(web, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* w, WebKitWebProcessTerminationReason r, gpointer) {
                     std::fprintf(stderr, "[veko-shell] web process ended (%d); reloading\n", static_cast<int>(r));
                     webkit_web_view_reload(w);
                   }),
                   nullptr);
  return web;
}

// Creates the window and view, connects their signals, enters the view in views_, and only then
// shows and loads it. The label must not be in use: an existing entry would be overwritten, which
// is why create_window checks first.
std::shared_ptr<View> GtkShell::add_window(const WindowConfig& w, bool with_bridge) {
  auto view = std::make_shared<View>();
  view->label = w.label;
  view->has_bridge = with_bridge;
  view->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  view->web = new_web_view(with_bridge);
  view->always_on_top = w.always_on_top;
  view->maximizable = w.maximizable;
  view->minimizable = w.minimizable;

  gtk_window_set_title(view->window, w.title.c_str());
  gtk_window_set_default_size(view->window, w.width, w.height);
  // One minimum is enough to set the hint. With min_width 400 and min_height 0, only the width is
  // held.
  if (w.min_width > 0 || w.min_height > 0) {
    GdkGeometry g{};
    g.min_width = w.min_width;
    g.min_height = w.min_height;
    gtk_window_set_geometry_hints(view->window, nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(view->window, w.resizable);
  gtk_window_set_decorated(view->window, w.decorations);
  gtk_window_set_deletable(view->window, w.closable);
  gtk_window_set_keep_above(view->window, w.always_on_top);
  if (w.center) gtk_window_set_position(view->window, GTK_WIN_POS_CENTER);
  if (GdkPixbuf* icon = window_icon()) gtk_window_set_icon(view->window, icon);
  // The window now owns the web view, so View keeps plain pointers to both, and forget() clears
  // them when the window is destroyed.
  gtk_container_add(GTK_CONTAINER(view->window), GTK_WIDGET(view->web));

  if (with_bridge) {
    auto* ctx = new MessageContext{this, view};
    // The closure owns the context and deletes it when the handler is disconnected or the content
    // manager goes away.
    g_signal_connect_data(
        webkit_web_view_get_user_content_manager(view->web),
        (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(), G_CALLBACK(on_message), ctx,
        +[](gpointer p, GClosure*) { delete static_cast<MessageContext*>(p); }, GConnectFlags(0));
    g_signal_connect(view->web, "load-changed", G_CALLBACK(on_load_changed), this);
  }
  // The press that may start a window drag.
  g_signal_connect(view->web, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton* e, gpointer p) {
                     auto* v = static_cast<View*>(p);
                     // GTK's event is valid only during the handler, so a copy is kept and
                     // replaces the one before. FALSE lets the press travel on to the page.
                     v->last_press.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(e)));
                     return FALSE;
                   }),
                   view.get());
  g_signal_connect(view->window, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer p) {
                     auto* v = static_cast<View*>(p);
                     // Taken from the state the window system reports, so changes made by the user
                     // or the window manager are followed as well.
                     v->fullscreen = e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
                     v->minimized = e->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
                     return FALSE;
                   }),
                   view.get());
  // A page that closes itself takes the ordinary route of a closed window, which ends in "destroy"
  // and forget().
  g_signal_connect(view->web, "close",
                   G_CALLBACK(+[](WebKitWebView*, gpointer p) { gtk_window_close(static_cast<View*>(p)->window); }),
                   view.get());
  g_signal_connect(view->window, "destroy",
                   G_CALLBACK(+[](GtkWidget* win, gpointer self) { static_cast<GtkShell*>(self)->forget(win); }), this);
  // The functions belong to the GdkWindow, which exists only once the widget is realized, so this
  // has to be connected before the window is shown.
  g_signal_connect(view->window, "realize", G_CALLBACK(+[](GtkWidget* win, gpointer p) {
                     auto* v = static_cast<View*>(p);
                     if (v->maximizable && v->minimizable) return;
                     // With GDK_FUNC_ALL set, the other bits name what to take away. A window that
                     // may be minimized but not maximized gets ALL | MAXIMIZE, meaning everything
                     // except maximize.
                     int f = GDK_FUNC_ALL;
                     if (!v->maximizable) f |= GDK_FUNC_MAXIMIZE;
                     if (!v->minimizable) f |= GDK_FUNC_MINIMIZE;
                     gdk_window_set_functions(gtk_widget_get_window(win), GdkWMFunction(f));
                   }),
                   view.get());
  // Entered before the first load, because on_decide_policy looks the view up here and would
  // otherwise handle the main window as one without a bridge.
  views_[w.label] = view;
  if (w.visible) gtk_widget_show_all(GTK_WIDGET(view->window));
  if (!w.url.empty()) webkit_web_view_load_uri(view->web, w.url.c_str());
  return view;
}

// Runs from the "destroy" signal. Subscriptions and command handles are released while the label
// is still at hand, then the entry is erased and the search stops, as its iterator is no longer
// valid.
void GtkShell::forget(GtkWidget* window) {
  bool main_closed = false;
  for (auto it = views_.begin(); it != views_.end(); ++it) {
    if (GTK_WIDGET(it->second->window) != window) continue;
    events_.forget_window(it->first);
    main_closed = it->first == kMainWindowLabel;
    for (auto name : router_.names()) router_.find(name)->page_gone(it->first);
    it->second->web = nullptr;
    it->second->window = nullptr;
    views_.erase(it);
    break;
  }
  // The program is its main window: secondary windows (sign-in) close with it.
  if (main_closed) {
    // Destroying a window calls this function again and erases from views_, so the windows are
    // gathered first instead of being destroyed while the map is walked.
    std::vector<GtkWidget*> rest;
    for (const auto& [label, v] : views_) rest.push_back(GTK_WIDGET(v->window));
    for (GtkWidget* w : rest) gtk_widget_destroy(w);
  }
  // Closing the last window ends the program.
  if (views_.empty() && !quitting_) {
    // Keeps the loop from being quit twice. With main and one sign-in window, closing main
    // destroys the other; that inner call finds views_ empty and quits, and the outer call then
    // sees the flag.
    quitting_ = true;
    gtk_main_quit();
  }
}

// Returns an empty string on success, else the reason. A label must be a valid event name and not
// be taken, and the address must be http, https or under the application's origin. Even an
// application page opened this way has no bridge.
std::string GtkShell::create_window(const WindowOptions& o) {
  if (o.label.empty() || !EventComponent::valid_event_name(o.label)) return "invalid window label";
  if (views_.count(o.label)) return "a window labelled " + o.label + " already exists";
  const bool app_page = o.url.starts_with(config_.app_origin + "/");
  if (!app_page && !o.url.starts_with("https://") && !o.url.starts_with("http://"))
    return "a window may only show http, https or app addresses";
  WindowConfig w;
  w.label = o.label;
  w.title = o.title;
  w.width = o.width;
  w.height = o.height;
  w.center = o.center;
  w.resizable = o.resizable;
  w.minimizable = o.minimizable;
  w.maximizable = o.maximizable;
  w.always_on_top = o.always_on_top;
  w.url = o.url;
  add_window(w, false);
  return {};
}

// Returns false, with `error` filled in, only when no display can be opened; otherwise it blocks
// until forget() quits the main loop, then returns true.
bool GtkShell::run(std::string* error) {
  if (!gtk_init_check(nullptr, nullptr)) {
    *error = "cannot open a display";
    return false;
  }
  // A directory that cannot be created does not stop the start: the error code is there to keep
  // the calls from throwing.
  std::error_code ec;
  std::filesystem::create_directories(config_.data_dir, ec);
  std::filesystem::create_directories(config_.cache_dir, ec);
  GPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", config_.data_dir.c_str(), "base-cache-directory", config_.cache_dir.c_str(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));

  // A null-terminated array that borrows its strings from config_.languages for the length of the
  // call.
  std::vector<const char*> langs;
  for (const auto& l : config_.languages) langs.push_back(l.c_str());
  langs.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context_.get(), langs.data());

  // The scheme and its security flags have to be in place before add_window below, which starts
  // loading the first page at once.
  webkit_web_context_register_uri_scheme(context_.get(), config_.scheme.c_str(), on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Secure so the interface gets a secure context (crypto, storage); CORS so it may fetch
  // the backends, which allow exactly this origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, config_.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config_.scheme.c_str());

  g_signal_connect(context_.get(), "download-started", G_CALLBACK(on_download), nullptr);
  if (config_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  const WindowConfig& main = config_.main_window;
  // The only window with a bridge. forget() and the automation callback look for kMainWindowLabel,
  // so the configured label has to be that one for them to recognise it.
  add_window(main, true);
  gtk_window_present(find(main.label)->window);
  gtk_main();
  return true;
}

std::unique_ptr<Shell> create_shell(const AppConfig& config, const Router& router, EventComponent& events) {
  return std::make_unique<GtkShell>(config, router, events);
}

}  // namespace veko::shell::platform
