#include "deeplink.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "builtin/builtin.h"

namespace veko::shell {
namespace {

using test_support::call;

TEST(DeepLinkAddress, OnlyPrintableVekoAddressesPass) {
  const std::string longest = "veko://attribution?token=" + std::string(kMaxLinkLength - 25, 'a');
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {"veko://attribution?token=abc", true},
      {"veko://attribution/?token=abc", true},
      {"VEKO://brokerage/callback", true},
      {"veko://brokerage/callback?x=1#done", true},
      {"veko:attribution", true},
      {"veko://settings/about/", true},
      {"veko://attribution?token=a/../b//c:d@e", true},
      {longest, true},
      {longest + "a", false},
      {"veko:", false},
      {"https://attribution?token=abc", false},
      {"vekoo://attribution", false},
      {"javascript:alert(1)//veko:", false},
      {"veko://attribution?token=a b", false},
      {"veko://attribution?token=a\nb", false},
      {std::string("veko://a\0b", 10), false},
      {"veko://attribution?token=espa\xc3\xb1"
       "a",
       false},
      {"", false},
      // Forms parsers read as another address.
      {"veko://user:pw@attribution?token=abc", false},
      {"veko://@attribution?token=abc", false},
      {"veko://attribution:8080?token=abc", false},
      {"veko://brokerage:/callback", false},
      {"veko://x/../attribution?token=abc", false},
      {"veko:/./attribution", false},
      {"veko:/.//attribution?token=abc", false},
      {"veko:/%2E//attribution?token=abc", false},
      {"veko://./attribution", false},
      {"veko://attribution/.?token=abc", false},
      {"veko://attribution/%2e?token=abc", false},
      {"veko://attribution/.%2E#x", false},
      {"veko://brokerage/x/%2e%2e/callback", false},
      {"veko://brokerage//callback", false},
      {"veko:///brokerage/callback", false},
      {"veko://", false},
  };
  for (const auto& c : cases) EXPECT_EQ(acceptable_link(c.text), c.accepted) << c.text;

  EXPECT_EQ(links_from_arguments({"--automation", "veko://a", "/tmp/file", "https://x", "veko://b"}),
            (std::vector<std::string>{"veko://a", "veko://b"}));
}

struct Page {
  bool listening = false;
  std::vector<json> events;
  DeepLinkComponent make(std::vector<std::string> launch) {
    return DeepLinkComponent(
        std::move(launch), [this](const json& links) { events.push_back(links); }, [this] { return listening; });
  }
  void listen(DeepLinkComponent& c) {
    listening = true;
    c.listener_added();
  }
};

TEST(DeepLinkDelivery, LaunchLinkWaitsForTheListenerAndIsThenGoneFromGetCurrent) {
  Page page;
  auto links = page.make({"veko://attribution?token=t1", "not-a-link"});
  EXPECT_TRUE(page.events.empty()) << "nobody listens yet";
  page.listen(links);
  ASSERT_EQ(page.events.size(), 1u);
  EXPECT_EQ(page.events[0], json({"veko://attribution?token=t1"}));
  auto current = call(links, "get_current");
  EXPECT_TRUE(current.ok);
  EXPECT_EQ(current.value, nullptr) << "the launch link was handed over already";
}

TEST(DeepLinkDelivery, GetCurrentAnswersTheLaunchLinkOnceAndTakesItFromTheQueue) {
  Page page;
  auto links = page.make({"veko://brokerage/callback"});
  EXPECT_EQ(call(links, "get_current").value, json({"veko://brokerage/callback"}));
  EXPECT_EQ(call(links, "get_current").value, nullptr);
  page.listen(links);
  EXPECT_TRUE(page.events.empty()) << "read through get_current, so not delivered again";

  Page cold;
  auto none = cold.make({});
  EXPECT_EQ(call(none, "get_current").value, nullptr);
  EXPECT_FALSE(call(none, "set_current").ok);
}

TEST(DeepLinkDelivery, LaterLinksQueueInOrderUntilListenedThenGoStraightThrough) {
  Page page;
  auto links = page.make({});
  links.receive({"veko://attribution?token=a", "https://evil.example/", "veko://brokerage/callback"});
  links.receive({"veko://attribution?token=b"});
  EXPECT_TRUE(page.events.empty());
  page.listen(links);
  ASSERT_EQ(page.events.size(), 1u);
  EXPECT_EQ(page.events[0],
            json({"veko://attribution?token=a", "veko://brokerage/callback", "veko://attribution?token=b"}));
  links.receive({"veko://attribution?token=c"});
  ASSERT_EQ(page.events.size(), 2u);
  EXPECT_EQ(page.events[1], json({"veko://attribution?token=c"}));
  links.receive({"file:///etc/passwd"});
  EXPECT_EQ(page.events.size(), 2u) << "nothing acceptable, nothing emitted";
  EXPECT_EQ(call(links, "get_current").value, nullptr) << "later links are never the current link";
}

TEST(DeepLinkDelivery, AnUnreadQueueKeepsOnlyTheNewestLinks) {
  Page page;
  auto links = page.make({});
  for (std::size_t i = 0; i < kMaxPendingLinks + 5; ++i)
    links.receive({"veko://attribution?token=" + std::to_string(i)});
  page.listen(links);
  ASSERT_EQ(page.events.size(), 1u);
  ASSERT_EQ(page.events[0].size(), kMaxPendingLinks);
  EXPECT_EQ(page.events[0].front(), "veko://attribution?token=5");
  EXPECT_EQ(page.events[0].back(), "veko://attribution?token=" + std::to_string(kMaxPendingLinks + 4));
}

// A flood of later launches: one delivery holding the newest links, and one raise of the window.
TEST(DeepLinkDelivery, ABurstOfHandOversIsDeliveredOnceAndRaisesTheWindowOnce) {
  Page page;
  auto links = page.make({});
  page.listen(links);
  int raised = 0;
  std::vector<std::function<void()>> turns;
  HandOverBurst burst(
      links, [&] { ++raised; }, [&](std::function<void()> turn) { turns.push_back(std::move(turn)); });

  constexpr std::size_t kCalls = 1000;
  for (std::size_t i = 0; i < kCalls; ++i)
    burst.receive({"veko://attribution?token=" + std::to_string(i), "https://x"});
  EXPECT_TRUE(page.events.empty()) << "nothing before the burst's turn";
  ASSERT_EQ(turns.size(), 1u);
  std::exchange(turns, {})[0]();

  EXPECT_EQ(raised, 1);
  ASSERT_EQ(page.events.size(), 1u);
  json newest = json::array();
  for (std::size_t i = kCalls - kMaxPendingLinks; i < kCalls; ++i)
    newest.push_back("veko://attribution?token=" + std::to_string(i));
  EXPECT_EQ(page.events[0], newest);

  // The next burst is a burst of its own; a plain launch (no links) still brings the window forward.
  burst.receive({});
  burst.receive({"veko://brokerage/callback"});
  ASSERT_EQ(turns.size(), 1u);
  turns[0]();
  EXPECT_EQ(raised, 2);
  ASSERT_EQ(page.events.size(), 2u);
  EXPECT_EQ(page.events[1], json({"veko://brokerage/callback"}));
}

// Wired as the shell wires it: the page's subscription through the event component releases the
// queue, and the delivery comes after the answer to the subscription.
TEST(DeepLinkDelivery, SubscribingThroughTheEventComponentReleasesTheLaunchLink) {
  EventComponent events;
  DeepLinkComponent links(
      {"veko://attribution?token=cold"}, [&](const json& l) { events.emit(std::string(kNewLinkEvent), l); },
      [&] { return events.has_listener(std::string(kNewLinkEvent)); });
  events.set_listen_observer([&](const std::string& event) {
    if (event == kNewLinkEvent) links.listener_added();
  });

  std::vector<std::string> order;
  std::vector<json> delivered;
  auto subscribe = [&](const std::string& event) {
    events.invoke(Invocation{"main",
                             "event",
                             "listen",
                             {{"event", event}, {"handler", 7}},
                             [&](CommandResult r) { order.push_back(r.ok ? "answer" : "refused"); },
                             [&](std::uint32_t, json p) {
                               order.push_back("delivery");
                               delivered.push_back(std::move(p));
                             }});
  };
  subscribe("menu-check-for-updates");
  EXPECT_TRUE(delivered.empty()) << "another event's subscription releases nothing";
  subscribe(std::string(kNewLinkEvent));
  EXPECT_EQ(order, (std::vector<std::string>{"answer", "answer", "delivery"}));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0]["event"], kNewLinkEvent);
  EXPECT_EQ(delivered[0]["payload"], json({"veko://attribution?token=cold"}));

  links.receive({"veko://brokerage/callback"});
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1]["payload"], json({"veko://brokerage/callback"}));

  events.forget_window("main");
  links.receive({"veko://attribution?token=after-reload"});
  EXPECT_EQ(delivered.size(), 2u) << "a page that went away receives nothing; the link waits";
}

}  // namespace
}  // namespace veko::shell
