// GTK 3 + WebKitGTK 4.1 windows, web views, the app scheme and the bridge's message channel.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "navigation.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/shell.h"

namespace veko::shell::platform {

// Ties one window to its web view and per-window state. The struct has no destructor that frees
// the two raw pointers, so holding a shared_ptr<View> keeps this record alive but not the widgets:
// code that runs after a window is destroyed must not use them.
struct View {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* web = nullptr;
  bool has_bridge = false;
  bool fullscreen = false, minimized = false, always_on_top = false;
  bool maximizable = true, minimizable = true;
  GPtr<GdkEvent, &gdk_event_free> last_press;  // for window dragging
};

struct WindowOptions {
  std::string label, url, title;
  int width = 800, height = 600;
  bool center = false, resizable = true, minimizable = true, maximizable = true, always_on_top = false;
};

// Members are destroyed in reverse order of declaration, so views_ goes before context_. The
// config, router and event component are held by reference and must outlive the shell.
class GtkShell final : public Shell {
 public:
  GtkShell(const AppConfig& config, const Router& router, EventComponent& events);
  ~GtkShell() override;

  std::unique_ptr<Component> window_component() override;
  std::unique_ptr<Component> webview_component() override;
  bool run(std::string* error) override;

  std::shared_ptr<View> find(const std::string& label) const;
  // Returns the live map, not a copy. A loop that closes or creates windows while walking it can
  // be left with an iterator to an erased entry.
  const std::map<std::string, std::shared_ptr<View>>& views() const { return views_; }
  // Secondary windows: no bridge, no grants.
  std::string create_window(const WindowOptions& o);
  const AppConfig& config() const { return config_; }

 private:
  WebKitWebView* new_web_view(bool with_bridge);
  std::shared_ptr<View> view_of(WebKitWebView* web) const;
  // Carries out the navigation policy's verdict on one decision of the web engine.
  void apply(const View& view, const NavigationRequest& request, WebKitPolicyDecision* decision);
  std::shared_ptr<View> add_window(const WindowConfig& w, bool with_bridge);
  void forget(GtkWidget* window);
  void open_externally(const std::string& label, const std::string& uri);
  CallbackSink sink_for(const std::shared_ptr<View>& view);

  // The toolkit's callbacks are plain C functions, so these are static and receive their object
  // through the last pointer. What is passed when connecting must match what the handler casts
  // back to: on_message takes a view, where others take self.
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer view);
  // WebKit reads TRUE as "the decision is handled here" and FALSE as "apply the default".
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
  static void on_download(WebKitWebContext*, WebKitDownload*, gpointer);

  const AppConfig& config_;
  const Router& router_;
  EventComponent& events_;
  GPtr<WebKitWebContext> context_;
  NavigationPolicy policy_;
  std::map<std::string, std::shared_ptr<View>> views_;
  bool quitting_ = false;
};

}  // namespace veko::shell::platform
