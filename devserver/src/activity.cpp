/*
 * Turns finished chat turns into rows of the activity table and serves those rows to their owner.
 * On the write side, record_turn_activity walks an Answer's completed tool steps, classifies each
 * with tool_category and adds the decision last. On the read side, the routes select the shared
 * column list, and item_json turns each row into the JSON a client sees. Paging follows the pair
 * of time and id, so the strictly increasing times given at write time also settle the reading
 * order. The SQL for rows filters by user id, which is how one user's log stays apart from
 * another's.
 */
#include "activity.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "crypto.hpp"
#include "http.hpp"
#include "routes.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

constexpr int kPageDefault = 30;
constexpr int kPageMax = 100;
constexpr size_t kMaxTicker = 32;
constexpr size_t kMaxCursor = 128;

bool ends_with(const std::string &s, const std::string &tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool starts_with(const std::string &s, const std::string &head) { return s.rfind(head, 0) == 0; }

// The instrument a tool call was about: `symbol` or `ticker`, else the first of `symbols` or `tickers`.
std::string ticker_of(const json &args) {
  // Arguments that are not an object, and lists whose first entry is not a string, lead to an
  // empty ticker, which is later stored as NULL.
  if (!args.is_object()) return {};
  std::string t;
  for (const char *key : {"symbol", "ticker"})
    if (t.empty() && args.contains(key) && args[key].is_string()) t = args[key].get<std::string>();
  for (const char *key : {"symbols", "tickers"})
    if (t.empty() && args.contains(key) && args[key].is_array() && !args[key].empty() && args[key][0].is_string())
      t = args[key][0].get<std::string>();
  // Upper-cased byte by byte and then cut, so {"symbols": ["aapl", "msft"]} gives "AAPL".
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return t.substr(0, kMaxTicker);
}

// A missing key and a value of another type both read as empty text. The argument must be a JSON
// object or null for contains to be meaningful.
std::string text_of(const json &j, const char *key) {
  return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

// The order is a contract with item_json, which reads columns by position: id is 0 and
// output_preview is 12. The list page also takes columns 8 and 0 for its cursor. Add new columns
// at the end or renumber those reads.
const char *kColumns =
    "id, source, kind, category, icon, ticker, verb, status, occurred_at, seen, tool_call_id, detail, output_preview";

// The nullable columns (ticker, tool call id, detail and preview) are left out of the object when
// NULL, so a client has to test for the key.
json item_json(const Row &r, bool with_preview) {
  json item = {{"id", r.text(0)},       {"source", r.text(1)},     {"kind", r.text(2)},
               {"category", r.text(3)}, {"icon", r.text(4)},       {"verb", r.text(6)},
               {"status", r.text(7)},   {"occurredAt", r.text(8)}, {"seen", r.integer(9) != 0}};
  if (!r.is_null(5)) item["ticker"] = r.text(5);
  if (!r.is_null(10)) item["toolCallId"] = r.text(10);
  if (!r.is_null(11)) item["detail"] = json::parse(r.text(11), nullptr, false);
  if (with_preview && !r.is_null(12)) item["outputPreview"] = r.text(12);
  return item;
}

// A cursor names the last item of a page: "{occurredAt}|{id}". Items after it in the order come next.
struct Cursor {
  std::string occurred_at, id;
};

// Splits at the first bar and checks only the shape: both halves must be non-empty and the whole
// at most 128 bytes. "|act_9" and "T|" are refused with a 400, while "T|act_9" gives time "T" and
// id "act_9".
Cursor parse_cursor(const std::string &text) {
  auto bar = text.find('|');
  if (text.size() > kMaxCursor || bar == std::string::npos || bar == 0 || bar + 1 == text.size())
    throw HttpError(400, "before is not a cursor from this list", "validation");
  return {text.substr(0, bar), text.substr(bar + 1)};
}

// Another user's row comes back as no row at all, so the item route answers 404 both for a foreign
// id and for one that does not exist.
std::optional<Row> owned(Context &ctx, const std::string &user_id, const std::string &id) {
  return ctx.db->one(std::string("SELECT ") + kColumns + " FROM activity WHERE id = ? AND user_id = ?", {id, user_id});
}

}  // namespace

// Exact names win, then the patterns run from specific to general, and the first match decides.
// "search_news" becomes NEWS because the word test comes before the "search_" prefix;
// "search_patents" falls through to GENERIC with the search icon.
ToolCategory tool_category(const std::string &tool) {
  // Built once on the first call and only read afterwards, so later calls cost one hash lookup.
  static const std::unordered_map<std::string, ToolCategory> exact = [] {
    std::unordered_map<std::string, ToolCategory> m;
    auto put = [&m](std::initializer_list<const char *> names, const char *category, const char *icon) {
      for (const char *n : names) m[n] = {category, icon};
    };
    put({"get_realtime_price", "get_crypto_price", "get_forex_quote", "get_commodity_price", "get_stock_movers",
         "get_crypto_movers"},
        "PRICE", "activity");
    put({"get_technical_summary"}, "TECHNICALS", "chart-line");
    put({"get_stock_fundamentals", "calculate_metrics", "get_analyst_ratings"}, "FUNDAMENTALS", "file-text");
    put({"get_earnings_history", "get_earnings_calendar"}, "EARNINGS", "calendar");
    put({"get_company_news", "get_market_news", "get_news_sentiment", "crawl_news_site", "fetch_article_detail"},
        "NEWS", "newspaper");
    put({"xai_web_search"}, "NEWS", "globe");
    put({"xai_x_search"}, "NEWS", "search");
    put({"get_unusual_options_activity", "get_gamma_exposure", "get_options_chain"}, "OPTIONS_FLOW", "layers");
    put({"get_options_flow_summary", "get_dark_pool_prints"}, "DARK_POOLS", "eye-off");
    put({"get_insider_trades"}, "INSIDERS", "user-check");
    put({"get_politician_trades", "get_congress_trades"}, "CONGRESS", "landmark");
    put({"search_sec_filings"}, "SEC", "folder");
    put({"get_macro_indicators", "get_macro_indicator"}, "MACRO", "globe");
    put({"screen_stocks", "screen_stocks_by_fundamentals", "screen_stocks_global"}, "SCREEN", "filter");
    put({"get_portfolio_holdings", "get_portfolio_performance"}, "PORTFOLIO", "briefcase");
    return m;
  }();
  if (auto it = exact.find(tool); it != exact.end()) return it->second;
  for (const char *t : {"_rsi", "_ema", "_sma", "_macd", "_bbands", "_atr", "_stochastic", "_historical", "_intraday"})
    if (ends_with(tool, t)) return {"TECHNICALS", "chart-line"};
  if (ends_with(tool, "_metrics")) return {"FUNDAMENTALS", "file-text"};
  if (starts_with(tool, "get_") && (ends_with(tool, "_price") || ends_with(tool, "_quote")))
    return {"PRICE", "activity"};
  for (const char *w : {"news", "sentiment", "article"})
    if (tool.find(w) != std::string::npos) return {"NEWS", "newspaper"};
  if (starts_with(tool, "compare_")) return {"TECHNICALS", "chart-line"};
  if (starts_with(tool, "search_")) return {"GENERIC", "search"};
  return {"GENERIC", "activity"};
}

void record_turn_activity(Context &ctx, const std::string &user_id, const Answer &answer,
                          const std::map<std::string, int64_t> &completed_ms, int64_t ended_ms) {
  int64_t last = 0;
  // Never repeats or goes back within the turn. Finish times 1000, 1000 and 990 are stored as
  // 1000, 1001 and 1002, which keeps the order of the steps even when calls end in the same
  // millisecond.
  auto next_time = [&last](int64_t at) {
    last = std::max(at, last + 1);
    return iso_from_millis(last);
  };
  const char *insert =
      "INSERT INTO activity (id, user_id, source, kind, category, icon, ticker, verb, status, occurred_at, seen, "
      "tool_call_id, detail, output_preview) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  auto nullable = [](const std::string &s) -> DbValue { return s.empty() ? DbValue(nullptr) : DbValue(s); };
  ctx.db->transaction([&] {
    for (const auto &step : answer.tool_steps) {
      auto tool = text_of(step, "tool");
      // Steps without a tool name or marked synthetic leave no row and use up no timestamp.
      if (tool.empty() || step.value("synthetic", false)) continue;
      auto call = text_of(step, "toolCallId");
      auto done = completed_ms.find(call);
      auto cat = tool_category(tool);
      auto verb = text_of(step, "displayName");
      // The user watched these arrive in the chat; only decisions wait to be looked at.
      ctx.db->exec(insert, {crypto::random_id("act_"), user_id, std::string("chat"), std::string("reading"),
                            cat.category, cat.icon, nullable(ticker_of(step.value("args", json::object()))),
                            verb.empty() ? std::string("Analyzing market data") : verb, std::string("done"),
                            next_time(done == completed_ms.end() ? ended_ms : done->second), int64_t{1}, nullable(call),
                            nullptr, nullable(text_of(step, "output_preview"))});
    }
    const auto &d = answer.decision;
    // Leaves only the transaction's callback, after the readings have been inserted.
    // compose_answer records a decision when it answers about a single instrument; other turns end
    // here.
    if (!d.is_object()) return;
    // These keys are the ones single_decision writes. The object is const here, where operator[]
    // requires the key to exist, so both places have to change together.
    json detail = {{"stanceLabel", d["stanceLabel"]}, {"action", d["action"]},
                   {"thesis", d["thesis"]},           {"signals", d["signals"]},
                   {"riskFactors", d["riskFactors"]}, {"guardFailures", d["guardFailures"]}};
    // Stored unseen, unlike the readings. A vetoed action becomes status "vetoed", and the time
    // falls after the last reading even if that one finished at ended_ms.
    ctx.db->exec(insert, {crypto::random_id("act_"), user_id, std::string("analyst"), std::string("decision"),
                          std::string("GENERIC"), std::string("flag"), nullable(text_of(d, "ticker")),
                          text_of(d, "verb"), std::string(d["action"] == "VETOED" ? "vetoed" : "done"),
                          next_time(ended_ms), int64_t{0}, nullptr, detail.dump(), nullptr});
  });
}

void register_activity_routes(Api &api) {
  auto &ctx = api.ctx();

  // Newest first (time, then id, both descending); `before` continues after the page that gave it.
  api.get("/activity", Access::User, [&ctx](Call &c) {
    int limit = c.query_count("limit", kPageDefault, kPageMax);
    std::string sql = std::string("SELECT ") + kColumns + " FROM activity WHERE user_id = ?";
    std::vector<DbValue> params = {c.me().id};
    if (auto before = c.query("before"); !before.empty()) {
      auto cur = parse_cursor(before);
      // Resumes strictly after the cursor in descending order. With the cursor at time T and id
      // "act_5", rows older than T follow, and so does "act_3" at T itself, but not "act_5" again.
      sql += " AND (occurred_at < ? OR (occurred_at = ? AND id < ?))";
      params.insert(params.end(), {cur.occurred_at, cur.occurred_at, cur.id});
    }
    sql += " ORDER BY occurred_at DESC, id DESC LIMIT ?";
    // Asks for one row more than the page holds: 31 rows for a limit of 30 prove that another page
    // exists. The extra row is dropped before the cursor is taken from the last row shown.
    params.push_back(int64_t{limit} + 1);
    auto rows = ctx.db->query(sql, params);
    bool more = rows.size() > static_cast<size_t>(limit);
    if (more) rows.pop_back();
    json items = json::array();
    // The preview can be long: a page leaves it out and the item's own route gives it.
    for (const auto &r : rows) items.push_back(item_json(r, false));
    json next = more ? json(rows.back().text(8) + "|" + rows.back().text(0)) : json(nullptr);
    c.reply({{"items", items}, {"nextCursor", next}});
  });

  api.get(R"(/activity/([^/]+))", Access::User, [&ctx](Call &c) {
    auto row = owned(ctx, c.me().id, c.param(1));
    if (!row) throw HttpError(404, "Activity not found");
    c.reply(item_json(*row, true));
  });

  api.post(R"(/activity/([^/]+)/seen)", Access::User, [&ctx](Call &c) {
    // A count of zero updated rows means that this user has no such item.
    if (ctx.db->exec("UPDATE activity SET seen = 1 WHERE id = ? AND user_id = ?", {c.param(1), c.me().id}) == 0)
      throw HttpError(404, "Activity not found");
    c.reply(item_json(*owned(ctx, c.me().id, c.param(1)), false));
  });
}

}  // namespace veko::dev
