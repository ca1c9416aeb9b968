// Where the main window may go, and who may talk to the shell. Every route a navigation can
// take (links, scripts, forms, refreshes, history, drops, menus, middle clicks, new windows)
// asks `decide`; the platform layer only reports what the web engine tells it and obeys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scope.h"

namespace veko::shell {

enum class NavigationRoute {
  in_frame,      // a frame is about to load an address; the engine does not say which frame
  form,          // a form submission (never handed to the browser: it would lose its body)
  new_window,    // target "_blank", window.open, "Open Link in New Window"
  middle_click,  // a link followed with the middle button
  top_response,  // the top frame is about to show a response
  top_commit,    // the top frame has committed a document (backstop for loads without a response)
};

enum class NavigationVerdict { allow, open_outside, refuse };

struct NavigationRequest {
  std::string_view url;
  NavigationRoute route = NavigationRoute::in_frame;
  bool user_gesture = false;
};

struct NavigationDecision {
  NavigationVerdict verdict;
  std::string reason;  // for the debug line of a refusal
};

class NavigationPolicy {
 public:
  // `app_origin` is "scheme://host" of the interface; `home` the address the shell loads itself;
  // `frame_domains` the hosts whose https subdomains sub-frames may show (the policy's frame-src).
  // Throws std::invalid_argument for a malformed domain.
  NavigationPolicy(std::string app_origin, std::string home, const std::vector<std::string>& frame_domains);

  NavigationDecision decide(const NavigationRequest& request) const;

  // A bridge message counts only from the top document of the application's origin, as
  // reported by the shell's own script in that document.
  bool accepts_sender(std::string_view origin, bool top_frame) const;

  bool is_app_address(std::string_view url) const;

 private:
  bool frame_may_show(std::string_view url) const;

  std::string app_origin_;
  std::string home_;
  std::vector<ScopePattern> frame_hosts_;
};

}  // namespace veko::shell
