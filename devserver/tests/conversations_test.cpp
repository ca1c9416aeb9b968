/*
 * Drives the conversation, chat, feedback and memory-fact routes over HTTP and checks who may
 * reach a conversation, how lists are ordered and what is kept after a refused request. Each test
 * starts its own TestServer, so users and rows never carry over between tests. Most tests sign up
 * a user, pass the access token with each call, change something and then read it back. Two tests
 * also write to the database directly, to force equal timestamps or to build a file for the server
 * to upgrade.
 */
#include "crypto.hpp"
#include "support.hpp"

namespace veko::dev::test {

TEST(Conversations, BelongToTheirOwner) {
  TestServer s;
  auto a = s.signup("a@example.com")["accessToken"].get<std::string>();
  auto b = s.signup("b@example.com")["accessToken"].get<std::string>();
  auto conv = s.post("/conversations", json::object(), a).body["id"].get<std::string>();
  // The extra brace level around the message makes a one-element array; without it the role and
  // content pairs would become the value of messages themselves.
  auto msg = json{{"messages", {{{"role", "user"}, {"content", "How is AAPL?"}}}}, {"conversationId", conv}};

  // A stranger gets 404 rather than 403, the same answer as for an id that does not exist, so the
  // reply does not reveal that the conversation is there.
  EXPECT_EQ(s.get("/conversations/" + conv, b).status, 404);
  EXPECT_EQ(s.del("/conversations/" + conv, b).status, 404);
  EXPECT_EQ(s.post("/chat/stream", msg, b).status, 404);
  EXPECT_EQ(s.get("/chat/conversations/" + conv + "/feedback", b).status, 404);
  // The message id is made up, but FeedbackIsKeptPerMessage shows that an owner may rate such an
  // id, so this 404 comes from the conversation.
  EXPECT_EQ(s.post("/chat/feedback", {{"conversationId", conv}, {"messageId", "m"}, {"rating", "positive"}}, b).status,
            404);
  EXPECT_TRUE(s.get("/conversations?page=1&limit=30", b).body["conversations"].empty());

  // Must follow the refused calls above: it shows that the other user's delete removed nothing.
  EXPECT_EQ(s.get("/conversations/" + conv, a).status, 200);
  EXPECT_EQ(s.get("/conversations?page=1&limit=30", a).body["conversations"].size(), 1u);
  EXPECT_EQ(s.del("/conversations/" + conv, a).status, 200);
  EXPECT_EQ(s.get("/conversations/" + conv, a).status, 404);
}

TEST(Conversations, ListIsPagedNewestFirst) {
  TestServer s;
  auto t = s.signup("pages@example.com")["accessToken"].get<std::string>();
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i)
    ids.push_back(s.post("/conversations", {{"title", "T" + std::to_string(i)}}, t).body["id"]);
  // A new message moves the oldest conversation to the top.
  s.post("/chat/stream", {{"messages", {{{"role", "user"}, {"content", "Gold?"}}}}, {"conversationId", ids[0]}}, t);

  // After the chat the order is ids[0], ids[2], ids[1], so a limit of 2 puts the first two here
  // and leaves ids[1] for page 2.
  auto p1 = s.get("/conversations?page=1&limit=2", t).body;
  ASSERT_EQ(p1["conversations"].size(), 2u);
  EXPECT_EQ(p1["conversations"][0]["id"], ids[0]);
  EXPECT_EQ(p1["conversations"][0]["title"], "T0");
  EXPECT_EQ(p1["conversations"][0]["lastMessage"]["role"], "ASSISTANT");
  EXPECT_EQ(p1["conversations"][1]["id"], ids[2]);
  EXPECT_TRUE(p1["hasMore"]);
  // The total counts the whole list, not the two rows on this page.
  EXPECT_EQ(p1["total"], 3);
  auto p2 = s.get("/conversations?page=2&limit=2", t).body;
  ASSERT_EQ(p2["conversations"].size(), 1u);
  EXPECT_EQ(p2["conversations"][0]["id"], ids[1]);
  EXPECT_TRUE(p2["conversations"][0]["lastMessage"].is_null());
  EXPECT_FALSE(p2["hasMore"]);
}

TEST(Conversations, CreateAcceptsEmptyBodies) {
  TestServer s;
  auto t = s.signup("empty@example.com")["accessToken"].get<std::string>();
  // Sends no body at all, unlike the empty JSON object two requests further down; both must create
  // a conversation.
  auto none = s.send("POST", "/conversations", std::nullopt, t);
  EXPECT_EQ(none.status, 201);
  EXPECT_EQ(none.body["title"], "");
  EXPECT_EQ(s.post("/conversations", json::object(), t).status, 201);
  auto r = s.post_raw("/conversations", "{not json", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);  // token is checked before the body
  // A plain client is used because this request needs a valid token together with text that is not
  // JSON.
  httplib::Client cli("127.0.0.1", s.port());
  auto bad = cli.Post("/conversations", {{"Authorization", "Bearer " + t}}, "{not json", "application/json");
  EXPECT_EQ(bad->status, 400);
  EXPECT_TRUE(json::parse(bad->body).contains("message"));
}

TEST(Conversations, FeedbackIsKeptPerMessage) {
  TestServer s;
  auto t = s.signup("fb@example.com")["accessToken"].get<std::string>();
  auto conv = s.post("/conversations", json::object(), t).body["id"].get<std::string>();
  EXPECT_EQ(s.post("/chat/feedback", {{"conversationId", conv}, {"messageId", "m1"}, {"rating", "positive"}}, t).status,
            200);
  EXPECT_EQ(s.post("/chat/feedback",
                   {{"conversationId", conv},
                    {"messageId", "m1"},
                    {"rating", "negative"},
                    {"category", "outdated_data"},
                    {"comment", "old"}},
                   t)
                .status,
            200);
  // Rejected after a valid rating is stored, so the read below also proves that a bad rating
  // leaves the earlier one alone.
  EXPECT_EQ(s.post("/chat/feedback", {{"conversationId", conv}, {"messageId", "m1"}, {"rating", "meh"}}, t).status,
            400);
  auto list = s.get("/chat/conversations/" + conv + "/feedback", t).body["feedback"];
  // Three posts for m1 leave one entry: the second replaced the first and the third was refused.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0],
            json({{"messageId", "m1"}, {"rating", "negative"}, {"category", "outdated_data"}, {"comment", "old"}}));
}

TEST(Conversations, OrderFollowsEachChangeEvenWithinOneMillisecond) {
  TestServer s;
  auto t = s.signup("burst@example.com")["accessToken"].get<std::string>();
  std::vector<std::string> ids;
  for (int i = 0; i < 12; ++i) ids.push_back(s.post("/conversations", json::object(), t).body["id"]);
  // Stored times are the same millisecond for all of them, as on a fast machine.
  s.ctx().db->exec(
      "UPDATE conversations SET created_at = '2026-12-15T10:00:00.000Z', updated_at = '2026-12-15T10:00:00.000Z'");
  auto list = s.get("/conversations?limit=100", t).body["conversations"];
  ASSERT_EQ(list.size(), ids.size());
  // With equal times only the order of creation can decide: list[0] must be ids[11] and list[11]
  // must be ids[0].
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(list[i]["id"], ids[ids.size() - 1 - i]) << i;

  // A message moves its conversation to the top; the facts list is newest first too.
  s.post("/chat/stream", {{"messages", {{{"role", "user"}, {"content", "Gold?"}}}}, {"conversationId", ids[3]}}, t);
  EXPECT_EQ(s.get("/conversations?limit=1", t).body["conversations"][0]["id"], ids[3]);
  for (const char *content : {"first", "second", "third"})
    s.post("/memory/facts", {{"facts", {{{"type", "goal"}, {"content", content}}}}}, t);
  s.ctx().db->exec("UPDATE memory_facts SET recorded_at = '2026-12-15T10:00:00.000Z'");
  auto facts = s.get("/memory/facts", t).body["facts"];
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(facts[0]["content"], "third");
  EXPECT_EQ(facts[2]["content"], "first");
}

TEST(Conversations, AnOlderDatabaseKeepsItsOrderWhenUpgraded) {
  auto dir = temp_dir();
  const std::string token = "vat_old_session";
  {
    // The schema before the sequence columns, with conversations inserted out of time order.
    Db db((dir / "devserver.db").string(), 2000, 2);
    db.exec("INSERT INTO users (id, email, role, created_at) VALUES ('u1', 'old@example.com', 'USER', 'x')");
    // Only the hash of the token is stored, and the expiry lies an hour ahead, so the server
    // started below accepts the plain token without a signup.
    db.exec("INSERT INTO access_tokens (token_hash, user_id, family_id, expires_at) VALUES (?, 'u1', 'f1', ?)",
            {crypto::token_hash(token), now_seconds() + 3600});
    // Neither this insertion order nor its reverse matches the expected late, middle, early, so
    // the upgrade has to number the rows by time.
    for (auto [id, at] : {std::pair{"late", "2026-01-03"}, {"early", "2026-01-01"}, {"middle", "2026-01-02"}})
      db.exec("INSERT INTO conversations (id, user_id, title, created_at, updated_at) VALUES (?, 'u1', ?, ?, ?)",
              {std::string(id), std::string(id), std::string(at), std::string(at)});
  }
  {
    // Opens the directory filled above; the earlier Db has already gone out of scope.
    TestServer s({}, dir);
    auto list = s.get("/conversations", token).body["conversations"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["id"], "late");
    EXPECT_EQ(list[1]["id"], "middle");
    EXPECT_EQ(list[2]["id"], "early");
    // New activity goes on top of the numbered rows.
    s.post("/conversations", {{"title", "new"}}, token);
    EXPECT_EQ(s.get("/conversations?limit=1", token).body["conversations"][0]["title"], "new");
  }
  // Runs after the server's block has ended, so the database is no longer in use.
  std::filesystem::remove_all(dir);
}

}  // namespace veko::dev::test
