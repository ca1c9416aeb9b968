/*
 * Drives the built-in components the way a page would, without a window or web view. Harness::call
 * wraps a command in an Invocation, hands it to the component and returns the answer, while
 * everything sent to a window's callbacks is recorded in order in `delivered`. The tests then
 * compare answers and records. Channel is tested through the same sink, without a component.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "bridge/channel.h"
#include "builtin/builtin.h"

using namespace veko::shell;

namespace {

struct Delivery {
  std::string window;
  std::uint32_t id;
  json payload;
};

struct Harness {
  std::vector<Delivery> delivered;
  // The window name is copied into the sink, but the harness is captured by pointer, so it must
  // stay in place while a component or channel can still deliver.
  CallbackSink sink_for(std::string window) {
    return [this, window](std::uint32_t id, json p) { delivered.push_back({window, id, std::move(p)}); };
  }
  // The responder writes to a local by reference, so the component has to answer before invoke
  // returns. One that stays silent fails the expectation and yields "no answer", so the test can
  // go on without reading an empty optional.
  CommandResult call(Component& c, const std::string& window, const std::string& command, json args) {
    std::optional<CommandResult> out;
    c.invoke(Invocation{window, std::string(c.name()), command, std::move(args),
                        [&](CommandResult r) { out = std::move(r); }, sink_for(window)});
    EXPECT_TRUE(out.has_value());
    return out.value_or(CommandResult::failure("no answer"));
  }
};

TEST(Events, DeliverToSubscribersUntilTheyUnlisten) {
  EventComponent events;
  Harness h;
  // The answer's value is the subscription's number, needed later to unlisten. It is separate from
  // the handler, 7 here, which names the callback to deliver to.
  auto a = h.call(events, "main", "listen",
                  {{"event", "deep-link://new-url"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
  auto b = h.call(events, "main", "listen", {{"event", "menu-check-for-updates"}, {"handler", 8}});
  auto c = h.call(events, "other", "listen", {{"event", "deep-link://new-url"}, {"handler", 3}});
  ASSERT_TRUE(a.ok && b.ok && c.ok);

  // Two of the three subscriptions carry this name, and they are served in the order they were
  // made: handler 7 in "main", then handler 3 in "other".
  events.emit("deep-link://new-url", json::array({"veko://x"}));
  ASSERT_EQ(h.delivered.size(), 2u);
  EXPECT_EQ(h.delivered[0].id, 7u);
  EXPECT_EQ(h.delivered[0].payload,
            (json{{"event", "deep-link://new-url"}, {"id", a.value}, {"payload", json::array({"veko://x"})}}));
  EXPECT_EQ(h.delivered[1].window, "other");

  h.delivered.clear();
  // Both windows still listen to this event, so a single delivery proves that the label narrowed
  // it.
  EXPECT_TRUE(
      h.call(events, "main", "emit_to",
             {{"target", {{"kind", "AnyLabel"}, {"label", "other"}}}, {"event", "deep-link://new-url"}, {"payload", 1}})
          .ok);
  ASSERT_EQ(h.delivered.size(), 1u);
  EXPECT_EQ(h.delivered[0].window, "other");

  h.delivered.clear();
  // The two ways a subscription ends: by its own number, and with its window. Together they leave
  // this event without listeners, yet emitting it still succeeds.
  EXPECT_TRUE(h.call(events, "main", "unlisten", {{"event", "deep-link://new-url"}, {"eventId", a.value}}).ok);
  events.forget_window("other");
  EXPECT_TRUE(h.call(events, "main", "emit", {{"event", "deep-link://new-url"}, {"payload", nullptr}}).ok);
  EXPECT_TRUE(h.delivered.empty());
  // The other subscription of "main" must survive the unlisten above. No payload is given here,
  // and it reads as null.
  h.call(events, "main", "emit", {{"event", "menu-check-for-updates"}});
  ASSERT_EQ(h.delivered.size(), 1u);
  EXPECT_EQ(h.delivered[0].payload["payload"], nullptr);
}

TEST(Events, RefuseMalformedArguments) {
  EventComponent events;
  Harness h;
  // Each row breaks one rule of listen: an empty name, a space, quotes and brackets in the name, a
  // handler that is a string, a negative handler, and no event at all.
  const json bad[] = {
      {{"event", ""}, {"handler", 1}},
      {{"event", "a b"}, {"handler", 1}},
      {{"event", "x');alert(1);//"}, {"handler", 1}},
      {{"event", "ok"}, {"handler", "1"}},
      {{"event", "ok"}, {"handler", -1}},
      {{"handler", 1}},
  };
  for (const auto& args : bad) EXPECT_FALSE(h.call(events, "main", "listen", args).ok) << args.dump();
}

TEST(Resources, StaleHandleFailsWithItsNumber) {
  // Counts through a pointer to the test's own variable, so the count can be read even after the
  // table has let go of the resource.
  struct Counted : Resource {
    int* closed;
    explicit Counted(int* c) : closed(c) {}
    void close() override { ++*closed; }
  };
  ResourceTable table;
  int closed = 0;
  const auto rid = table.add(std::make_shared<Counted>(&closed));
  ResourcesComponent resources(table);
  Harness h;
  EXPECT_TRUE(h.call(resources, "main", "close", {{"rid", rid}}).ok);
  EXPECT_EQ(closed, 1);
  // The first close uses up the number. A second one must name it in the error and must not reach
  // the resource again, so the count stays at 1.
  auto again = h.call(resources, "main", "close", {{"rid", rid}});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.error, "resource id " + std::to_string(rid) + " is invalid");
  EXPECT_EQ(closed, 1);
  // A handle has to be a number; a string of digits is refused.
  EXPECT_FALSE(h.call(resources, "main", "close", {{"rid", "1"}}).ok);
}

TEST(App, AnswersIdentity) {
  AppComponent app({"Veko Terminal", "1.0.30", "com.veko.terminal", "d", "1.0.30"});
  Harness h;
  EXPECT_EQ(h.call(app, "main", "version", json::object()).value, "1.0.30");
  EXPECT_EQ(h.call(app, "main", "name", json::object()).value, "Veko Terminal");
  EXPECT_EQ(h.call(app, "main", "identifier", json::object()).value, "com.veko.terminal");
  EXPECT_EQ(h.call(app, "main", "app_hide", json::object()).error, "not supported on this platform");
}

TEST(Placeholders, UpdatesUnsupported) {
  UpdaterComponent updater;
  Harness h;
  EXPECT_EQ(h.call(updater, "main", "check", json::object()).error, "not supported on this platform");
}

TEST(Process, RestartFailureIsReported) {
  // The restart function returns only when it failed, with the reason, which the component puts
  // after its own prefix.
  ProcessComponent process([] { return std::string("exec refused"); });
  Harness h;
  EXPECT_EQ(h.call(process, "main", "restart", json::object()).error, "restart failed: exec refused");
}

// The closing message takes a number like the others: two sends get 0 and 1, and the end gets 2.
TEST(Channel, NumbersDeliveriesAndParsesReferences) {
  Harness h;
  Channel ch(h.sink_for("main"), 5);
  ch.send("a");
  ch.send(json{{"n", 2}});
  ch.end();
  ASSERT_EQ(h.delivered.size(), 3u);
  EXPECT_EQ(h.delivered[0].payload, (json{{"index", 0}, {"message", "a"}}));
  EXPECT_EQ(h.delivered[1].payload, (json{{"index", 1}, {"message", {{"n", 2}}}}));
  EXPECT_EQ(h.delivered[2].payload, (json{{"index", 2}, {"end", true}}));

  // A reference is either the prefix followed by digits or a bare number.
  EXPECT_EQ(channel_id("__CHANNEL__:42"), 42u);
  EXPECT_EQ(channel_id(json(9)), 9u);
  // The digits must be present, unsigned and run to the end, and a string needs the prefix.
  // 99999999999 is refused because it exceeds 4294967295, the largest 32-bit id.
  for (const json& bad : {json("__CHANNEL__:"), json("__CHANNEL__:4x"), json("__CHANNEL__:-1"), json("42"),
                          json("__CHANNEL__:99999999999"), json(-3), json(nullptr)})
    EXPECT_FALSE(channel_id(bad).has_value()) << bad.dump();
}

}  // namespace
