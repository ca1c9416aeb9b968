#include "support.hpp"

namespace veko::dev::test {

TEST(Conversations, BelongToTheirOwner) {
  TestServer s;
  auto a = s.signup("a@example.com")["accessToken"].get<std::string>();
  auto b = s.signup("b@example.com")["accessToken"].get<std::string>();
  auto conv = s.post("/conversations", json::object(), a).body["id"].get<std::string>();
  auto msg = json{{"messages", {{{"role", "user"}, {"content", "How is AAPL?"}}}}, {"conversationId", conv}};

  EXPECT_EQ(s.get("/conversations/" + conv, b).status, 404);
  EXPECT_EQ(s.del("/conversations/" + conv, b).status, 404);
  EXPECT_EQ(s.post("/chat/stream", msg, b).status, 404);
  EXPECT_EQ(s.get("/chat/conversations/" + conv + "/feedback", b).status, 404);
  EXPECT_EQ(s.post("/chat/feedback", {{"conversationId", conv}, {"messageId", "m"}, {"rating", "positive"}}, b).status, 404);
  EXPECT_TRUE(s.get("/conversations?page=1&limit=30", b).body["conversations"].empty());

  EXPECT_EQ(s.get("/conversations/" + conv, a).status, 200);
  EXPECT_EQ(s.get("/conversations?page=1&limit=30", a).body["conversations"].size(), 1u);
  EXPECT_EQ(s.del("/conversations/" + conv, a).status, 200);
  EXPECT_EQ(s.get("/conversations/" + conv, a).status, 404);
}

TEST(Conversations, ListIsPagedNewestFirst) {
  TestServer s;
  auto t = s.signup("pages@example.com")["accessToken"].get<std::string>();
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(s.post("/conversations", {{"title", "T" + std::to_string(i)}}, t).body["id"]);
  // A new message moves the oldest conversation to the top.
  s.post("/chat/stream", {{"messages", {{{"role", "user"}, {"content", "Gold?"}}}}, {"conversationId", ids[0]}}, t);

  auto p1 = s.get("/conversations?page=1&limit=2", t).body;
  ASSERT_EQ(p1["conversations"].size(), 2u);
  EXPECT_EQ(p1["conversations"][0]["id"], ids[0]);
  EXPECT_EQ(p1["conversations"][0]["title"], "T0");
  EXPECT_EQ(p1["conversations"][0]["lastMessage"]["role"], "ASSISTANT");
  EXPECT_EQ(p1["conversations"][1]["id"], ids[2]);
  EXPECT_TRUE(p1["hasMore"]);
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
  auto none = s.send("POST", "/conversations", std::nullopt, t);
  EXPECT_EQ(none.status, 201);
  EXPECT_EQ(none.body["title"], "");
  EXPECT_EQ(s.post("/conversations", json::object(), t).status, 201);
  auto r = s.post_raw("/conversations", "{not json", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);  // token is checked before the body
  httplib::Client cli("127.0.0.1", s.port());
  auto bad = cli.Post("/conversations", {{"Authorization", "Bearer " + t}}, "{not json", "application/json");
  EXPECT_EQ(bad->status, 400);
  EXPECT_TRUE(json::parse(bad->body).contains("message"));
}

TEST(Conversations, FeedbackIsKeptPerMessage) {
  TestServer s;
  auto t = s.signup("fb@example.com")["accessToken"].get<std::string>();
  auto conv = s.post("/conversations", json::object(), t).body["id"].get<std::string>();
  EXPECT_EQ(s.post("/chat/feedback", {{"conversationId", conv}, {"messageId", "m1"}, {"rating", "positive"}}, t).status, 200);
  EXPECT_EQ(s.post("/chat/feedback", {{"conversationId", conv}, {"messageId", "m1"}, {"rating", "negative"},
                                      {"category", "outdated_data"}, {"comment", "old"}}, t).status, 200);
  EXPECT_EQ(s.post("/chat/feedback", {{"conversationId", conv}, {"messageId", "m1"}, {"rating", "meh"}}, t).status, 400);
  auto list = s.get("/chat/conversations/" + conv + "/feedback", t).body["feedback"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], json({{"messageId", "m1"}, {"rating", "negative"}, {"category", "outdated_data"}, {"comment", "old"}}));
}

}  // namespace veko::dev::test
