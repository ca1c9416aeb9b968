#include "navigation.h"

namespace veko::shell {

NavigationPolicy::NavigationPolicy(std::string app_origin, std::string home,
                                   const std::vector<std::string>& frame_domains)
    : app_origin_(std::move(app_origin)), home_(std::move(home)) {
  for (const auto& d : frame_domains) frame_hosts_.push_back(ScopePattern::parse("https://*." + d));
}

bool NavigationPolicy::is_app_address(std::string_view url) const {
  // A plain prefix test on purpose: "veko-app://localhost.evil/" and "…localhost:81/" differ
  // before the slash, and blob:/data: documents never start with the scheme.
  return url == app_origin_ ||
         (url.starts_with(app_origin_) && url.size() > app_origin_.size() && url[app_origin_.size()] == '/');
}

bool NavigationPolicy::frame_may_show(std::string_view url) const {
  if (url == "about:blank" || url == "about:srcdoc") return true;
  auto u = parse_url(url);
  if (!u || u->scheme != "https" || u->has_userinfo) return false;
  for (const auto& p : frame_hosts_)
    if (p.matches(*u)) return true;
  return false;
}

NavigationDecision NavigationPolicy::decide(const NavigationRequest& r) const {
  using enum NavigationVerdict;
  using enum NavigationRoute;
  const bool ours = is_app_address(r.url) || (!home_.empty() && r.url == home_);
  const bool outward = r.route == new_window || r.route == middle_click;

  if (ours && !outward) return {allow, {}};
  if (r.route == top_response || r.route == top_commit) return {refuse, "the main window shows only the application"};
  // Sub-frames keep the policy's frame-src; the top frame is held at its response.
  if ((r.route == in_frame || r.route == form) && frame_may_show(r.url)) return {allow, {}};
  if (r.route == form) return {refuse, "forms are not sent outside the application"};
  if (ours) return {refuse, "the application opens no second window"};
  // Only the user's own action may start another program, like a browser's pop-up rule.
  if (!r.user_gesture) return {refuse, "not started by the user"};
  std::string why;
  if (!opener_allows(r.url, &why)) return {refuse, why};
  return {open_outside, {}};
}

bool NavigationPolicy::accepts_sender(std::string_view origin, bool top_frame) const {
  return top_frame && origin == app_origin_;
}

}  // namespace veko::shell
