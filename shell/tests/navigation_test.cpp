#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation.h"

using namespace veko::shell;

namespace {

using enum NavigationRoute;
using enum NavigationVerdict;

const NavigationPolicy kPolicy("veko-app://localhost", "veko-app://localhost/index.html", {"tradingview.com"});

struct Case {
  const char* url;
  NavigationRoute route;
  bool gesture;
  NavigationVerdict verdict;
};

// Every route of the main window through the one decision.
TEST(NavigationPolicy, KeepsTheTopFrameOnTheApplication) {
  const std::vector<Case> cases = {
      // The application's own pages, however they are reached.
      {"veko-app://localhost/index.html", in_frame, false, allow},
      {"veko-app://localhost/settings/profile", top_response, false, allow},
      {"veko-app://localhost", top_commit, false, allow},
      // Look-alikes of the application's origin.
      {"veko-app://localhost.evil.example/", top_commit, false, refuse},
      {"veko-app://localhost:8080/index.html", top_commit, false, refuse},
      {"blob:veko-app://localhost/5f1c", top_commit, false, refuse},
      {"VEKO-APP://localhost/index.html", top_response, false, refuse},
      // Script navigation, meta refresh, history: no user action, nothing opens.
      {"http://127.0.0.1:3001/page", in_frame, false, refuse},
      {"https://news.example/story", in_frame, false, refuse},
      // A link the user followed goes to the browser; addresses outside the opener's scope do not.
      {"https://news.example/story", in_frame, true, open_outside},
      {"tel:+34911234567", in_frame, true, open_outside},
      {"file:///etc/passwd", in_frame, true, refuse},
      {"javascript:alert(1)", in_frame, true, refuse},
      {"data:text/html,<p>x</p>", in_frame, true, refuse},
      {"veko-app://localhost.evil.example/", in_frame, true, refuse},
      // Forms never leave, not even through the browser (it would drop the body).
      {"http://127.0.0.1:3001/login", form, true, refuse},
      {"https://news.example/search", form, false, refuse},
      {"veko-app://localhost/search", form, true, allow},
      // New windows and middle clicks: the browser for the user's own clicks, never a second app window.
      {"https://news.example/story", new_window, true, open_outside},
      {"https://news.example/story", new_window, false, refuse},
      {"mailto:desk@veko.example", middle_click, true, open_outside},
      {"veko-app://localhost/settings", new_window, true, refuse},
      {"veko-app://localhost/settings", middle_click, true, refuse},
      // Sub-frames keep the frame-src rule; the top frame is still held at its response.
      {"about:blank", in_frame, false, allow},
      {"about:srcdoc", in_frame, false, allow},
      {"https://s.tradingview.com/widgetembed/", in_frame, false, allow},
      {"https://s.tradingview.com/widgetembed/", top_response, false, refuse},
      {"about:blank", top_commit, false, refuse},
      {"https://tradingview.com/", in_frame, false, refuse},
      {"http://s.tradingview.com/", in_frame, false, refuse},
      {"https://user@s.tradingview.com/", in_frame, false, refuse},
  };
  for (const auto& c : cases) {
    const auto d = kPolicy.decide({c.url, c.route, c.gesture});
    EXPECT_EQ(d.verdict, c.verdict) << c.url << " route " << static_cast<int>(c.route) << " gesture " << c.gesture;
    EXPECT_EQ(d.reason.empty(), c.verdict != refuse) << c.url;
  }
}

TEST(NavigationPolicy, TheShellsOwnStartPageIsAllowed) {
  const NavigationPolicy blank("veko-app://localhost", "about:blank", {});
  EXPECT_EQ(blank.decide({"about:blank", top_commit, false}).verdict, allow);
  EXPECT_EQ(kPolicy.decide({"about:blank", top_commit, false}).verdict, refuse);
}

TEST(NavigationPolicy, AcceptsBridgeMessagesOnlyFromTheApplicationsTopDocument) {
  const struct {
    const char* origin;
    bool top;
    bool accepted;
  } cases[] = {
      {"veko-app://localhost", true, true},
      {"veko-app://localhost", false, false},  // a framed copy of the application
      {"null", true, false},                   // sandboxed, opaque origin
      {"", true, false},
      {"http://127.0.0.1:3001", true, false},
      {"https://s.tradingview.com", true, false},
      {"veko-app://localhost:80", true, false},
      {"veko-app://localhost.evil.example", true, false},
      {"veko-app://localhost/", true, false},
      {"VEKO-APP://LOCALHOST", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kPolicy.accepts_sender(c.origin, c.top), c.accepted) << c.origin << " " << c.top;
}

}  // namespace
