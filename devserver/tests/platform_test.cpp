/*
 * Covers the services around the main features: cross-origin rules, JSON answers, first-run state,
 * app configuration, analytics and fault injection. Apart from the header parser, which is called
 * directly, the tests talk HTTP to a fresh TestServer. Setup goes in through the /__dev routes and
 * its effect is then read on the ordinary ones. Fault rules are shared server state that matching
 * calls use up, so the order and number of requests matter in those tests.
 */
#include "faults.hpp"
#include "support.hpp"

namespace veko::dev::test {

TEST(Platform, CorsAllowsLoopbackOriginsAndTheAppScheme) {
  TestServer s;
  struct Case {
    const char *origin;
    bool allowed;
  };
  const Case cases[] = {
      {"http://localhost:5173", true},
      {"http://127.0.0.1:4173", true},
      {"http://localhost", true},
      {"http://[::1]:8080", true},
      {"veko-app://localhost", true},
      {"https://localhost:5173", false},
      {"http://localhost.evil.example", false},
      {"http://127.0.0.1.nip.io", false},
      {"null", false},
      {"veko-app://other", false},
  };
  for (const auto &c : cases) {
    auto pre = s.send("OPTIONS", "/chat/stream", std::nullopt, {},
                      {{"Origin", c.origin},
                       {"Access-Control-Request-Method", "POST"},
                       {"Access-Control-Request-Headers", "authorization,content-type,x-device-id,sentry-trace"}});
    EXPECT_EQ(pre.status, c.allowed ? 204 : 403) << c.origin;
    // A refused origin must get no allow header at all. Browsers go by that header, so this holds
    // for the plain GET below too, whatever its status.
    EXPECT_EQ(pre.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
    if (c.allowed) {
      auto headers = pre.header("Access-Control-Allow-Headers");
      for (const char *h : {"Authorization", "Content-Type", "X-Device-Id", "sentry-trace"})
        EXPECT_NE(headers.find(h), std::string::npos) << h;
    }
    auto get = s.send("GET", "/health", std::nullopt, {}, {{"Origin", c.origin}});
    EXPECT_EQ(get.header("Access-Control-Allow-Origin"), c.allowed ? c.origin : "") << c.origin;
  }
}

TEST(Platform, EveryAnswerIsJson) {
  TestServer s;
  auto t = s.signup("json@example.com")["accessToken"].get<std::string>();
  EXPECT_EQ(s.get("/health").body, json({{"ok", true}, {"service", "veko-devserver"}}));
  // A route that doesn't exist must still answer with a JSON message, not an empty or HTML error
  // page.
  auto missing = s.get("/no/such/route");
  EXPECT_EQ(missing.status, 404);
  EXPECT_TRUE(missing.body.contains("message")) << missing.raw;
  // Body-less POST with a JSON content type, as the client sends acknowledgements.
  auto ack = s.send("POST", "/onboarding/first-run/ack", std::nullopt, t);
  EXPECT_EQ(ack.status, 200);
  EXPECT_EQ(ack.body, json::object());
}

TEST(Platform, FirstRunIsTrueUntilAcknowledged) {
  TestServer s;
  // The guest comes second and still starts with true, which shows that the first user's
  // acknowledgement is kept per account and not for the whole server.
  for (auto session : {s.signup("first@example.com"), s.guest()}) {
    auto t = session["accessToken"].get<std::string>();
    EXPECT_EQ(s.get("/onboarding/first-run", t).body, json({{"firstRun", true}}));
    s.send("POST", "/onboarding/first-run/ack", std::nullopt, t);
    EXPECT_EQ(s.get("/onboarding/first-run", t).body, json({{"firstRun", false}}));
  }
  EXPECT_EQ(s.get("/onboarding/first-run").status, 401);
}

TEST(Platform, AppConfigFollowsTheConfigFile) {
  TestServer s;
  const std::string q = "/app/config?app=veko_terminal&platform=linux&version=1.0.30";
  // Before a config is stored the status is ok and the other members are present as nulls, not
  // left out.
  auto plain = s.get(q + "&locale=en");
  EXPECT_EQ(
      plain.body,
      json({{"versionStatus", "ok"}, {"latestVersion", nullptr}, {"forceUpdate", nullptr}, {"announcement", nullptr}}));

  json file = {
      {"latestVersion", "1.0.31"},
      {"minimumVersion", "1.0.30"},
      {"forceUpdate", {{"title", "Update"}, {"dismissible", false}}},
      {"announcement",
       {{"id", "a1"}, {"mode", "once_forever"}, {"title", "Hello"}, {"tiers", {"pro"}}, {"es", {{"title", "Hola"}}}}}};
  ASSERT_EQ(s.send("PUT", "/__dev/app-config", file, s.admin()).status, 200);

  struct Case {
    std::string version;
    const char *status;
    bool force;
  };
  // Versions are held against minimum 1.0.30 and latest 1.0.31. Being equal to the minimum is
  // enough, so 1.0.30 is merely offered the update, while 1.0.29 falls below it and gets the
  // forceUpdate object.
  for (const auto &c : {Case{"1.0.30", "update_available", false}, Case{"1.0.29", "update_required", true},
                        Case{"1.0.31", "ok", false}}) {
    auto r = s.get("/app/config?app=veko_terminal&platform=linux&version=" + c.version);
    EXPECT_EQ(r.body["versionStatus"], c.status) << c.version;
    EXPECT_EQ(r.body["forceUpdate"].is_object(), c.force) << c.version;
  }
  // The es block overrides the title for that locale, and the tiers list hides the announcement
  // from a guest.
  EXPECT_EQ(s.get(q + "&locale=es&tier=pro").body["announcement"]["title"], "Hola");
  EXPECT_EQ(s.get(q + "&locale=en&tier=pro").body["announcement"]["title"], "Hello");
  EXPECT_TRUE(s.get(q + "&locale=en&tier=guest").body["announcement"].is_null());

  // The same request that showed the announcement a moment ago has to return null once it is
  // dismissed.
  auto dismissed = s.send("POST", "/app/announcement/a1/dismiss");
  EXPECT_EQ(dismissed.status, 200);
  EXPECT_TRUE(s.get(q + "&locale=en&tier=pro").body["announcement"].is_null());
}

TEST(Platform, AnalyticsAreStoredForInspection) {
  TestServer s;
  auto session = s.signup("stats@example.com");
  auto t = session["accessToken"].get<std::string>();
  auto batch = s.post("/analytics/event",
                      {{"events",
                        {{{"event", "app_open"}, {"timestamp", "2026-01-01T00:00:00.000Z"}},
                         {{"event", "auth_succeeded"}, {"metadata", {{"method", "email"}}}}}}},
                      t);
  EXPECT_EQ(batch.body, json({{"accepted", 2}}));
  // A single event may be sent without the events array, and without a token. It is then stored
  // with a null userId.
  EXPECT_EQ(s.post("/analytics/event", {{"event", "ai_content_reported"}, {"metadata", {{"messageId", "m1"}}}}).status,
            200);
  // An event with no name is refused, and the count of three below shows that it was not stored.
  EXPECT_EQ(s.post("/analytics/event", {{"events", {{{"metadata", {}}}}}}).status, 400);
  EXPECT_EQ(s.post("/analytics/firebase-instance-id", {{"appInstanceId", "x"}, {"platform", "linux"}}).status, 401);
  EXPECT_EQ(s.post("/analytics/firebase-instance-id", {{"appInstanceId", "x"}, {"platform", "linux"}}, t).status, 200);

  auto seen = s.get("/__dev/analytics", s.admin()).body;
  ASSERT_EQ(seen["events"].size(), 3u);
  // The newest event comes first. The batch was sent earlier, so its two events follow in reverse
  // order, with app_open last.
  EXPECT_EQ(seen["events"][0]["event"], "ai_content_reported");
  EXPECT_TRUE(seen["events"][0]["userId"].is_null());
  EXPECT_EQ(seen["events"][1]["metadata"]["method"], "email");
  EXPECT_EQ(seen["events"][2]["userId"], session["user"]["id"]);
  EXPECT_EQ(seen["instances"][0]["appInstanceId"], "x");
}

TEST(Faults, RulesAnswerStatusesForTheNextCalls) {
  TestServer s;
  auto t = s.signup("fault@example.com")["accessToken"].get<std::string>();
  auto add = s.post("/__dev/faults", {{"path", "/auth/me"}, {"times", 2}, {"status", 503}});
  EXPECT_EQ(add.status, 201);
  // Two calls use up the rule, and the third gets the real answer.
  for (int i = 0; i < 2; ++i) {
    auto r = s.get("/auth/me", t);
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.header("Retry-After"), "1");
    EXPECT_TRUE(r.body.contains("message"));
  }
  EXPECT_EQ(s.get("/auth/me", t).status, 200);

  // A 401 fault hits even a valid token, so the client's renewal path can be driven.
  s.post("/__dev/faults", {{"path", "/conversations*"}, {"method", "get"}, {"status", 401}});
  // Without a times member the rule fires once, so the identical second call succeeds. The method
  // was given in lower case and still matches GET.
  EXPECT_EQ(s.get("/conversations?page=1&limit=30", t).status, 401);
  EXPECT_EQ(s.get("/conversations?page=1&limit=30", t).status, 200);

  // A rule has to cause a fault: a success status is refused, and so is a rule with no effect.
  EXPECT_EQ(s.post("/__dev/faults", {{"path", "/x"}, {"status", 200}}).status, 400);
  EXPECT_EQ(s.post("/__dev/faults", {{"path", "/x"}}).status, 400);
  s.post("/__dev/faults", {{"path", "/health"}, {"times", 5}, {"status", 500}});
  // Five uses were still pending, so the 200 that follows proves that the delete dropped them.
  EXPECT_EQ(s.del("/__dev/faults").status, 200);
  EXPECT_EQ(s.get("/health").status, 200);
}

TEST(Faults, HeaderBreaksAStreamAfterKEvents) {
  TestServer s;
  auto t = s.signup("break@example.com")["accessToken"].get<std::string>();
  httplib::Client cli("127.0.0.1", s.port());
  std::string received;
  httplib::Request req;
  req.method = "POST";
  req.path = "/chat/stream";
  req.headers = {{"Authorization", "Bearer " + t}, {"X-Veko-Fault", "break=3"}, {"Content-Type", "application/json"}};
  req.body = json{{"messages", {{{"role", "user"}, {"content", "How is AAPL?"}}}}}.dump();
  // Keeps the bytes as they arrive, because a broken connection yields no usable response to read
  // them from. Returning true asks for more.
  req.content_receiver = [&](const char *data, size_t n, uint64_t, uint64_t) {
    received.append(data, n);
    return true;
  };
  cli.send(req);  // the connection drops: the result is an error, what matters is what arrived
  auto events = sse_events(received);
  ASSERT_EQ(events.size(), 3u);
  // The stream must end without its closing done event, which is how a client can tell a cut from
  // a normal end.
  for (const auto &e : events) EXPECT_FALSE(e.is_object() && e.contains("done"));

  struct Case {
    const char *header;
    int status;
  };
  // A plan that can't be used answers 400 instead of being ignored, so a mistyped header doesn't
  // pass for a healthy call.
  for (const auto &c : {Case{"status=502", 502}, Case{"status=429; message=slow down", 429}, Case{"status=700", 400},
                        Case{"bogus", 400}}) {
    auto r = s.send("GET", "/health", std::nullopt, {}, {{"X-Veko-Fault", c.header}});
    EXPECT_EQ(r.status, c.status) << c.header;
  }
  EXPECT_EQ(
      s.send("GET", "/health", std::nullopt, {}, {{"X-Veko-Fault", "status=429; message=slow down"}}).body["message"],
      "slow down");
}

TEST(Faults, ParsesHeaderPlans) {
  // Commas and semicolons both separate the parts, with or without spaces around them.
  auto p = Faults::parse_header("status=503, break=2; delay=10");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->status, 503);
  EXPECT_EQ(p->break_after, 2);
  EXPECT_EQ(p->delay_ms, 10);
  // One bad part voids the whole plan. Numbers must be used to their last character, so 503x
  // fails, and a value too large to hold is refused, not wrapped.
  for (const char *bad :
       {"status=abc", "delay=-1", "status=200", "what=1", "status", "status=503x", "delay=99999999999999999999"})
    EXPECT_FALSE(Faults::parse_header(bad)) << bad;
}

TEST(Faults, CanBeTurnedOff) {
  Options o;
  o.faults_enabled = false;
  TestServer s(o);
  EXPECT_EQ(s.send("GET", "/health", std::nullopt, {}, {{"X-Veko-Fault", "status=503"}}).status, 200);
  // With faults off the rule route answers 404 as if it did not exist, while the header above is
  // simply ignored.
  EXPECT_EQ(s.post("/__dev/faults", {{"path", "/health"}, {"status", 503}}).status, 404);
}

}  // namespace veko::dev::test
