/*
 * Exercises the notes routes over HTTP against a fresh server per test, from creation through
 * editing, pinning, listing, paging and deletion. Users are signed up first and their access
 * tokens go with the calls, because notes belong to an account. The helpers return the parsed
 * reply, so a test can reuse a note's id or compare the whole record later. The final test looks
 * into the server's database instead, since the account that could have asked is gone.
 */
#include <set>

#include "support.hpp"

namespace veko::dev::test {

namespace {

// A body that isn't JSON gives a discarded value instead of an exception, so the status and raw
// text are still there for the failure message. No answer at all throws, which ends the test.
Reply patch(TestServer &s, const std::string &path, const json &body, const std::string &token) {
  httplib::Client cli("127.0.0.1", s.port());
  auto r = cli.Patch(path, {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
  if (!r) throw std::runtime_error("request failed: PATCH " + path);
  return {r->status, json::parse(r->body, nullptr, false), r->body, r->headers};
}

std::string token_of(TestServer &s, const std::string &email) {
  return s.signup(email)["accessToken"].get<std::string>();
}

// Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
// After a failed creation the error body is therefore still returned and the test goes on.
json create(TestServer &s, const std::string &token, const std::string &symbol, const std::string &content,
            bool pinned = false) {
  auto r = s.post("/asset-notes", {{"symbol", symbol}, {"content", content}, {"pinned", pinned}}, token);
  EXPECT_EQ(r.status, 201) << r.raw;
  return r.body;
}

}  // namespace

TEST(Notes, CreateEditPinDeleteRoundTrip) {
  TestServer s;
  auto t = token_of(s, "ann@example.com");
  auto note = create(s, t, " aapl ", "  Watch **180** support  ");
  EXPECT_EQ(note["symbol"], "AAPL");
  EXPECT_EQ(note["content"], "Watch **180** support");  // trimmed
  EXPECT_EQ(note["pinned"], false);
  EXPECT_EQ(note["createdAt"], note["updatedAt"]);
  std::string id = note["id"];

  auto edited = patch(s, "/asset-notes/" + id, {{"content", "Broke 180"}}, t);
  ASSERT_EQ(edited.status, 200) << edited.raw;
  EXPECT_EQ(edited.body["content"], "Broke 180");
  // A patch changes just the members it carries, so the pin keeps its value here.
  EXPECT_EQ(edited.body["pinned"], false);
  EXPECT_EQ(edited.body["createdAt"], note["createdAt"]);

  // The pin call has no body and flips the flag each time.
  auto pinned = s.send("POST", "/asset-notes/" + id + "/pin", std::nullopt, t);
  ASSERT_EQ(pinned.status, 200) << pinned.raw;
  EXPECT_EQ(pinned.body["pinned"], true);
  EXPECT_EQ(s.send("POST", "/asset-notes/" + id + "/pin", std::nullopt, t).body["pinned"], false);
  // The two flips left the pin false. This patch sets it outright to true, which the listing below
  // relies on, and must leave the text alone.
  EXPECT_EQ(patch(s, "/asset-notes/" + id, {{"pinned", true}}, t).body["content"], "Broke 180");

  auto list = s.get("/asset-notes?symbol=aapl&limit=100", t);
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body["items"].size(), 1u);
  EXPECT_EQ(list.body["items"][0]["pinned"], true);

  EXPECT_EQ(s.del("/asset-notes/" + id, t).status, 200);
  EXPECT_TRUE(s.get("/asset-notes?symbol=AAPL", t).body["items"].empty());
  // Deleting again finds nothing, so a repeated delete is a 404 and not a second success.
  EXPECT_EQ(s.del("/asset-notes/" + id, t).status, 404);
}

TEST(Notes, AnotherUsersNoteIsInvisibleAndUntouched) {
  TestServer s;
  auto owner = token_of(s, "owner@example.com");
  auto other = token_of(s, "other@example.com");
  // The note starts pinned and the foreign edit below sends false, so a change to either field
  // would show in the final comparison.
  auto note = create(s, owner, "NVDA", "Mine", true);
  std::string id = note["id"];

  struct Case {
    const char *what;
    std::function<Reply()> call;
  };
  const Case cases[] = {
      {"edit",
       [&] {
         return patch(s, "/asset-notes/" + id, {{"content", "Theirs"}, {"pinned", false}}, other);
       }},
      {"pin", [&] { return s.send("POST", "/asset-notes/" + id + "/pin", std::nullopt, other); }},
      {"delete", [&] { return s.del("/asset-notes/" + id, other); }},
  };
  for (const auto &c : cases) {
    auto r = c.call();
    // A foreign note answers as an absent one would, with 404 and not 403.
    EXPECT_EQ(r.status, 404) << c.what << ": " << r.raw;
    EXPECT_EQ(r.body["message"], "Note not found") << c.what;
  }
  EXPECT_TRUE(s.get("/asset-notes?symbol=NVDA", other).body["items"].empty());
  EXPECT_TRUE(s.get("/asset-notes", other).body["items"].empty());

  auto mine = s.get("/asset-notes?symbol=NVDA", owner).body["items"];
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0], note);  // same content, pin and times: never edited

  for (const char *path : {"/asset-notes", "/asset-notes?symbol=NVDA"}) EXPECT_EQ(s.get(path).status, 401) << path;
}

TEST(Notes, CursorPagingWalksEveryNoteOnceWithPinnedFirst) {
  TestServer s;
  auto t = token_of(s, "pager@example.com");
  auto u = token_of(s, "noise@example.com");
  std::set<std::string> made;
  // Of the eleven notes, 0, 4 and 8 are pinned, and 0, 3, 6 and 9 are ETH, which leaves seven for
  // BTC.
  for (int i = 0; i < 11; ++i)
    made.insert(create(s, t, i % 3 ? "BTC" : "ETH", "note " + std::to_string(i), i % 4 == 0)["id"]);
  create(s, u, "BTC", "someone else's");

  std::vector<json> seen;
  std::string cursor;
  // Eleven notes at three a page need four pages. The cap of 20 turns a cursor that never ends
  // into a failed count instead of a hang.
  for (int page = 0; page < 20; ++page) {
    std::string path = "/asset-notes?limit=3";
    if (!cursor.empty()) path += "&cursor=" + httplib::detail::encode_query_param(cursor);
    auto r = s.get(path, t);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_LE(r.body["items"].size(), 3u);
    for (const auto &item : r.body["items"]) seen.push_back(item);
    if (r.body["nextCursor"].is_null()) break;
    cursor = r.body["nextCursor"];
  }
  std::set<std::string> ids;
  for (const auto &n : seen) ids.insert(n["id"].get<std::string>());
  // The size check catches a note served twice, which the set would hide. The set comparison
  // catches one that was skipped or belongs to the other user.
  EXPECT_EQ(seen.size(), made.size());
  EXPECT_EQ(ids, made);
  // Pinned ones lead; within each group the newest comes first.
  for (size_t i = 1; i < seen.size(); ++i) {
    bool a = seen[i - 1]["pinned"], b = seen[i]["pinned"];
    // As booleans, a >= b fails just when an unpinned note comes before a pinned one.
    EXPECT_TRUE(a >= b) << i;
    if (a == b) EXPECT_GE(seen[i - 1]["createdAt"], seen[i]["createdAt"]) << i;
  }
  // A symbol filter pages within that symbol only.
  auto btc = s.get("/asset-notes?symbol=btc&limit=100", t).body["items"];
  // The other user's BTC note would make this eight.
  EXPECT_EQ(btc.size(), 7u);
  for (const auto &n : btc) EXPECT_EQ(n["symbol"], "BTC");
}

TEST(Notes, RejectsBadInput) {
  TestServer s;
  auto t = token_of(s, "strict@example.com");
  auto id = create(s, t, "MSFT", "ok")["id"].get<std::string>();
  std::string at_limit;
  for (int i = 0; i < 16 * 1024; ++i) at_limit += "\xC3\xA9";  // 16,384 characters in 32 KiB
  // The limit counts characters, not bytes: this text is accepted, while one more character is
  // refused in the table below.
  EXPECT_EQ(create(s, t, "MSFT", at_limit)["content"].get<std::string>().size(), at_limit.size());

  struct Case {
    const char *what;
    std::string method, path;
    json body;
  };
  const Case cases[] = {
      {"blank content", "POST", "/asset-notes", {{"symbol", "MSFT"}, {"content", "   \n "}}},
      {"content not text", "POST", "/asset-notes", {{"symbol", "MSFT"}, {"content", 5}}},
      {"content over the limit", "POST", "/asset-notes", {{"symbol", "MSFT"}, {"content", at_limit + "x"}}},
      {"no symbol", "POST", "/asset-notes", {{"content", "x"}}},
      {"symbol with a space", "POST", "/asset-notes", {{"symbol", "MS FT"}, {"content", "x"}}},
      {"pinned not a boolean", "POST", "/asset-notes", {{"symbol", "MSFT"}, {"content", "x"}, {"pinned", "yes"}}},
      {"edit with nothing", "PATCH", "/asset-notes/" + id, json::object()},
      {"edit to blank", "PATCH", "/asset-notes/" + id, {{"content", ""}}},
  };
  for (const auto &c : cases) {
    auto r = c.method == "PATCH" ? patch(s, c.path, c.body, t) : s.post(c.path, c.body, t);
    EXPECT_EQ(r.status, 400) << c.what << ": " << r.raw;
  }
  // These are malformed in different ways: no separator, a missing or trailing part, and a number
  // with more digits than 64 bits can hold. The answer must be 400, not a silent restart from the
  // first page.
  for (const char *cursor : {"zzz", "2.5", "1.", "1.5x", "1.99999999999999999999999"})
    EXPECT_EQ(s.get(std::string("/asset-notes?cursor=") + cursor, t).status, 400) << cursor;
  // Nothing above changed the note.
  auto items = s.get("/asset-notes?symbol=MSFT", t).body["items"];
  // Two notes were created, and the newest comes first, so the older one is at index 1. A refused
  // POST for MSFT that had still been stored would raise the count.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]["content"], "ok");
}

TEST(Notes, DeletingTheAccountDeletesItsNotes) {
  TestServer s;
  auto t = token_of(s, "gone@example.com");
  create(s, t, "TSLA", "bye");
  ASSERT_EQ(s.del("/users/me", t).status / 100, 2);
  // Counting the whole table is enough, as this server has held a single note.
  EXPECT_EQ(s.ctx().db->one("SELECT COUNT(*) FROM asset_notes")->integer(0), 0);
}

}  // namespace veko::dev::test
