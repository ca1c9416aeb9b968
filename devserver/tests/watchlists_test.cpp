/*
 * Checks the watchlist, folder, movers and price-bar routes through real HTTP requests. Each test
 * starts its own server, so accounts and lists from one cannot affect another. The watchlist tests
 * sign up a user, take the access token from the session and pass it with their requests; the
 * movers and bar tests send none. Changes are usually confirmed by reading the data back, not just
 * from the status of the write.
 */
#include "support.hpp"

namespace veko::dev::test {

namespace {

// TestServer::send() has no PATCH branch and would issue a GET, so this builds the request itself.
Reply patch(TestServer &s, const std::string &path, const json &body, const std::string &token) {
  httplib::Client cli("127.0.0.1", s.port());
  auto r = cli.Patch(path, {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
  if (!r) throw std::runtime_error("request failed: PATCH " + path);
  return {r->status, json::parse(r->body, nullptr, false), r->body, r->headers};
}

Reply put(TestServer &s, const std::string &path, const json &body, const std::string &token) {
  return s.send("PUT", path, body, token);
}

// The session must hold accessToken: looking up a missing key in a const json is not a checked
// access.
std::string token_of(const json &session) { return session["accessToken"].get<std::string>(); }

}  // namespace

// The account's first read is what brings the list into being, so the test compares ids as well as
// counts to show that later reads find the same list.
TEST(Watchlists, NewAccountGetsOneDefaultListOnFirstRead) {
  TestServer s;
  auto t = token_of(s.signup("first@example.com"));
  auto all = s.get("/watchlists/all", t);
  ASSERT_EQ(all.status, 200) << all.raw;
  ASSERT_EQ(all.body.size(), 1u);
  EXPECT_EQ(all.body[0]["name"], "Main");
  EXPECT_TRUE(all.body[0]["items"].empty());
  // Reading again, or reading the default, makes no second list.
  auto def = s.get("/watchlists/default", t);
  EXPECT_EQ(def.body["id"], all.body[0]["id"]);
  EXPECT_EQ(s.get("/watchlists/all", t).body.size(), 1u);
  // Without a token the route refuses instead of answering an empty list.
  EXPECT_EQ(s.get("/watchlists/all").status, 401);
}

TEST(Watchlists, ItemsCarryQuotesAndKeepTheirOrder) {
  TestServer s;
  auto t = token_of(s.signup("items@example.com"));
  auto made = s.post("/watchlists", {{"name", "  Tech  "}}, t);
  ASSERT_EQ(made.status, 201) << made.raw;
  // The name was sent with two spaces on each side and comes back trimmed.
  EXPECT_EQ(made.body["name"], "Tech");
  auto id = made.body["id"].get<std::string>();

  auto nvda = s.post("/watchlists/" + id + "/items", {{"symbol", "NVDA"}, {"type", "STOCK"}}, t);
  ASSERT_EQ(nvda.status, 201) << nvda.raw;
  EXPECT_EQ(nvda.body["symbol"], "NVDA");
  EXPECT_EQ(nvda.body["name"], "NVIDIA Corporation");
  EXPECT_GT(nvda.body["currentPrice"].get<double>(), 0);
  // Only the type is checked, because a day's change may be negative or zero.
  EXPECT_TRUE(nvda.body["dayChangePercent"].is_number());
  EXPECT_EQ(nvda.body["currency"], "USD");
  // The instrument's own spelling and kind win over what was sent.
  auto btc = s.post("/watchlists/" + id + "/items", {{"symbol", "btc-usd"}, {"type", "STOCK"}}, t);
  EXPECT_EQ(btc.body["symbol"], "BTC-USD");
  EXPECT_EQ(btc.body["assetType"], "CRYPTO");
  // Adding a symbol twice answers the item already there.
  auto again = s.post("/watchlists/" + id + "/items", {{"symbol", "NVDA"}, {"type", "STOCK"}}, t);
  // The status tells the cases apart: 201 for a new item, 200 for one that was already there.
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body["id"], nvda.body["id"]);

  auto all = s.get("/watchlists/all", t).body;
  ASSERT_EQ(all.size(), 1u);  // an explicit create is the user's first list: no extra default
  ASSERT_EQ(all[0]["items"].size(), 2u);
  // Items stay in the order they were added, and sending NVDA again neither moved nor doubled it.
  EXPECT_EQ(all[0]["items"][0]["symbol"], "NVDA");
  EXPECT_EQ(all[0]["items"][1]["symbol"], "BTC-USD");

  EXPECT_EQ(s.del("/watchlists/" + id + "/items/" + nvda.body["id"].get<std::string>(), t).status, 200);
  // Deleting the same item again answers 404, so a repeated delete is not reported as a success.
  EXPECT_EQ(s.del("/watchlists/" + id + "/items/" + nvda.body["id"].get<std::string>(), t).status, 404);
  EXPECT_EQ(s.get("/watchlists/all", t).body[0]["items"].size(), 1u);
}

TEST(Watchlists, ValidationAnswersClear400s) {
  TestServer s;
  auto t = token_of(s.signup("valid@example.com"));
  auto id = s.get("/watchlists/default", t).body["id"].get<std::string>();
  struct Case {
    std::string method, path;
    json body;
    std::string message;
  };
  // In nlohmann braces, a list whose elements are all pairs starting with a string becomes an
  // object, and other lists become arrays. The extra braces around the folders therefore make an
  // array of objects; dropping a level changes the document sent. The 61-character name is one
  // over the limit.
  const std::vector<Case> cases = {
      {"POST", "/watchlists", {{"name", "   "}}, "Watchlist name is required"},
      {"POST", "/watchlists", json::object(), "Watchlist name is required"},
      {"POST", "/watchlists", {{"name", std::string(61, 'x')}}, "Watchlist name is longer than 60 characters"},
      {"PATCH", "/watchlists/" + id, {{"name", ""}}, "Watchlist name is required"},
      {"POST", "/watchlists/" + id + "/items", {{"symbol", "NOPE123"}, {"type", "STOCK"}}, "Unknown symbol NOPE123"},
      {"POST", "/watchlists/" + id + "/items", {{"type", "STOCK"}}, "symbol is required"},
      {"POST",
       "/watchlists/" + id + "/items",
       {{"symbol", "AAPL"}, {"type", "bond"}},
       "type must be STOCK, CRYPTO, FOREX or COMMODITY"},
      {"PUT", "/watchlists/folders", {{"folders", "x"}}, "folders must be a list"},
      {"PUT", "/watchlists/folders", {{"folders", {{{"name", "a"}}}}}, "Each folder needs an id"},
      {"PUT",
       "/watchlists/folders",
       {{"folders", {{{"id", "f1"}, {"name", "a"}}, {{"id", "f1"}, {"name", "b"}}}}},
       "Folder id f1 appears twice"},
      {"PUT",
       "/watchlists/folders",
       {{"folders", {{{"id", "f1"}, {"name", "a"}, {"symbols", {1}}}}}},
       "Folder f1 holds a symbol that is not text"},
  };
  for (const auto &c : cases) {
    auto r = c.method == "PATCH" ? patch(s, c.path, c.body, t) : s.send(c.method, c.path, c.body, t);
    EXPECT_EQ(r.status, 400) << c.method << " " << c.path << " " << r.raw;
    EXPECT_EQ(r.body["message"], c.message) << c.method << " " << c.path;
  }
  // An oversized folder document: many folders with long names and symbol lists.
  json big = json::array();
  // Each folder carries a 100-character name and about 470 characters of symbols, so 800 of them
  // come to roughly 456,000 characters, well past the 262,144 of 256 KiB. Keep the total above
  // that when changing these counts.
  for (int i = 0; i < 800; ++i) {
    json symbols = json::array();
    for (int k = 0; k < 60; ++k) symbols.push_back("SYM" + std::to_string(k));
    big.push_back({{"id", "folder-" + std::to_string(i)}, {"name", std::string(100, 'n')}, {"symbols", symbols}});
  }
  auto r = put(s, "/watchlists/folders", {{"folders", big}}, t);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body["message"], "Folder document is larger than 256 KiB");
}

// A foreign id answers 404, the same as an unknown one, so the reply does not tell B that the id
// exists.
TEST(Watchlists, AnotherUsersIdsAnswer404) {
  TestServer s;
  auto a = token_of(s.signup("owner@example.com"));
  auto b = token_of(s.signup("other@example.com"));
  auto list = s.post("/watchlists", {{"name", "Private"}}, a).body["id"].get<std::string>();
  auto item = s.post("/watchlists/" + list + "/items", {{"symbol", "AAPL"}, {"type", "STOCK"}}, a)
                  .body["id"]
                  .get<std::string>();
  // This must succeed, or finding B's folders empty later would prove nothing.
  ASSERT_EQ(
      put(s, "/watchlists/folders", {{"folders", {{{"id", "folder-1"}, {"name", "Mine"}, {"symbols", {"AAPL"}}}}}}, a)
          .status,
      200);

  EXPECT_EQ(patch(s, "/watchlists/" + list, {{"name", "Taken"}}, b).status, 404);
  EXPECT_EQ(s.del("/watchlists/" + list, b).status, 404);
  EXPECT_EQ(s.post("/watchlists/" + list + "/items", {{"symbol", "MSFT"}, {"type", "STOCK"}}, b).status, 404);
  EXPECT_EQ(s.del("/watchlists/" + list + "/items/" + item, b).status, 404);
  // B's own lists and folders hold nothing of A's.
  auto theirs = s.get("/watchlists/all", b).body;
  // The one list here is B's own default, made by this read.
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_NE(theirs[0]["id"], list);
  EXPECT_TRUE(s.get("/watchlists/folders", b).body.empty());
  // An item id of A's under B's own list is not found either.
  EXPECT_EQ(s.del("/watchlists/" + theirs[0]["id"].get<std::string>() + "/items/" + item, b).status, 404);

  // A still has everything.
  auto mine = s.get("/watchlists/all", a).body;
  // The refused calls above included a rename, a delete and an added item, so the data is read
  // back to show that none of them took effect.
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["name"], "Private");
  EXPECT_EQ(mine[0]["items"][0]["symbol"], "AAPL");
  EXPECT_EQ(s.get("/watchlists/folders", a).body[0]["name"], "Mine");
  // The owner's rename and delete succeed on the same path, which shows that B's 404s came from
  // ownership and not from a wrong address.
  EXPECT_EQ(patch(s, "/watchlists/" + list, {{"name", "Renamed"}}, a).status, 200);
  EXPECT_EQ(s.del("/watchlists/" + list, a).status, 200);
}

// The input is untidy on purpose: a repeated symbol, two folders that are each other's parent, a
// missing parent and left-out fields. Saving repairs these instead of refusing them.
TEST(Watchlists, FolderTreeIsSavedAsOneNormalisedDocument) {
  TestServer s;
  auto t = token_of(s.signup("folders@example.com"));
  EXPECT_TRUE(s.get("/watchlists/folders", t).body.empty());
  json folders = {
      {{"id", "a"}, {"name", "A"}, {"parentId", "b"}, {"symbols", {"AAPL", "AAPL", "MSFT"}}},
      {{"id", "b"}, {"name", "B"}, {"parentId", "a"}, {"expanded", false}},  // a cycle with a
      {{"id", "c"}, {"name", "C"}, {"parentId", "gone"}},                    // parent that does not exist
  };
  auto saved = put(s, "/watchlists/folders", {{"folders", folders}}, t);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  auto read = s.get("/watchlists/folders", t).body;
  // The PUT answers the repaired document, so a client can use that reply without reading again.
  EXPECT_EQ(read, saved.body);
  ASSERT_EQ(read.size(), 3u);
  // The second AAPL is dropped and the first keeps its place.
  EXPECT_EQ(read[0]["symbols"], json({"AAPL", "MSFT"}));
  // Folder a sent no expanded value, and a missing one counts as true.
  EXPECT_TRUE(read[0]["expanded"]);
  EXPECT_FALSE(read[1]["expanded"]);
  // The cycle is cut once: exactly one of a and b became a root.
  EXPECT_EQ(int(read[0]["parentId"].is_null()) + int(read[1]["parentId"].is_null()), 1);
  // A parent that is not in the document turns the folder into a root; the folder itself is kept.
  EXPECT_TRUE(read[2]["parentId"].is_null());
  EXPECT_TRUE(read[2]["symbols"].empty());
  // An empty list replaces the tree.
  EXPECT_TRUE(put(s, "/watchlists/folders", {{"folders", json::array()}}, t).body.empty());
  EXPECT_TRUE(s.get("/watchlists/folders", t).body.empty());
}

TEST(Movers, GainersAndLosersPerKindAndExchange) {
  TestServer s;
  auto stocks = s.get("/movers/stocks?top=5").body;
  // No exchange was sent, so US is the default.
  EXPECT_EQ(stocks["exchange"], "US");
  ASSERT_LE(stocks["gainers"].size(), 5u);
  // At least one side must have entries, or the loops below would pass without checking anything.
  ASSERT_FALSE(stocks["gainers"].empty() && stocks["losers"].empty());
  // A starting bound far above a plausible percentage lets the first gainer pass; after that each
  // may equal the one before but not exceed it.
  double last = 1e9;
  for (const auto &g : stocks["gainers"]) {
    EXPECT_GT(g["percent_change"].get<double>(), 0);
    EXPECT_LE(g["percent_change"].get<double>(), last);
    last = g["percent_change"];
    EXPECT_EQ(g["symbol"].get<std::string>().find('.'), std::string::npos) << "US listings only";
  }
  for (const auto &l : stocks["losers"]) EXPECT_LT(l["percent_change"].get<double>(), 0);

  auto madrid = s.get("/movers/stocks?top=10&exchange=MC").body;
  EXPECT_EQ(madrid["exchange"], "MC");
  for (const auto *side : {"gainers", "losers"})
    for (const auto &m : madrid[side]) EXPECT_TRUE(m["symbol"].get<std::string>().ends_with(".MC")) << m;
  // An unknown exchange gives empty lists, while an unknown kind, as in the last check of this
  // test, gives 404.
  EXPECT_TRUE(s.get("/movers/stocks?exchange=XYZ").body["gainers"].empty());

  auto crypto = s.get("/movers/crypto?top=3").body;
  for (const auto *side : {"gainers", "losers"})
    for (const auto &m : crypto[side]) EXPECT_TRUE(m["symbol"].get<std::string>().ends_with("-USD")) << m;
  EXPECT_EQ(s.get("/movers/bonds").status, 404);
}

TEST(PriceHistory, DailyBarsForOneYearInEachForm) {
  TestServer s;
  auto stock = s.get("/stocks/bars?symbol=AAPL&timeframe=1Day&range=1Y").body;
  ASSERT_TRUE(stock.is_array());
  // Fifty-two weeks hold 260 weekdays, so the upper bound leaves room for the odd days at the ends
  // of the range and the lower one for days without a bar. Bars on weekends would break the limit.
  EXPECT_GT(stock.size(), 240u);
  EXPECT_LE(stock.size(), 263u);  // weekdays of one year
  EXPECT_LT(stock.front()["time"].get<int64_t>(), stock.back()["time"].get<int64_t>());
  auto crypto = s.get("/crypto/bars?symbol=BTC-USD&timeframe=1Day&start=2026-01-01&end=2026-01-31").body;
  ASSERT_TRUE(crypto.is_array());
  // 1 to 31 January is 31 days with both ends counted, the most that daily bars can fill.
  EXPECT_LE(crypto.size(), 31u);
  // %3D is an escaped equals sign, so the pair is EURUSD=X. These bars sit under data, unlike the
  // bare arrays above.
  auto fx = s.get("/forex/timeseries?pair=EURUSD%3DX&interval=daily").body;
  EXPECT_GT(fx["data"].size(), 200u);
  // A symbol that is not known answers 404, and leaving the parameter out answers 400.
  EXPECT_EQ(s.get("/stocks/bars?symbol=NOPE123").status, 404);
  EXPECT_EQ(s.get("/stocks/bars").status, 400);
}

}  // namespace veko::dev::test
