/*
 * Exercises accounts and sessions end to end: registration, login, token rotation, logout, guest
 * upgrade, deletion and social sign-in. Most tests start a server of their own, obtain a session
 * from it, spend or revoke its tokens, then probe /auth/me and /auth/refresh to see which still
 * work. The order of calls matters, because refreshing, logging out and upgrading each invalidate
 * tokens issued earlier. Social sign-in runs through a callback that stores the outcome under a
 * session id and a poll that collects it. LoginLimiter is also driven directly, without a server.
 */
#include "auth.hpp"
#include "support.hpp"

namespace veko::dev::test {

TEST(Auth, RegisterLoginAndMe) {
  TestServer s;
  auto session = s.signup("ana@example.com");
  EXPECT_EQ(session["user"]["email"], "ana@example.com");
  EXPECT_EQ(session["user"]["role"], "USER");
  // An account registered without a name has no name key at all, rather than a null or empty one.
  EXPECT_FALSE(session["user"].contains("name"));
  EXPECT_NE(session["accessToken"], session["refreshToken"]);

  // Email comparison ignores case and surrounding spaces.
  auto dup = s.post("/auth/register", {{"email", "  ANA@example.com "}, {"password", "another password"}});
  EXPECT_EQ(dup.status, 409);
  EXPECT_EQ(dup.body["message"], "Email already registered");

  // A wrong password and an unknown email must give the same status and message, or the login
  // answer would tell which addresses are registered.
  auto wrong = s.post("/auth/login", {{"email", "ana@example.com"}, {"password", "wrong password"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body["message"], "Invalid email or password");
  auto unknown = s.post("/auth/login", {{"email", "nobody@example.com"}, {"password", "wrong password"}});
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(unknown.body["message"], wrong.body["message"]);

  // The mixed-case address finds the account stored at sign-up, so login normalises the email as
  // registration does.
  auto login = s.post("/auth/login", {{"email", "Ana@Example.com"}, {"password", "correct horse"}});
  ASSERT_EQ(login.status, 200) << login.raw;
  EXPECT_EQ(login.body["user"]["id"], session["user"]["id"]);

  auto me = s.get("/auth/me", login.body["accessToken"]);
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.body["id"], session["user"]["id"]);
  for (std::string token : {"", "vat_not-a-token"}) EXPECT_EQ(s.get("/auth/me", token).status, 401) << token;
}

TEST(Auth, RegistrationIsValidated) {
  TestServer s;
  struct Case {
    json body;
    const char *message;
  };
  // Each body breaks one rule, so the expected message identifies the check that fired. An absent
  // password and a short one are told apart.
  const Case cases[] = {
      {{{"password", "long enough"}}, "Email is required"},
      {{{"email", "not-an-email"}, {"password", "long enough"}}, "Please enter a valid email address"},
      {{{"email", "a@example.com"}, {"password", "short"}}, "Password must be at least 8 characters"},
      {{{"email", "a@example.com"}}, "Password is required"},
  };
  for (const auto &c : cases) {
    auto r = s.post("/auth/register", c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    EXPECT_EQ(r.body["message"], c.message) << c.body;
  }
  // The name is trimmed before it is stored: "  Bea  " comes back as "Bea".
  auto named = s.post("/auth/register", {{"email", "b@example.com"}, {"password", "long enough"}, {"name", "  Bea  "}});
  EXPECT_EQ(named.body["user"]["name"], "Bea");
}

// Refresh tokens are single use. Each refresh issues a new pair, and tokens descending from one
// sign-in form a family that is revoked together.
TEST(Auth, RefreshRotatesAndReuseRevokesTheFamily) {
  TestServer s;
  auto first = s.signup("rot@example.com");
  auto second = s.post("/auth/refresh", {{"refreshToken", first["refreshToken"]}});
  ASSERT_EQ(second.status, 200) << second.raw;
  EXPECT_NE(second.body["refreshToken"], first["refreshToken"]);
  EXPECT_NE(second.body["accessToken"], first["accessToken"]);
  // This has to run before the spent token is replayed below, because the replay also ends this
  // access token.
  EXPECT_EQ(s.get("/auth/me", second.body["accessToken"]).status, 200);

  // The spent token comes back: the whole session ends, including the tokens just issued.
  EXPECT_EQ(s.post("/auth/refresh", {{"refreshToken", first["refreshToken"]}}).status, 401);
  // This token was never used, yet it is refused, since the replay revoked the family and not just
  // the token that was replayed.
  EXPECT_EQ(s.post("/auth/refresh", {{"refreshToken", second.body["refreshToken"]}}).status, 401);
  EXPECT_EQ(s.get("/auth/me", second.body["accessToken"]).status, 401);

  // Another sign-in of the same account is a different family and survives.
  auto other = s.post("/auth/login", {{"email", "rot@example.com"}, {"password", "correct horse"}});
  EXPECT_EQ(s.post("/auth/refresh", {{"refreshToken", other.body["refreshToken"]}}).status, 200);
  EXPECT_EQ(s.post("/auth/refresh", {{"refreshToken", "vrt_unknown"}}).status, 401);
}

TEST(Auth, LogoutEndsTheSession) {
  TestServer s;
  auto session = s.signup("out@example.com");
  // Logout gets the refresh token in the body and the access token as the bearer. Both must be
  // dead afterwards.
  auto r = s.post("/auth/logout", {{"refreshToken", session["refreshToken"]}}, session["accessToken"]);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.is_object());
  EXPECT_EQ(s.post("/auth/refresh", {{"refreshToken", session["refreshToken"]}}).status, 401);
  EXPECT_EQ(s.get("/auth/me", session["accessToken"]).status, 401);
}

TEST(Auth, ExpiredAccessTokenIsRenewedWithTheRefreshToken) {
  Options o;
  // With a lifetime of zero the test sees expiry at once and needs no sleep.
  o.access_ttl = 0;  // every access token is born expired
  TestServer s(o);
  auto session = s.signup("ttl@example.com");
  auto me = s.get("/auth/me", session["accessToken"]);
  EXPECT_EQ(me.status, 401);
  // The token_expired code is what a client can act on: it says that a refresh may still work, as
  // the next call shows.
  EXPECT_EQ(me.body["error"], "token_expired");
  EXPECT_EQ(s.post("/auth/refresh", {{"refreshToken", session["refreshToken"]}}).status, 200);
}

TEST(Auth, RepeatedFailuresAreThrottledPerEmail) {
  TestServer s;
  s.signup("slow@example.com");
  s.signup("fine@example.com");
  // Five wrong passwords are each answered with the ordinary 401. The limit takes effect on the
  // attempt after them.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(s.post("/auth/login", {{"email", "slow@example.com"}, {"password", "bad password"}}).status, 401);
  // The correct password is used on purpose: a blocked email gets 429 whatever the password is, so
  // a right guess during the block reveals nothing.
  auto blocked = s.post("/auth/login", {{"email", "slow@example.com"}, {"password", "correct horse"}});
  EXPECT_EQ(blocked.status, 429);
  EXPECT_EQ(blocked.body["message"], "Too many attempts. Please try again later.");
  // The same client can still sign in as someone else, because five failures on one email do not
  // reach the limit for the address.
  EXPECT_EQ(s.post("/auth/login", {{"email", "fine@example.com"}, {"password", "correct horse"}}).status, 200);
}

TEST(Auth, LimiterCountsAddressesAndForgetsOldFailures) {
  // The limits here are 3 failures for an email and 4 for an address. Four different emails fail
  // once each, so no email gets to 3, but the address they share gets to 4. An email never seen
  // before is then blocked from that address and free from another.
  LoginLimiter limiter(3, 4, 1000);
  for (int i = 0; i < 4; ++i) limiter.failure("user" + std::to_string(i) + "@x", "10.0.0.1");
  EXPECT_TRUE(limiter.blocked("fresh@x", "10.0.0.1"));  // address limit
  EXPECT_FALSE(limiter.blocked("fresh@x", "10.0.0.2"));
  LoginLimiter instant(1, 10, 0);  // zero-length window: nothing is remembered
  // One failure would already reach the email limit of 1, so the account stays open only because
  // the window has no length.
  instant.failure("a@x", "h");
  EXPECT_FALSE(instant.blocked("a@x", "h"));
}

// Upgrading turns the guest's own user row into a registered one. The id stays the same, and so
// the conversations tied to it stay reachable.
TEST(Auth, GuestUpgradeKeepsTheUserAndData) {
  TestServer s;
  auto guest = s.guest();
  EXPECT_EQ(guest["user"]["role"], "GUEST");
  // Created before the upgrade, so that there is guest data whose survival can be checked.
  auto conv = s.post("/conversations", json::object(), guest["accessToken"]);
  ASSERT_EQ(conv.status, 201);

  auto up = s.post("/auth/upgrade-guest", {{"email", "kept@example.com"}, {"password", "long enough"}, {"name", "Kim"}},
                   guest["accessToken"]);
  ASSERT_EQ(up.status, 200) << up.raw;
  EXPECT_EQ(up.body["user"]["id"], guest["user"]["id"]);
  EXPECT_EQ(up.body["user"]["role"], "USER");
  // The upgrade issues a new session and the guest's token stops working. A client must switch to
  // the tokens in the answer.
  EXPECT_EQ(s.get("/auth/me", guest["accessToken"]).status, 401);
  auto list = s.get("/conversations?page=1&limit=30", up.body["accessToken"]);
  ASSERT_EQ(list.body["conversations"].size(), 1u);
  EXPECT_EQ(list.body["conversations"][0]["id"], conv.body["id"]);

  // A registered account cannot upgrade again, and a taken email is refused.
  EXPECT_EQ(
      s.post("/auth/upgrade-guest", {{"email", "x@example.com"}, {"password", "long enough"}}, up.body["accessToken"])
          .status,
      409);
  // A second guest is needed: the first one's token has ended and its user is no longer a guest.
  // The email it asks for was taken by the first upgrade.
  auto other = s.guest();
  auto taken =
      s.post("/auth/upgrade-guest", {{"email", "kept@example.com"}, {"password", "long enough"}}, other["accessToken"]);
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.body["message"], "Email already registered");
}

TEST(Auth, DeletingTheAccountRemovesEveryRow) {
  TestServer s;
  auto keep = s.signup("keep@example.com");
  auto gone = s.signup("gone@example.com");
  // Gives both accounts the same activity, so that the tables checked below hold rows for each.
  // Without rows for the deleted user, a count of zero would prove nothing.
  for (const auto *session : {&keep, &gone}) {
    auto token = (*session)["accessToken"].get<std::string>();
    s.post("/chat/stream", {{"messages", {{{"role", "user"}, {"content", "How is AAPL?"}}}}}, token);
    s.post("/analytics/event", {{"events", {{{"event", "app_open"}}}}}, token);
    s.post("/analytics/firebase-instance-id", {{"appInstanceId", "inst"}, {"platform", "linux"}}, token);
  }
  auto id = gone["user"]["id"].get<std::string>();
  auto r = s.del("/users/me", gone["accessToken"]);
  ASSERT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.is_object());

  // Reads the database directly, because the deleted user's token can no longer ask the API about
  // leftovers.
  auto &db = *s.ctx().db;
  for (const char *table : {"users", "refresh_tokens", "access_tokens", "conversations", "messages", "analytics_events",
                            "analytics_instances"}) {
    // The users table is keyed by its own id, the others refer to it through user_id.
    std::string column = std::string(table) == "users" ? "id" : "user_id";
    EXPECT_EQ(db.one(std::string("SELECT COUNT(*) FROM ") + table + " WHERE " + column + " = ?", {id})->integer(0), 0)
        << table;
    // The second count catches a delete that forgets its user condition: it would pass the zero
    // check above but empty the table for the other account too.
    EXPECT_GT(db.one(std::string("SELECT COUNT(*) FROM ") + table)->integer(0), 0)
        << table << " lost the other user's rows";
  }
  EXPECT_EQ(s.post("/auth/login", {{"email", "gone@example.com"}, {"password", "correct horse"}}).status, 401);
}

TEST(Auth, ForgotPasswordDoesNotRevealAccounts) {
  TestServer s;
  s.signup("known@example.com");
  auto known = s.post("/auth/forgot-password", {{"email", "known@example.com"}});
  auto unknown = s.post("/auth/forgot-password", {{"email", "unknown@example.com"}});
  EXPECT_EQ(known.status, 200);
  EXPECT_EQ(known.status, unknown.status);
  // Compares the raw bodies byte for byte, so even a small difference in wording or field order
  // between a known and an unknown address fails.
  EXPECT_EQ(known.raw, unknown.raw);
}

TEST(Auth, AccountsSurviveARestart) {
  // The directory belongs to the test, so it outlives the first server and the second opens the
  // same data. The inner scopes make sure that the first server is destroyed before the second
  // starts.
  auto dir = temp_dir();
  {
    TestServer s({}, dir);
    s.signup("again@example.com");
  }
  {
    TestServer s({}, dir);
    EXPECT_EQ(s.post("/auth/login", {{"email", "again@example.com"}, {"password", "correct horse"}}).status, 200);
  }
  // Runs after the second scope closes, when no server has the directory's files open.
  std::filesystem::remove_all(dir);
}

// The client picks a session id, opens the authorize page with it as the state, and polls. A 204
// means no result yet. The callback stores a result under the id, and the next poll takes it away.
TEST(Social, PollWaitsThenAnswersTheSessionOnce) {
  TestServer s;
  const std::string session = "3f2b8c1e-1d4a-4b6e-9f00-123456789abc";
  // Both providers reuse one session id, which works because the earlier result has already been
  // collected by the time the second round starts.
  for (std::string provider : {"google", "apple"}) {
    auto poll = "/auth/" + provider + "/poll?session=" + session;
    EXPECT_EQ(s.get(poll).status, 204);
    auto page = s.get("/auth/" + provider + "/authorize?state=" + session + "&client_id=x");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.raw.find("Continue"), std::string::npos);

    // The consent page posts a form, as the provider's callback would.
    auto cb = s.post_raw("/auth/" + provider + "/callback",
                         "state=" + session + "&code=dev&email=" + provider + "%40example.com&name=Sam",
                         "application/x-www-form-urlencoded");
    ASSERT_TRUE(cb);
    EXPECT_EQ(cb->status, 200);

    // Hands over a full session: the access token in it works at once on /auth/me.
    auto done = s.get(poll);
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(done.body["user"]["email"], provider + "@example.com");
    EXPECT_EQ(s.get("/auth/me", done.body["accessToken"]).status, 200);
    EXPECT_EQ(s.get(poll).status, 204);  // answered once
  }
}

// Covers the callback's other outcomes: a refusal reported through the poll, and a redirect to a
// web page whose origin travels inside the state.
TEST(Social, CancelAndWebRedirects) {
  TestServer s;
  const std::string session = "aaaaaaaa-1111-4222-8333-bbbbbbbbbbbb";
  // The refusal is stored like a success, so the waiting client learns of it from its next poll
  // instead of waiting on.
  s.get("/auth/google/callback?state=" + session + "&error=access_denied");
  auto cancelled = s.get("/auth/google/poll?session=" + session);
  EXPECT_EQ(cancelled.status, 400);
  EXPECT_EQ(cancelled.body["error"], "user_cancelled");
  // A session that does not have the expected form is rejected with 400, not treated as one still
  // waiting.
  EXPECT_EQ(s.get("/auth/google/poll?session=../../etc").status, 400);

  struct Case {
    std::string origin;
    bool redirected;
  };
  for (const auto &c : {Case{"http://localhost:5173", true}, Case{"https://evil.example", false}}) {
    // The state is the session id, a bar (%7C) and the page's origin. The origin is
    // percent-encoded because its colon and slashes would otherwise sit raw in the query.
    auto r = s.get("/auth/google/callback?state=" + session + "%7C" + httplib::detail::encode_query_param(c.origin) +
                   "&email=web%40example.com");
    // Compares two booleans, so one line covers both cases: the local origin must get a 303 and
    // the foreign one anything but a 303.
    EXPECT_EQ(r.status == 303, c.redirected) << c.origin;
    // The redirect carries tokens, so an origin that is not accepted must not get a Location that
    // contains them.
    auto location = r.header("Location");
    EXPECT_EQ(location.find("accessToken=") != std::string::npos, c.redirected) << location;
    if (c.redirected) EXPECT_EQ(location.rfind(c.origin + "/#auth-callback?", 0), 0u) << location;
    // The consent form's policy must let the answer's redirect reach the web build's page, and only that one.
    auto page =
        s.get("/auth/google/authorize?state=" + session + "%7C" + httplib::detail::encode_query_param(c.origin));
    // The page is served for the foreign origin as well. What changes is that its form-action
    // policy leaves that origin out.
    EXPECT_EQ(page.status, 200);
    auto csp = page.header("Content-Security-Policy");
    EXPECT_EQ(csp.find("form-action 'self' " + c.origin) != std::string::npos, c.redirected) << csp;
  }
}

TEST(Auth, LogoutWithOnlyTheAccessTokenEndsTheRefreshTokenToo) {
  TestServer s;
  auto session = s.signup("half@example.com");
  auto other = s.post("/auth/login", {{"email", "half@example.com"}, {"password", "correct horse"}}).body;
  // Sends no body, so the server has to find the refresh token through the session that the access
  // token belongs to.
  EXPECT_EQ(s.send("POST", "/auth/logout", std::nullopt, session["accessToken"]).status, 200);
  EXPECT_EQ(s.post("/auth/refresh", {{"refreshToken", session["refreshToken"]}}).status, 401);
  // Another sign-in of the same account is another session and goes on.
  EXPECT_EQ(s.post("/auth/refresh", {{"refreshToken", other["refreshToken"]}}).status, 200);
}

// Having the same email address is not enough to enter an existing account through a provider. A
// password account also asks for its password, and an account made by one provider is closed to
// another.
TEST(Social, ReachesAPasswordAccountOnlyWithItsPassword) {
  TestServer s;
  s.signup("owner@example.com");
  // Makes sure that the administrator account exists, since one of the cases below tries to reach
  // it.
  s.admin();
  auto consent = [&](const std::string &provider, const std::string &session, const std::string &email,
                     const std::string &password) {
    std::string form = "state=" + session + "&code=dev&email=" + httplib::detail::encode_query_param(email);
    // An empty password leaves the field out of the form altogether, which is what the "no
    // password" cases mean.
    if (!password.empty()) form += "&password=" + httplib::detail::encode_query_param(password);
    auto r = s.post_raw("/auth/" + provider + "/callback", form, "application/x-www-form-urlencoded");
    // A failed connection becomes 0, which matches none of the expected statuses, so it shows up
    // as a failed case.
    return r ? r->status : 0;
  };
  auto poll = [&](const std::string &provider, const std::string &session) {
    return s.get("/auth/" + provider + "/poll?session=" + session);
  };
  struct Case {
    const char *name;
    std::string provider, email, password;
    int page;
    int poll;
    std::string role;
  };
  // The order matters in the last three: the first creates the account through google, the second
  // returns to it, and the third tries it through apple. A refused consent answers 403 and stores
  // nothing, so its poll stays at 204.
  const Case cases[] = {
      {"password account, no password", "google", "owner@example.com", "", 403, 204, ""},
      {"password account, wrong password", "google", "owner@example.com", "not the one", 403, 204, ""},
      {"administrator, no password", "apple", kAdminEmail, "", 403, 204, ""},
      {"password account, its password", "google", "owner@example.com", "correct horse", 200, 200, "USER"},
      {"new account", "google", "fresh@example.com", "", 200, 200, "USER"},
      {"same provider again", "google", "fresh@example.com", "", 200, 200, "USER"},
      {"other provider's account", "apple", "fresh@example.com", "", 403, 204, ""},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Builds a well-formed id with a last group of exactly 12 digits: for n = 3 that is eleven
    // zeros and a 3. Each case gets its own id, so no poll can pick up another case's result.
    std::string session =
        "aaaaaaaa-0000-4000-8000-" + std::string(12 - std::to_string(n).size(), '0') + std::to_string(n);
    ++n;
    EXPECT_EQ(consent(c.provider, session, c.email, c.password), c.page);
    auto r = poll(c.provider, session);
    EXPECT_EQ(r.status, c.poll) << r.raw;
    if (c.poll == 200) {
      EXPECT_EQ(r.body["user"]["email"], c.email);
      EXPECT_EQ(r.body["user"]["role"], c.role);
    }
  }
  // A social account made with the administrator's address before it registered never becomes one.
  Options o;
  // Needs its own server, where the administrator's address is configured but no account holds it
  // yet.
  o.admin_email = "boss@example.com";
  TestServer t(o);
  auto r = t.post_raw("/auth/google/callback", "state=bbbbbbbb-0000-4000-8000-000000000001&email=boss%40example.com",
                      "application/x-www-form-urlencoded");
  ASSERT_TRUE(r);
  auto done = t.get("/auth/google/poll?session=bbbbbbbb-0000-4000-8000-000000000001");
  ASSERT_EQ(done.status, 200);
  // The role comes from how the account was made, so matching the configured address gives no more
  // than USER.
  EXPECT_EQ(done.body["user"]["role"], "USER");
}

}  // namespace veko::dev::test
