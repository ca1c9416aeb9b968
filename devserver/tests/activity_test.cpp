/*
 * Checks the activity log from the outside: a test signs up a user on its own TestServer, asks
 * chat questions so that the turns write entries, then reads them back through the /activity
 * routes. The entries are compared with the streamed events of the same turn, with other page
 * sizes, or with what a second user gets. The last test needs no server and checks how tool names
 * map to a category and an icon.
 */
#include <set>

#include "activity.hpp"
#include "support.hpp"

namespace veko::dev::test {

namespace {

std::string token_for(TestServer &s, const std::string &email) {
  return s.signup(email)["accessToken"].get<std::string>();
}

// Asks one question and answers the streamed events.
std::vector<json> ask(TestServer &s, const std::string &token, const std::string &question) {
  // The innermost pairs form one message object and the braces around it make `messages` an array;
  // with one level fewer it would be a plain object.
  auto r = s.post("/chat/stream", {{"messages", {{{"role", "user"}, {"content", question}}}}}, token);
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns one.
  EXPECT_EQ(r.status, 200) << r.raw;
  return sse_events(r.raw);
}

std::vector<json> all_pages(TestServer &s, const std::string &token, int limit) {
  std::vector<json> out;
  std::string path = "/activity?limit=" + std::to_string(limit);
  // The cap stops a cursor that never becomes null from looping forever. At limit 1 it also means
  // that at most 100 entries are collected.
  for (int guard = 0; guard < 100; ++guard) {
    auto page = s.get(path, token);
    EXPECT_EQ(page.status, 200) << page.raw;
    EXPECT_LE(page.body["items"].size(), static_cast<size_t>(limit));
    for (const auto &i : page.body["items"]) out.push_back(i);
    if (page.body["nextCursor"].is_null()) break;
    path = "/activity?limit=" + std::to_string(limit) +
           "&before=" + httplib::detail::encode_query_param(page.body["nextCursor"].get<std::string>());
  }
  return out;
}

}  // namespace

TEST(Activity, TurnRecordsItsReadsAndItsStance) {
  TestServer s;
  auto t = token_for(s, "reads@example.com");
  auto events = ask(s, t, "Give me a technical view of AAPL");
  std::vector<json> completed;
  // The contains test must come before the lookup: operator[] on a const json object requires the
  // key to exist.
  for (const auto &e : events)
    if (e.is_object() && e.contains("toolStep") && e["toolStep"]["status"] == "completed")
      completed.push_back(e["toolStep"]);
  ASSERT_FALSE(completed.empty());

  auto items = s.get("/activity", t).body["items"];
  ASSERT_EQ(items.size(), completed.size() + 1);
  // Newest first: the decision closes the turn, then the reads in reverse order of completion.
  const auto &decision = items[0];
  EXPECT_EQ(decision["kind"], "decision");
  EXPECT_EQ(decision["ticker"], "AAPL");
  EXPECT_FALSE(decision["seen"]);
  EXPECT_EQ(decision["icon"], "flag");
  for (const char *k : {"stanceLabel", "action", "thesis", "signals", "riskFactors", "guardFailures"})
    EXPECT_TRUE(decision["detail"].contains(k)) << k;
  EXPECT_TRUE(std::set<std::string>({"BUY", "SELL", "HOLD", "VETOED"}).count(decision["detail"]["action"]));
  EXPECT_EQ(decision["status"], decision["detail"]["action"] == "VETOED" ? "vetoed" : "done");

  for (size_t k = 0; k < completed.size(); ++k) {
    // The log runs newest first and the steps oldest first, so the index is mirrored. With 3 reads
    // there are 4 items: step 0 is items[3], step 2 is items[1], and items[0] is the decision.
    const auto &item = items[items.size() - 1 - k];
    const auto &step = completed[k];
    EXPECT_EQ(item["kind"], "reading");
    EXPECT_EQ(item["status"], "done");
    EXPECT_EQ(item["toolCallId"], step["toolCallId"]);
    EXPECT_EQ(item["verb"], step["displayName"]);
    EXPECT_FALSE(item.contains("outputPreview")) << "pages leave the preview out";
    auto cat = tool_category(step["tool"]);
    EXPECT_EQ(item["category"], cat.category);
    EXPECT_EQ(item["icon"], cat.icon);
  }
  const auto &price = items[items.size() - 1];
  EXPECT_EQ(price["category"], "PRICE");
  EXPECT_EQ(price["ticker"], "AAPL");

  // The item's own route carries what the tool read; a page item and its full form agree otherwise.
  auto full = s.get("/activity/" + price["id"].get<std::string>(), t);
  ASSERT_EQ(full.status, 200);
  EXPECT_EQ(full.body["outputPreview"], completed[0]["output_preview"]);
  full.body.erase("outputPreview");
  EXPECT_EQ(full.body, price);

  auto seen = s.send("POST", "/activity/" + decision["id"].get<std::string>() + "/seen", std::nullopt, t);
  EXPECT_EQ(seen.status, 200) << seen.raw;
  EXPECT_TRUE(s.get("/activity/" + decision["id"].get<std::string>(), t).body["seen"]);

  // A second turn calls its tools by new ids, so its reads never merge with the first turn's.
  ask(s, t, "And the price of AAPL?");
  std::set<std::string> calls;
  size_t reads = 0;
  for (const auto &i : all_pages(s, t, 100))
    if (i.contains("toolCallId")) {
      ++reads;
      calls.insert(i["toolCallId"].get<std::string>());
    }
  // A set drops repeats, so equal sizes mean that no tool call id occurs twice across both turns.
  EXPECT_EQ(calls.size(), reads);
  EXPECT_GT(reads, completed.size());
}

TEST(Activity, CursorPagesWalkTheWholeLogOnceInOrder) {
  TestServer s;
  auto t = token_for(s, "pages@example.com");
  for (const char *q : {"How is MSFT?", "Compare NVDA and AMD", "Market overview please"}) ask(s, t, q);
  auto whole = s.get("/activity?limit=100", t).body;
  // A null cursor shows that this one page holds the complete log, which makes it a valid
  // reference for the walks below.
  ASSERT_TRUE(whole["nextCursor"].is_null());
  auto expected = whole["items"];
  ASSERT_GT(expected.size(), 7u);

  // Limit 1 puts a page boundary between every two neighbours, and the log's length of more than 7
  // makes even limit 7 need a second page.
  for (int limit : {1, 3, 7}) {
    auto walked = all_pages(s, t, limit);
    ASSERT_EQ(walked.size(), expected.size()) << "limit " << limit;
    for (size_t k = 0; k < walked.size(); ++k) EXPECT_EQ(walked[k]["id"], expected[k]["id"]) << "limit " << limit;
  }
  for (size_t k = 1; k < expected.size(); ++k) {
    auto a = expected[k - 1], b = expected[k];
    // Entries of the same time are ordered by id, so neighbours never tie and a cursor of time and
    // id marks one exact place between them.
    EXPECT_TRUE(a["occurredAt"] > b["occurredAt"] || (a["occurredAt"] == b["occurredAt"] && a["id"] > b["id"]));
  }
  EXPECT_EQ(s.get("/activity", t).body["items"].size(), std::min<size_t>(30, expected.size()));

  for (const char *bad : {"nonsense", "|", "2026-01-01T00:00:00.000Z|"})
    EXPECT_EQ(s.get(std::string("/activity?before=") + httplib::detail::encode_query_param(bad), t).status, 400) << bad;
}

TEST(Activity, AnotherUsersEntriesNeverShow) {
  TestServer s;
  auto a = token_for(s, "owner@example.com");
  auto b = token_for(s, "other@example.com");
  ask(s, a, "How is TSLA?");
  auto mine = s.get("/activity", a).body["items"];
  ASSERT_FALSE(mine.empty());
  auto id = mine[0]["id"].get<std::string>();

  EXPECT_TRUE(s.get("/activity", b).body["items"].empty());
  // A page cursor of someone else's log still only walks your own.
  auto cursor = mine[0]["occurredAt"].get<std::string>() + "|zzzz";
  // "zzzz" sorts above an id starting with "act_", so this cursor lies on the newer side of such
  // an entry at that time. Without the owner filter the page would therefore contain the first
  // user's entry.
  EXPECT_TRUE(s.get("/activity?before=" + httplib::detail::encode_query_param(cursor), b).body["items"].empty());

  // Someone else's id and an unknown id answer alike.
  auto foreign = s.get("/activity/" + id, b), unknown = s.get("/activity/act_unknown", b);
  EXPECT_EQ(foreign.status, 404);
  // Comparing the raw bodies, not just the status, shows that the answer does not reveal whether
  // the id exists.
  EXPECT_EQ(foreign.raw, unknown.raw);
  auto foreign_seen = s.send("POST", "/activity/" + id + "/seen", std::nullopt, b);
  auto unknown_seen = s.send("POST", "/activity/act_unknown/seen", std::nullopt, b);
  EXPECT_EQ(foreign_seen.status, 404);
  EXPECT_EQ(foreign_seen.raw, unknown_seen.raw);
  EXPECT_EQ(s.get("/activity/" + id, a).body["seen"], mine[0]["seen"]) << "the refused mark changed nothing";

  EXPECT_EQ(s.get("/activity").status, 401);
}

TEST(Activity, ToolCategories) {
  struct Case {
    const char *tool, *category, *icon;
  };
  // Category and icon are checked separately because neither fixes the other: NEWS occurs with
  // "search" and "newspaper", GENERIC with "search" and "activity". The empty name covers the
  // fallback.
  for (const auto &c : std::initializer_list<Case>{
           {"get_realtime_price", "PRICE", "activity"},
           {"xai_x_search", "NEWS", "search"},
           {"get_dark_pool_prints", "DARK_POOLS", "eye-off"},
           {"get_portfolio_performance", "PORTFOLIO", "briefcase"},
           {"get_aapl_rsi", "TECHNICALS", "chart-line"},
           {"fetch_intraday", "TECHNICALS", "chart-line"},
           {"risk_metrics", "FUNDAMENTALS", "file-text"},
           {"get_gold_spot_price", "PRICE", "activity"},
           {"get_news", "NEWS", "newspaper"},
           {"compare_assets", "TECHNICALS", "chart-line"},
           {"search_patents", "GENERIC", "search"},
           {"get_historical_bars", "GENERIC", "activity"},
           {"", "GENERIC", "activity"},
       }) {
    auto got = tool_category(c.tool);
    EXPECT_EQ(got.category, c.category) << c.tool;
    EXPECT_EQ(got.icon, c.icon) << c.tool;
  }
}

}  // namespace veko::dev::test
