// Asset notes: list (pinned first, then newest), create, edit, pin toggle and delete.
// A note that is not the caller's answers 404 exactly like one that does not exist.
#include "notes.hpp"

#include <algorithm>
#include <cctype>

#include "crypto.hpp"
#include "db.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

constexpr int kPageDefault = 50;
constexpr int kPageMax = 100;
constexpr size_t kSymbolMax = 32;

// Own table, created on first start; a deleted account takes its notes with it.
const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS asset_notes (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  symbol TEXT NOT NULL,
  content TEXT NOT NULL,
  pinned INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS asset_notes_user_order ON asset_notes(user_id, pinned, seq);
CREATE INDEX IF NOT EXISTS asset_notes_user_symbol ON asset_notes(user_id, symbol, pinned, seq);
)sql";

// note_json reads columns 0 to 5 by position and the list route reads 3 and 6 (pinned and seq) for
// its cursor, so a new column goes at the end or those indexes move with it.
const char *kColumns = "id, symbol, content, pinned, created_at, updated_at, seq";

json note_json(const Row &r) {
  return {{"id", r.text(0)},        {"symbol", r.text(1)},   {"content", r.text(2)}, {"pinned", r.integer(3) != 0},
          {"createdAt", r.text(4)}, {"updatedAt", r.text(5)}};
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", two bytes long,
// counts as one character. The limit therefore treats accented and non-Latin text the same as
// ASCII.
size_t code_points(const std::string &s) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// Upper-cased and trimmed; printable ASCII without spaces (tickers, pairs, "GC=F", "^GSPC", "X:BTCUSD").
std::string note_symbol(const std::string &raw) {
  auto s = trim(raw);
  if (s.empty()) throw HttpError(400, "symbol is required", "validation");
  if (s.size() > kSymbolMax) throw HttpError(400, "symbol is too long", "validation");
  for (auto &ch : s) {
    auto u = static_cast<unsigned char>(ch);
    // Refusing everything outside 0x21 to 0x7e first means toupper sees plain ASCII, and a space
    // inside the symbol is an error instead of being dropped.
    if (u <= 0x20 || u >= 0x7f) throw HttpError(400, "symbol has characters a ticker cannot have", "validation");
    ch = static_cast<char>(std::toupper(u));
  }
  return s;
}

// Shared by create and edit. The text is trimmed before it is measured and returned, so a note of
// blanks is refused as empty and surrounding whitespace does not count towards the limit.
std::string note_content(const json &body) {
  if (!body.contains("content") || !body["content"].is_string())
    throw HttpError(400, "content must be text", "validation");
  auto text = trim(body["content"].get<std::string>());
  if (text.empty()) throw HttpError(400, "content is empty", "validation");
  if (code_points(text) > kNoteMaxChars)
    throw HttpError(400, "content is too long (at most " + std::to_string(kNoteMaxChars) + " characters)",
                    "validation");
  return text;
}

// Absent and null both give nullopt, which create turns into false and edit takes as "leave the
// pin as it is". A number such as 1 is refused, not converted.
std::optional<bool> pinned_field(const json &body) {
  if (!body.contains("pinned") || body["pinned"].is_null()) return std::nullopt;
  if (!body["pinned"].is_boolean()) throw HttpError(400, "pinned must be true or false", "validation");
  return body["pinned"].get<bool>();
}

std::optional<Row> owned(Context &ctx, const std::string &user, const std::string &id) {
  return ctx.db->one(std::string("SELECT ") + kColumns + " FROM asset_notes WHERE id = ? AND user_id = ?", {id, user});
}

// Also used after a write to read the row back, so the reply carries what the database stored.
Row require_owned(Context &ctx, const std::string &user, const std::string &id) {
  auto row = owned(ctx, user, id);
  if (!row) throw HttpError(404, "Note not found");
  return *row;
}

// "{pinned}.{seq}" of the last note of a page: the next page starts strictly after it.
struct Cursor {
  int64_t pinned, seq;
};

// "1.42" gives pinned 1 and seq 42. Text such as "2.42", "1." or "1.-3" is answered with 400.
Cursor parse_cursor(const std::string &text) {
  // Digits only after the dot: parse_int alone would also take a sign.
  bool ok = text.size() > 2 && (text[0] == '0' || text[0] == '1') && text[1] == '.' && text[2] != '-';
  auto seq = ok ? parse_int(std::string_view(text).substr(2)) : std::nullopt;
  if (!seq) throw HttpError(400, "cursor is not one this server gave", "validation");
  return {text[0] - '0', *seq};
}

}  // namespace

void register_note_routes(Api &api) {
  auto &ctx = api.ctx();
  ctx.db->transaction([&] {
    std::string script = kSchema;
    // Runs the script one statement at a time, cutting at each semicolon, so a statement holding a
    // semicolon of its own (a trigger, a string literal) would be split in two. The blank tail
    // after the last one is skipped.
    for (size_t start = 0; start < script.size();) {
      auto end = script.find(';', start);
      if (end == std::string::npos) end = script.size();
      auto stmt = trim(script.substr(start, end - start));
      if (!stmt.empty()) ctx.db->exec(stmt);
      start = end + 1;
    }
  });

  // Pinned notes first, then newest first; `cursor` continues after the page that gave it.
  api.get("/asset-notes", Access::User, [&ctx](Call &c) {
    int limit = c.query_count("limit", kPageDefault, kPageMax);
    std::string sql = std::string("SELECT ") + kColumns + " FROM asset_notes WHERE user_id = ?";
    std::vector<DbValue> params = {c.me().id};
    // The filter goes through the same normalisation as a stored symbol, so "btc" finds notes
    // saved under "BTC".
    if (auto symbol = c.query("symbol"); !trim(symbol).empty()) {
      sql += " AND symbol = ?";
      params.push_back(note_symbol(symbol));
    }
    if (auto cursor = c.query("cursor"); !cursor.empty()) {
      auto cur = parse_cursor(cursor);
      // Matches the sort order below: after cursor 1.42 come pinned notes with seq under 42, then
      // the unpinned ones. Unlike an offset, this does not repeat or skip rows when notes are
      // added between two pages.
      sql += " AND (pinned < ? OR (pinned = ? AND seq < ?))";
      params.insert(params.end(), {cur.pinned, cur.pinned, cur.seq});
    }
    sql += " ORDER BY pinned DESC, seq DESC LIMIT ?";
    // Built in place: pushing a temporary DbValue trips GCC 12's maybe-uninitialized warning at -O2.
    params.emplace_back(std::in_place_type<int64_t>, limit + 1);
    auto rows = ctx.db->query(sql, params);
    // The query asks for limit + 1 rows; the extra one only shows that another page exists. It is
    // dropped before the cursor is built, since the cursor must name the last note actually sent.
    bool more = rows.size() > static_cast<size_t>(limit);
    if (more) rows.pop_back();
    json items = json::array();
    for (const auto &r : rows) items.push_back(note_json(r));
    json next = more ? json(std::to_string(rows.back().integer(3)) + "." + std::to_string(rows.back().integer(6)))
                     : json(nullptr);
    c.reply({{"items", items}, {"nextCursor", next}});
  });

  api.post("/asset-notes", Access::User, [&ctx](Call &c) {
    // A missing or non-string symbol becomes empty text, so note_symbol answers both with "symbol
    // is required".
    auto symbol = note_symbol(c.body.value("symbol", json("")).is_string() ? c.body["symbol"].get<std::string>() : "");
    auto content = note_content(c.body);
    bool pinned = pinned_field(c.body).value_or(false);
    auto id = crypto::random_id("note_");
    auto now = iso_now();
    ctx.db->exec(
        "INSERT INTO asset_notes (id, user_id, symbol, content, pinned, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {id, c.me().id, symbol, content, int64_t{pinned}, now, now});
    c.reply(note_json(require_owned(ctx, c.me().id, id)), 201);
  });

  api.patch(R"(/asset-notes/([^/]+))", Access::User, [&ctx](Call &c) {
    const auto &user = c.me().id;
    auto id = c.param(1);
    bool has_content = c.body.contains("content");
    auto pinned = pinned_field(c.body);
    // A null pin counts as no change, whereas a null content counts as sent and is then refused by
    // note_content.
    if (!has_content && !pinned) throw HttpError(400, "nothing to change: send content or pinned", "validation");
    std::string content = has_content ? note_content(c.body) : std::string();
    auto n = ctx.db->transaction([&] {
      require_owned(ctx, user, id);
      // updated_at is set on each edit and comes first, so the optional columns can each start
      // with a comma. Parameters are pushed in the order of their placeholders.
      std::string sql = "UPDATE asset_notes SET updated_at = ?";
      std::vector<DbValue> params = {iso_now()};
      if (has_content) {
        sql += ", content = ?";
        params.push_back(content);
      }
      if (pinned) {
        sql += ", pinned = ?";
        params.emplace_back(std::in_place_type<int64_t>, *pinned);
      }
      sql += " WHERE id = ? AND user_id = ?";
      params.insert(params.end(), {id, user});
      return ctx.db->exec(sql, params);
    });
    if (n == 0) throw HttpError(404, "Note not found");
    c.reply(note_json(require_owned(ctx, user, id)));
  });

  // Toggles the pin; the client sends no body.
  api.post(R"(/asset-notes/([^/]+)/pin)", Access::User, [&ctx](Call &c) {
    const auto &user = c.me().id;
    auto id = c.param(1);
    // The flip is computed inside the statement (1 - 1 = 0, 1 - 0 = 1), so two toggles arriving
    // together both count, which a separate read and write would not ensure.
    auto n = ctx.db->exec("UPDATE asset_notes SET pinned = 1 - pinned, updated_at = ? WHERE id = ? AND user_id = ?",
                          {iso_now(), id, user});
    if (n == 0) throw HttpError(404, "Note not found");
    c.reply(note_json(require_owned(ctx, user, id)));
  });

  api.del(R"(/asset-notes/([^/]+))", Access::User, [&ctx](Call &c) {
    auto n = ctx.db->exec("DELETE FROM asset_notes WHERE id = ? AND user_id = ?", {c.param(1), c.me().id});
    if (n == 0) throw HttpError(404, "Note not found");
    c.reply({{"deleted", true}, {"id", c.param(1)}});
  });
}

}  // namespace veko::dev
