/*
 * Runs attribution claims over HTTP against a fresh server and checks both the summary and the
 * refusals. Each test signs up its own account first, since the claim is made with a bearer token.
 * A claim joins an optional campaign token with a required device fingerprint.
 */
#include "support.hpp"

namespace veko::dev::test {

TEST(Attribution, ClaimAnswersTheSummaryOfItsToken) {
  TestServer s;
  const auto t = s.signup("claim@example.com")["accessToken"].get<std::string>();
  // This fingerprint is valid, so the two claims below differ only in whether they carry a token.
  const json fp = {{"os", "linux"},        {"locale", "es-ES"},      {"timezone", "Europe/Madrid"},
                   {"screen", "1440x900"}, {"appVersion", "1.0.30"}, {"distribution", "unknown"}};
  auto with = s.send("POST", "/attribution/claim", json{{"token", "news.spring-launch.email"}, {"fingerprint", fp}}, t);
  EXPECT_EQ(with.status, 200) << with.raw;
  EXPECT_EQ(with.body, json({{"attributed", true},
                             {"acquisitionSource", "news"},
                             {"acquisitionCampaign", "spring-launch"},
                             {"acquisitionMedium", "email"},
                             {"gclid", nullptr},
                             {"msclkid", nullptr}}));
  // Without a token the claim is still accepted: it answers 200 with attributed false and a null
  // source, not an error.
  auto without = s.send("POST", "/attribution/claim", json{{"fingerprint", fp}}, t);
  EXPECT_EQ(without.status, 200);
  EXPECT_EQ(without.body["attributed"], false);
  EXPECT_EQ(without.body["acquisitionSource"], nullptr);
}

TEST(Attribution, ClaimRefusesStrangersGuestsAndMalformedBodies) {
  TestServer s;
  const auto t = s.signup("bad-claim@example.com")["accessToken"].get<std::string>();
  const auto guest = s.guest()["accessToken"].get<std::string>();
  // Leaves out timezone, which is optional: the last case adds it with a wrong type and expects
  // 400.
  const json fp = {
      {"os", "linux"}, {"locale", "en-US"}, {"screen", "1x1"}, {"appVersion", "0.0.0"}, {"distribution", "web"}};
  struct Case {
    const char *name;
    json body;
    std::string token;
    int status;
  } cases[] = {
      {"no token", json{{"fingerprint", fp}}, "", 401},
      {"guest", json{{"fingerprint", fp}}, guest, 403},
      {"no fingerprint", json::object(), t, 400},
      {"fingerprint not an object", json{{"fingerprint", "linux"}}, t, 400},
      {"missing os",
       json{
           {"fingerprint", json{{"locale", "en-US"}, {"screen", "1x1"}, {"appVersion", "1"}, {"distribution", "web"}}}},
       t, 400},
      {"token not text", json{{"token", 42}, {"fingerprint", fp}}, t, 400},
      {"empty token", json{{"token", ""}, {"fingerprint", fp}}, t, 400},
      {"token too long", json{{"token", std::string(513, 'a')}, {"fingerprint", fp}}, t, 400},
      {"timezone not text",
       json{{"fingerprint",
             [&] {
               // Works on a copy, so the fp shared by the other cases keeps its shape.
               auto f = fp;
               f["timezone"] = 1;
               return f;
             }()}},
       t, 400},
  };
  // The 513-character token and the empty one fall outside the accepted lengths and get 400.
  for (const auto &c : cases)
    EXPECT_EQ(s.send("POST", "/attribution/claim", c.body, c.token).status, c.status) << c.name;
}

}  // namespace veko::dev::test
