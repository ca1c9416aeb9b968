/*
 * Exercises the attachment, memory-fact and asset-search routes over HTTP, each test against a
 * server of its own. The first two tests sign up two users, store data as one and check that the
 * other can neither read nor delete it. Their steps build on one another: later counts depend on
 * what earlier requests added or removed, so moving a request changes the numbers after it. The
 * search test needs no account and checks ranking, limits and filters from a table of queries.
 */
#include "support.hpp"

namespace veko::dev::test {

namespace {

// Sends a DELETE with a JSON body, which is where the bulk route finds its filter.
Reply del_json(TestServer &s, const std::string &path, const json &body, const std::string &token) {
  return s.send("DELETE", path, body, token);
}

}  // namespace

TEST(Attachments, UploadPollDeleteAndOwnership) {
  TestServer s;
  auto a = s.signup("docs-a@example.com")["accessToken"].get<std::string>();
  auto b = s.signup("docs-b@example.com")["accessToken"].get<std::string>();

  struct Case {
    const char *name, *type;
    std::string content;
    const char *status;
    // Held as json so that a row can expect either a number or null, the latter for a file that
    // could not be read.
    json pages;
  };
  const Case cases[] = {
      {"report.pdf", "application/pdf", kPdf, "READY", 2},
      {"chart.png", "image/png", std::string("\x89PNG\r\n\x1a\n", 8) + "data", "READY", 1},
      {"fake.pdf", "application/pdf", "just text", "FAILED", nullptr},
  };
  for (const auto &c : cases) {
    auto up = upload(s, a, c.name, c.type, c.content);
    ASSERT_EQ(up.status, 201) << up.raw;
    // The upload answer is the same for all three files, the fake PDF included: content is judged
    // when the file is read, so a bad one shows up as FAILED on polling and not as a refused
    // upload.
    EXPECT_EQ(up.body["status"], "PROCESSING") << c.name;
    EXPECT_EQ(up.body["filename"], c.name);
    EXPECT_EQ(up.body["sizeBytes"], c.content.size());
    for (const char *key : {"id", "mimeType", "createdAt", "expiresAt"}) EXPECT_TRUE(up.body[key].is_string()) << key;
    auto path = "/attachments/" + up.body["id"].get<std::string>();
    auto polled = s.get(path, a);  // no pacing in tests: reading is done by the first poll
    ASSERT_EQ(polled.status, 200);
    EXPECT_EQ(polled.body["status"], c.status) << c.name;
    EXPECT_EQ(polled.body["pageCount"], c.pages) << c.name;
    // An error message must be present for FAILED and absent for READY; comparing the two
    // conditions checks both directions.
    EXPECT_EQ(polled.body["errorMessage"].is_string(), std::string(c.status) == "FAILED") << polled.raw;

    // The other user gets 404, the same answer as for an id that does not exist. The owner's
    // delete comes after this attempt, and its 200 shows that the file was still there.
    EXPECT_EQ(s.get(path, b).status, 404);
    EXPECT_EQ(s.del(path, b).status, 404);
    EXPECT_EQ(s.del(path, a).status, 200);
    EXPECT_EQ(s.get(path, a).status, 404);
  }

  EXPECT_EQ(upload(s, a, "notes.txt", "text/plain", "hello").status, 415);
  // The content starts like a PDF and has an accepted type, so its size, 20 MiB plus 5 bytes, is
  // what gets it refused.
  EXPECT_EQ(upload(s, a, "big.pdf", "application/pdf", "%PDF-" + std::string(20u * 1024 * 1024, 'x')).status, 413);
  EXPECT_EQ(s.post("/attachments/upload", json::object(), a).status, 415);
  EXPECT_EQ(upload(s, "", "report.pdf", "application/pdf", kPdf).status, 401);
}

TEST(MemoryFacts, ListAddDeleteBulkAndOwnership) {
  TestServer s;
  auto a = s.signup("mem-a@example.com")["accessToken"].get<std::string>();
  auto b = s.signup("mem-b@example.com")["accessToken"].get<std::string>();
  json facts = {
      {{"id", "x1"}, {"type", "position"}, {"content", "Holds 100 AAPL"}, {"symbols", {"aapl"}}},
      {{"id", "x2"}, {"type", "opinion"}, {"content", "Bearish on TSLA"}, {"symbols", {"TSLA"}}},
      {{"id", "x3"}, {"type", "opinion"}, {"content", "Likes AAPL buybacks"}, {"symbols", {"AAPL"}}},
      {{"id", "x4"}, {"type", "goal"}, {"content", "Retire by 55"}, {"symbols", json::array()}},
      {{"id", "x5"}, {"type", "goal"}, {"content", "Retire by 55"}},  // duplicate
      {{"type", "goal"}},                                             // malformed
      "not a fact",
  };
  auto added = s.post("/memory/facts", {{"facts", facts}}, a);
  ASSERT_EQ(added.status, 200) << added.raw;
  // Seven entries go in: 4 stored, 1 duplicate, 2 malformed. x5 has an id of its own and still
  // counts as a duplicate of x4, so type and content decide and not the id. One bad entry does not
  // fail the rest.
  EXPECT_EQ(added.body["injected"], 4);
  EXPECT_EQ(added.body["reasons"], json({{"duplicate", 1}, {"malformed", 2}}));
  // Belongs to the other user and must survive everything done to the first user's facts below.
  s.post("/memory/facts", {{"facts", {{{"type", "goal"}, {"content", "B's own"}}}}}, b);

  auto list = s.get("/memory/facts", a).body["facts"];
  ASSERT_EQ(list.size(), 4u);
  for (const auto &f : list) {
    for (const char *key : {"id", "type", "content", "recordedAt"}) EXPECT_TRUE(f[key].is_string()) << f;
    EXPECT_TRUE(f["symbols"].is_array());
    // The symbol was sent as "aapl": it is stored in upper case.
    if (f["content"] == "Holds 100 AAPL") EXPECT_EQ(f["symbols"], json({"AAPL"}));
  }

  // Bulk by type, by symbol and by both; the answer is JSON, never an empty 204.
  struct Bulk {
    json body;
    int deleted;
  };
  // The rows run in order on the same four facts. Type and symbol together must both match, so the
  // first removes the TSLA opinion and leaves the AAPL one; the second then removes both AAPL
  // facts. The third matches nothing, which is a success with a count of 0.
  const Bulk bulks[] = {
      {{{"type", "opinion"}, {"symbol", "tsla"}}, 1},
      {{{"symbol", "AAPL"}}, 2},
      {{{"type", "decision"}}, 0},
  };
  for (const auto &bk : bulks) {
    auto r = del_json(s, "/memory/facts/bulk", bk.body, a);
    ASSERT_EQ(r.status, 200) << bk.body;
    EXPECT_EQ(r.body["deleted"], bk.deleted) << bk.body;
    EXPECT_EQ(r.body["attempted"], bk.deleted) << bk.body;
  }
  // A body without a filter is refused and does not count as "delete everything".
  EXPECT_EQ(del_json(s, "/memory/facts/bulk", json::object(), a).status, 400);

  list = s.get("/memory/facts", a).body["facts"];
  // 4 - 1 - 2 leaves one fact, the goal without symbols.
  ASSERT_EQ(list.size(), 1u);
  auto id = list[0]["id"].get<std::string>();
  EXPECT_EQ(s.del("/memory/facts/" + id, b).status, 404);
  EXPECT_EQ(s.del("/memory/facts/" + id, a).status, 200);
  // Deleting the same fact again finds nothing and answers 404, not a second success.
  EXPECT_EQ(s.del("/memory/facts/" + id, a).status, 404);

  // Replace swaps the whole set; deleting everything leaves the other user alone.
  auto replaced =
      s.post("/memory/facts/replace", {{"facts", {{{"type", "preference"}, {"content", "Short answers"}}}}}, a);
  EXPECT_EQ(replaced.body["injected"], 1);
  EXPECT_EQ(s.get("/memory/facts", a).body["facts"].size(), 1u);
  EXPECT_EQ(s.del("/memory/facts", a).status, 200);
  EXPECT_TRUE(s.get("/memory/facts", a).body["facts"].empty());
  EXPECT_EQ(s.get("/memory/facts", b).body["facts"].size(), 1u);
  EXPECT_EQ(s.get("/memory/facts").status, 401);
}

TEST(Assets, SearchRanksAndFilters) {
  TestServer s;
  struct Case {
    const char *query;
    // Null where the order is not checked: a one-letter query has no obvious best match.
    const char *first;
    size_t max;
  };
  // The first two rows reach the same asset by symbol and by name. In each row max repeats the
  // limit of the query.
  const Case cases[] = {
      {"/assets/search?q=AAPL&limit=8", "AAPL", 8},
      {"/assets/search?q=apple&limit=8", "AAPL", 8},
      {"/assets/search?q=bitcoin&limit=20&type=crypto", "BTC-USD", 20},
      {"/assets/search?q=a&limit=3", nullptr, 3},
  };
  for (const auto &c : cases) {
    auto r = s.get(c.query);
    ASSERT_EQ(r.status, 200) << c.query;
    const auto &results = r.body["results"];
    ASSERT_FALSE(results.empty()) << c.query;
    EXPECT_LE(results.size(), c.max) << c.query;
    if (c.first) EXPECT_EQ(results[0]["symbol"], c.first) << c.query;
    for (const auto &hit : results) {
      for (const char *key : {"symbol", "name", "type", "exchange", "currency"})
        EXPECT_TRUE(hit[key].is_string()) << hit;
      auto type = hit["type"].get<std::string>();
      EXPECT_TRUE(type == "stock" || type == "crypto" || type == "forex" || type == "commodity") << hit;
    }
  }
  for (const auto &hit : s.get("/assets/search?q=a&type=crypto&limit=50").body["results"])
    EXPECT_EQ(hit["type"], "crypto");
  EXPECT_TRUE(s.get("/assets/search?q=zzzzqqq").body["results"].empty());
  // %20 decodes to a single space: a blank query gives no results, not the whole list.
  EXPECT_TRUE(s.get("/assets/search?q=%20").body["results"].empty());
}

}  // namespace veko::dev::test
