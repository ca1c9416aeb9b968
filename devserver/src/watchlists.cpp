// Watchlists, their items, the folder tree, Top Movers and the daily price history the
// Explorer's performance table reads. Every row belongs to the token's user.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "crypto.hpp"
#include "market.hpp"
#include "routes.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

constexpr size_t kMaxNameLength = 60;
constexpr int64_t kMaxWatchlists = 50;
constexpr int64_t kMaxItems = 1000;
constexpr size_t kMaxFolders = 1000;
constexpr size_t kMaxFolderDocumentBytes = 256 * 1024;
constexpr size_t kMaxFolderIdLength = 100;
constexpr size_t kMaxFolderNameLength = 200;
constexpr int64_t kDay = 86400;

std::string upper(std::string s) {
  for (auto &ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

bool ends_with(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Characters, not bytes: names are shown in a 60-character editor.
size_t utf8_length(const std::string &s) {
  // Bytes of the form 10xxxxxx continue a character and are not counted, so "é" stored as C3 A9 is
  // 1, while a letter followed by a separate combining accent is 2.
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string watchlist_name(const json &body) {
  if (!body.contains("name") || !body["name"].is_string())
    throw HttpError(400, "Watchlist name is required", "validation");
  auto name = trim(body["name"].get<std::string>());
  if (name.empty()) throw HttpError(400, "Watchlist name is required", "validation");
  if (utf8_length(name) > kMaxNameLength)
    throw HttpError(400, "Watchlist name is longer than " + std::to_string(kMaxNameLength) + " characters",
                    "validation");
  return name;
}

// Reads its columns by position, so a row must hold them in this order, whether queried or built
// by hand as in the add route. The caller passes `now` so that a whole list is quoted at one
// moment. A symbol the market does not find still gives an item, but without currency, exchange or
// price fields.
json item_json(Context &ctx, const Row &r, int64_t now) {
  // id, symbol, asset_type, added_at
  json j = {{"id", r.text(0)}, {"symbol", r.text(1)}, {"assetType", r.text(2)}, {"addedAt", r.text(3)}};
  if (const auto *inst = ctx.market->find(r.text(1))) {
    auto q = ctx.market->quote(*inst, now);
    j["name"] = inst->name;
    j["currency"] = inst->currency;
    j["exchange"] = inst->exchange;
    j["currentPrice"] = q.price;
    j["dayChange"] = q.change;
    j["dayChangePercent"] = q.change_pct;
  } else {
    j["name"] = r.text(1);
  }
  return j;
}

json watchlist_json(Context &ctx, const std::string &id, const std::string &name, bool is_default) {
  auto now = ctx.market->now();
  json items = json::array();
  for (const auto &r : ctx.db->query(
           "SELECT id, symbol, asset_type, added_at FROM watchlist_items WHERE watchlist_id = ? ORDER BY rowid", {id}))
    items.push_back(item_json(ctx, r, now));
  return {{"id", id}, {"name", name}, {"isDefault", is_default}, {"items", items}};
}

// A user always has a watchlist: the first read of a new account makes "Main".
void ensure_default(Context &ctx, const std::string &user_id) {
  // Check and insert share a transaction: done apart, two simultaneous first reads could each find
  // no list and each add a "Main".
  ctx.db->transaction([&] {
    if (ctx.db->one("SELECT 1 FROM watchlists WHERE user_id = ?", {user_id})) return;
    ctx.db->exec("INSERT INTO watchlists (id, user_id, name, is_default, created_at) VALUES (?, ?, 'Main', 1, ?)",
                 {crypto::random_id("wl_"), user_id, iso_now()});
  });
}

// The default is the one marked so, else the oldest.
std::optional<Row> default_watchlist(Context &ctx, const std::string &user_id) {
  return ctx.db->one(
      "SELECT id, name, is_default FROM watchlists WHERE user_id = ? ORDER BY is_default DESC, rowid LIMIT 1",
      {user_id});
}

// 404 for another user's id as for an unknown one.
Row own_watchlist(Context &ctx, const std::string &user_id, const std::string &id) {
  auto r = ctx.db->one("SELECT id, name, is_default FROM watchlists WHERE id = ? AND user_id = ?", {id, user_id});
  if (!r) throw HttpError(404, "Watchlist not found");
  return *r;
}

// The server form of the folder tree, checked and normalised: parents that do not exist and
// parent links that would form a cycle become root folders; symbols are de-duplicated.
json normalise_folders(const json &body) {
  // Malformed input is refused with a 400, while bad parent links are repaired. The first pass
  // checks and copies the folders and collects their ids, the second drops parents that are not
  // among those ids, and the third cuts cycles. Fields other than the five copied here are
  // dropped.
  if (!body.contains("folders") || !body["folders"].is_array())
    throw HttpError(400, "folders must be a list", "validation");
  const auto &in = body["folders"];
  if (in.size() > kMaxFolders)
    throw HttpError(400, "Too many folders (at most " + std::to_string(kMaxFolders) + ")", "validation");
  if (in.dump().size() > kMaxFolderDocumentBytes)
    throw HttpError(400, "Folder document is larger than " + std::to_string(kMaxFolderDocumentBytes / 1024) + " KiB",
                    "validation");
  json out = json::array();
  std::unordered_set<std::string> ids;
  for (const auto &f : in) {
    if (!f.is_object()) throw HttpError(400, "Each folder must be an object", "validation");
    if (!f.contains("id") || !f["id"].is_string() || f["id"].get<std::string>().empty() ||
        f["id"].get<std::string>().size() > kMaxFolderIdLength)
      throw HttpError(400, "Each folder needs an id", "validation");
    auto id = f["id"].get<std::string>();
    // A repeat is refused and not repaired, because a parentId naming it would have two possible
    // targets.
    if (!ids.insert(id).second) throw HttpError(400, "Folder id " + id + " appears twice", "validation");
    if (!f.contains("name") || !f["name"].is_string() ||
        utf8_length(f["name"].get<std::string>()) > kMaxFolderNameLength)
      throw HttpError(400, "Folder " + id + " needs a name", "validation");
    json parent = nullptr;
    if (f.contains("parentId") && !f["parentId"].is_null()) {
      if (!f["parentId"].is_string()) throw HttpError(400, "Folder " + id + " has an invalid parentId", "validation");
      parent = f["parentId"];
    }
    json symbols = json::array();
    std::unordered_set<std::string> seen;
    if (f.contains("symbols")) {
      if (!f["symbols"].is_array()) throw HttpError(400, "Folder " + id + " symbols must be a list", "validation");
      for (const auto &s : f["symbols"]) {
        if (!s.is_string() || s.get<std::string>().empty())
          throw HttpError(400, "Folder " + id + " holds a symbol that is not text", "validation");
        if (seen.insert(s.get<std::string>()).second) symbols.push_back(s);
      }
    }
    // Missing or non-boolean values count as expanded. The order of the tests matters: get<bool>
    // throws on a value that is not a boolean, so it must come last.
    bool expanded = !f.contains("expanded") || !f["expanded"].is_boolean() || f["expanded"].get<bool>();
    out.push_back(
        {{"id", id}, {"name", f["name"]}, {"parentId", parent}, {"symbols", symbols}, {"expanded", expanded}});
  }
  std::unordered_map<std::string, std::string> parent_of;
  // Runs only after the whole list is read, since a child may stand before its parent and `ids` is
  // incomplete until then. Links that survive go into parent_of, which holds no entry for a root
  // folder.
  for (auto &f : out) {
    if (f["parentId"].is_string() && !ids.count(f["parentId"].get<std::string>())) f["parentId"] = nullptr;
    if (f["parentId"].is_string()) parent_of[f["id"]] = f["parentId"];
  }
  for (auto &f : out) {
    // Walk up; meeting the folder again means a cycle, which is cut at this folder.
    std::string start = f["id"], at = start;
    // The step limit ends walks that enter a cycle their start is not part of: with C under A, and
    // A and B under each other, a walk from C circles A and B and never meets C again.
    for (size_t steps = 0; parent_of.count(at) && steps <= out.size(); ++steps) {
      at = parent_of[at];
      if (at == start) {
        // The entry must leave parent_of as well, or the other members would be cut too. With A
        // under B and B under A, the walk from A returns to A and makes it a root; the walk from B
        // then stops at A, so B stays its child.
        f["parentId"] = nullptr;
        parent_of.erase(start);
        break;
      }
    }
  }
  return out;
}

// Stocks of one market: "US" (the default) or an exchange code matching the symbol suffix
// (".MC", ".PA", ".XETRA", ".LSE", ...) or the exchange name.
bool on_exchange(const Instrument &inst, const std::string &code) {
  // The code must arrive in upper case, as the movers route sends it; only the instrument's side
  // is upper-cased here. A US stock needs both the region and a symbol without a dot.
  if (code.empty() || code == "US") return inst.region == "US" && inst.symbol.find('.') == std::string::npos;
  return ends_with(upper(inst.symbol), "." + code) || upper(inst.exchange) == code;
}

json movers(Context &ctx, const std::string &kind, const std::string &exchange, int top) {
  const std::string type = kind == "stocks" ? "STOCK" : kind == "crypto" ? "CRYPTO" : "FOREX";
  auto now = ctx.market->now();
  struct Mover {
    const Instrument *inst;
    Quote q;
  };
  std::vector<Mover> all;
  for (const auto &inst : ctx.market->universe()) {
    if (inst.type != type || inst.index || inst.etf) continue;
    if (type == "STOCK" && !on_exchange(inst, exchange)) continue;
    all.push_back({&inst, ctx.market->quote(inst, now)});
  }
  auto row = [](const Mover &m) {
    return json{{"symbol", m.inst->symbol},
                {"name", m.inst->name},
                {"price", m.q.price},
                {"change", m.q.change},
                {"percent_change", m.q.change_pct},
                {"volume", m.q.volume},
                {"currency", m.inst->currency},
                {"exchange", m.inst->exchange}};
  };
  std::stable_sort(all.begin(), all.end(),
                   [](const Mover &a, const Mover &b) { return a.q.change_pct > b.q.change_pct; });
  json gainers = json::array(), losers = json::array();
  for (const auto &m : all)
    if (m.q.change_pct > 0 && static_cast<int>(gainers.size()) < top) gainers.push_back(row(m));
  // Read from the back, so the steepest fall comes first: changes of 5, 0, -1 and -4 with top 1
  // give 5 as the gainer and -4 as the loser. An unchanged instrument enters neither list, and
  // either list may be shorter than `top`.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->q.change_pct < 0 && static_cast<int>(losers.size()) < top) losers.push_back(row(*it));
  std::string label = type == "STOCK" ? (exchange.empty() ? "US" : exchange) : type == "CRYPTO" ? "CRYPTO" : "FX";
  return {{"gainers", gainers}, {"losers", losers}, {"exchange", label}};
}

// "YYYY-MM-DD" (or a longer ISO text) to the UTC midnight in seconds; nullopt when unreadable.
std::optional<int64_t> day_of(const std::string &text) {
  int y, m, d;
  // Whatever follows the date is ignored, so "2026-01-02T15:00:00Z" gives midnight of 2 January.
  // The length test refuses short forms such as "2026-1-2".
  if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  return static_cast<int64_t>(timegm(&tm));
}

// Spans are fixed numbers of seconds back from `now`, not calendar steps. They use the longest
// case, 31 days for a month, 92 for three and 366 for a year, so a long month or a leap year still
// fits.
int64_t range_start(const std::string &range, int64_t now) {
  if (range == "1D") return now - kDay;
  if (range == "1W") return now - 7 * kDay;
  if (range == "1M") return now - 31 * kDay;
  if (range == "3M") return now - 92 * kDay;
  if (range == "5Y") return now - 5 * 366 * kDay;
  return now - 366 * kDay;  // "1Y" and anything unknown
}

// Seconds per bar of a timeframe ("5Min", "15Min", "1Hour") or interval ("minute", "hourly"); 0 for daily.
int64_t bar_step(const std::string &frame) {
  if (frame == "1Min" || frame == "minute") return 60;
  if (frame == "5Min") return 300;
  if (frame == "15Min") return 900;
  if (frame == "30Min") return 1800;
  if (frame == "1Hour" || frame == "hourly" || frame == "hour") return 3600;
  return 0;
}

// Bars of one instrument between two moments (inclusive): daily, or intraday when `step` is set.
json bars_between(Context &ctx, const std::string &symbol, int64_t from, int64_t to, int64_t step = 0) {
  const auto *inst = ctx.market->find(symbol);
  if (!inst) throw HttpError(404, "Unknown symbol " + symbol);
  auto now = ctx.market->now();
  to = std::min(to, now);
  json out = json::array();
  if (step) {
    from = std::max(from, to - 31 * kDay);  // at most a month of intraday bars
    // The retry for fewer than two bars ignores `from`. It starts 12 hours before the UTC midnight
    // of the trading day, which leaves room for a session that opens before that midnight.
    auto bars = ctx.market->intraday_bars(*inst, from, to, step);
    // A window that only covers closed hours (a Monday morning's last day) shows the last session instead.
    if (bars.size() < 2)
      bars = ctx.market->intraday_bars(*inst, ctx.market->trading_day(*inst, to) * kDay - kDay / 2, to, step);
    for (const auto &b : bars)
      out.push_back({{"time", b.time},
                     {"date", b.date},
                     {"open", b.open},
                     {"high", b.high},
                     {"low", b.low},
                     {"close", b.close},
                     {"volume", b.volume}});
    return out;
  }
  // daily_bars takes a count of days and not a start, so the distance from `from` to now becomes
  // that count, with two spare for the part days at either end. One week gives 7 + 2 = 9, five
  // years 5 * 366 + 2 = 1832, which is also the cap; a `from` in the future gives the minimum of
  // 2.
  int days = static_cast<int>(std::clamp<int64_t>((now - from) / kDay + 2, 2, 5 * 366 + 2));
  for (const auto &b : ctx.market->daily_bars(*inst, days, now)) {
    // A daily bar is taken to cover the 24 hours from its time, so it stays if part of them lies
    // in the window. With `from` at 15:00, a bar dated midnight of that same day is kept.
    if (b.time + kDay <= from || b.time > to) continue;
    out.push_back({{"time", b.time},
                   {"date", b.date},
                   {"open", b.open},
                   {"high", b.high},
                   {"low", b.low},
                   {"close", b.close},
                   {"volume", b.volume}});
  }
  return out;
}

std::string required_query(Call &c, const std::string &key) {
  auto v = c.query(key);
  if (v.empty()) throw HttpError(400, key + " is required", "validation");
  return v;
}

}  // namespace

void register_watchlist_routes(Api &api) {
  // The handlers capture the Context by reference and run after this function has returned, so the
  // Context must outlive the registered routes.
  auto &ctx = api.ctx();

  api.get("/watchlists/all", Access::User, [&ctx](Call &c) {
    ensure_default(ctx, c.me().id);
    json out = json::array();
    for (const auto &r :
         ctx.db->query("SELECT id, name, is_default FROM watchlists WHERE user_id = ? ORDER BY rowid", {c.me().id}))
      out.push_back(watchlist_json(ctx, r.text(0), r.text(1), r.integer(2) != 0));
    c.reply(out);
  });

  api.get("/watchlists/default", Access::User, [&ctx](Call &c) {
    ensure_default(ctx, c.me().id);
    auto r = default_watchlist(ctx, c.me().id);
    if (!r) throw HttpError(404, "Watchlist not found");
    c.reply(watchlist_json(ctx, r->text(0), r->text(1), true));
  });

  api.get("/watchlists/folders", Access::User, [&ctx](Call &c) {
    auto r = ctx.db->one("SELECT document FROM watchlist_folders WHERE user_id = ?", {c.me().id});
    // A stored text that fails to parse becomes a discarded value instead of an exception; that is
    // not an array, so the next line answers an empty list.
    json doc = r ? json::parse(r->text(0), nullptr, false) : json::array();
    c.reply(doc.is_array() ? doc : json::array());
  });

  api.put("/watchlists/folders", Access::User, [&ctx](Call &c) {
    auto folders = normalise_folders(c.body);
    ctx.db->exec(
        "INSERT INTO watchlist_folders (user_id, document, updated_at) VALUES (?, ?, ?) "
        "ON CONFLICT(user_id) DO UPDATE SET document = excluded.document, updated_at = excluded.updated_at",
        {c.me().id, folders.dump(), iso_now()});
    c.reply(folders);
  });

  api.post("/watchlists", Access::User, [&ctx](Call &c) {
    auto name = watchlist_name(c.body);
    auto id = crypto::random_id("wl_");
    ctx.db->transaction([&] {
      // Counted inside the transaction that inserts: done apart, two requests could both see 49
      // lists and end up with 51. The count also decides the stored default mark, which goes to a
      // list made when the user has none.
      auto n = ctx.db->one("SELECT COUNT(*) FROM watchlists WHERE user_id = ?", {c.me().id})->integer(0);
      if (n >= kMaxWatchlists)
        throw HttpError(409, "At most " + std::to_string(kMaxWatchlists) + " watchlists", "limit");
      ctx.db->exec("INSERT INTO watchlists (id, user_id, name, is_default, created_at) VALUES (?, ?, ?, ?, ?)",
                   {id, c.me().id, name, int64_t(n == 0 ? 1 : 0), iso_now()});
    });
    c.reply(watchlist_json(ctx, id, name, false), 201);
  });

  api.patch(R"(/watchlists/([^/]+))", Access::User, [&ctx](Call &c) {
    auto name = watchlist_name(c.body);
    // Called for its 404 alone: for a foreign id the update below would match no row and the route
    // would still answer success.
    own_watchlist(ctx, c.me().id, c.param(1));
    ctx.db->exec("UPDATE watchlists SET name = ? WHERE id = ? AND user_id = ?", {name, c.param(1), c.me().id});
    c.reply({{"id", c.param(1)}, {"name", name}});
  });

  api.del(R"(/watchlists/([^/]+))", Access::User, [&ctx](Call &c) {
    if (ctx.db->exec("DELETE FROM watchlists WHERE id = ? AND user_id = ?", {c.param(1), c.me().id}) == 0)
      throw HttpError(404, "Watchlist not found");
    c.reply({{"deleted", true}});
  });

  api.post(R"(/watchlists/([^/]+)/items)", Access::User, [&ctx](Call &c) {
    auto list = own_watchlist(ctx, c.me().id, c.param(1));
    if (!c.body.contains("symbol") || !c.body["symbol"].is_string() ||
        trim(c.body["symbol"].get<std::string>()).empty())
      throw HttpError(400, "symbol is required", "validation");
    auto asked = trim(c.body["symbol"].get<std::string>());
    // The type is checked but not used further: the item takes the instrument's own kind, even
    // when the request names another valid one. A null counts as absent.
    if (c.body.contains("type") && !c.body["type"].is_null()) {
      auto t = c.body["type"].is_string() ? upper(c.body["type"].get<std::string>()) : "";
      if (t != "STOCK" && t != "CRYPTO" && t != "FOREX" && t != "COMMODITY")
        throw HttpError(400, "type must be STOCK, CRYPTO, FOREX or COMMODITY", "validation");
    }
    const auto *inst = ctx.market->find(asked);
    if (!inst) throw HttpError(400, "Unknown symbol " + asked, "unknown_symbol");
    // The item keeps the instrument's own spelling and kind; adding it twice answers the first.
    auto row = ctx.db->transaction([&] {
      // Searched by the instrument's symbol and not the text asked for, since that is the spelling
      // stored. Coming before the limit check, the search lets a full list still answer 200 for a
      // symbol it holds.
      auto existing = ctx.db->one(
          "SELECT id, symbol, asset_type, added_at FROM watchlist_items WHERE watchlist_id = ? AND symbol = ?",
          {list.text(0), inst->symbol});
      if (existing) return std::make_pair(*existing, false);
      auto n = ctx.db->one("SELECT COUNT(*) FROM watchlist_items WHERE watchlist_id = ?", {list.text(0)})->integer(0);
      if (n >= kMaxItems)
        throw HttpError(409, "At most " + std::to_string(kMaxItems) + " items per watchlist", "limit");
      auto id = crypto::random_id("wli_");
      auto at = iso_now();
      ctx.db->exec(
          "INSERT INTO watchlist_items (id, watchlist_id, symbol, asset_type, added_at) VALUES (?, ?, ?, ?, ?)",
          {id, list.text(0), inst->symbol, inst->type, at});
      // Same column order as the select above, so item_json can read either row; the flag picks
      // 201 for a new item and 200 for an existing one.
      return std::make_pair(Row({id, inst->symbol, inst->type, at}), true);
    });
    c.reply(item_json(ctx, row.first, ctx.market->now()), row.second ? 201 : 200);
  });

  api.del(R"(/watchlists/([^/]+)/items/([^/]+))", Access::User, [&ctx](Call &c) {
    auto list = own_watchlist(ctx, c.me().id, c.param(1));
    if (ctx.db->exec("DELETE FROM watchlist_items WHERE id = ? AND watchlist_id = ?", {c.param(2), list.text(0)}) == 0)
      throw HttpError(404, "Item not found");
    c.reply({{"deleted", true}});
  });

  // Top Movers of the Explorer: the day's biggest gainers and losers of one asset kind.
  api.get(R"(/movers/(stocks|crypto|forex))", Access::Public, [&ctx](Call &c) {
    c.reply(movers(ctx, c.param(1), upper(trim(c.query("exchange"))), c.query_count("top", 10, 50)));
  });

  // Daily price history (every timeframe answers daily bars).
  api.get("/stocks/bars", Access::Public, [&ctx](Call &c) {
    auto now = ctx.market->now();
    // Range and bar size are independent: "5Min" over "1Y" gives a non-zero step, so bars_between
    // answers intraday bars, and at most the last 31 days of them.
    c.reply(bars_between(ctx, required_query(c, "symbol"), range_start(c.query("range", "1Y"), now), now,
                         bar_step(c.query("timeframe"))));
  });
  api.get("/crypto/bars", Access::Public, [&ctx](Call &c) {
    auto now = ctx.market->now();
    auto from = day_of(c.query("start")).value_or(now - 366 * kDay);
    // Ends at the last second of the named day: "2026-01-02" gives its midnight plus 86399
    // seconds, 23:59:59. Without a readable end the sum lies ahead of now, and bars_between cuts
    // it back.
    auto to = day_of(c.query("end")).value_or(now) + kDay - 1;
    c.reply(bars_between(ctx, required_query(c, "symbol"), from, to, bar_step(c.query("timeframe"))));
  });
  for (auto [path, key] : {std::pair{"/forex/timeseries", "pair"}, std::pair{"/commodities/timeseries", "symbol"}}) {
    // The routes differ in the parameter that names the symbol. The init-capture gives each
    // handler its own copy of that name; a structured binding cannot be captured by plain name
    // before C++20.
    api.get(path, Access::Public, [&ctx, key = std::string(key)](Call &c) {
      auto now = ctx.market->now();
      auto from = day_of(c.query("start_date")).value_or(now - 366 * kDay);
      auto to = day_of(c.query("end_date")).value_or(now) + kDay - 1;
      c.reply({{"data", bars_between(ctx, required_query(c, key), from, to, bar_step(c.query("interval")))}});
    });
  }
}

}  // namespace veko::dev
