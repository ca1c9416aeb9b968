// Dashboard market routes: the overview record, the price refresh, stock snapshots and the exchange calendar.
#include "dashboard.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "indicators.hpp"
#include "routes.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

// Seconds in a day. Dividing a Unix time by it gives a day number, and multiplying a day number by
// it gives that day's midnight in UTC.
constexpr int64_t kDay = 86400;

const char *const kIndexFunds[] = {"SPY", "QQQ", "DIA", "IWM"};
// Dashboard key -> model symbol.
const std::pair<const char *, const char *> kGlobalFunds[] = {{"VIXY", "VIXY"}, {"TNX", "^TNX"}, {"DXY", "DX-Y.NYB"},
                                                              {"EFA", "EFA"},   {"EWG", "EWG"},  {"EWJ", "EWJ"},
                                                              {"FXI", "FXI"}};
// Each symbol here must exist in the model, because global_index_list dereferences the result of
// find without a test. The same holds for kGlobalFunds, kCommodities and kYields; kIndexFunds goes
// through stock_snapshots, which skips unknown symbols.
const char *const kGlobalIndices[] = {"^GSPC", "^DJI",   "^IXIC", "^VIX",  "^VIX3M", "DX-Y.NYB", "^TNX",
                                      "^FTSE", "^GDAXI", "^FCHI", "^IBEX", "^BVSP",  "^MXX"};
const char *const kCommodities[] = {"GC=F", "SI=F", "CL=F", "BZ=F", "NG=F", "HG=F"};
// treasury_yields picks out the labels "2Y" and "10Y" by text for the spread, so renaming either
// one here would leave its rate at 0 there.
const std::pair<const char *, const char *> kYields[] = {
    {"3M", "^IRX"}, {"2Y", "US2Y"}, {"5Y", "^FVX"}, {"10Y", "^TNX"}, {"30Y", "^TYX"}};

json bar_json(double o, double h, double l, double c, double v) {
  return {{"o", o}, {"h", h}, {"l", l}, {"c", c}, {"v", v}};
}

json crypto_map(const MarketModel &m, int64_t now) {
  json out = json::object();
  for (const auto &inst : m.universe()) {
    if (inst.type != "CRYPTO") continue;
    auto q = m.quote(inst, now);
    // The part before the first dash names the coin: "BTC-USD" becomes "BTC/USD". This text is
    // both the key of the entry and its symbol.
    auto pair = inst.symbol.substr(0, inst.symbol.find('-')) + "/USD";
    out[pair] = {{"symbol", pair},
                 {"name", inst.name},
                 {"price", q.price},
                 {"todaysChange", q.change},
                 {"todaysChangePerc", q.change_pct},
                 {"dailyChange", q.change_pct},
                 {"dailyBar", bar_json(q.open, q.high, q.low, q.price, q.volume)},
                 {"prevDailyBar", {{"c", q.prev_close}}},
                 {"currency", "USD"},
                 {"source", "model"}};
  }
  return out;
}

json forex_map(const MarketModel &m, int64_t now) {
  json out = json::object();
  for (const auto &inst : m.universe()) {
    if (inst.type != "FOREX") continue;
    auto q = m.quote(inst, now);
    // The first six characters are taken as two three-letter currency codes, so "EURUSD=X" gives
    // EURUSD, base EUR and quote USD.
    auto pair = inst.symbol.substr(0, 6);
    // Bid and ask are set 0.004% to each side of the mid price. Prices from 20 up get 3 decimals
    // and lower ones 5: a mid of 150 gives 149.994 and 150.006, while 1.1 gives 1.09996 and
    // 1.10004.
    double half_spread = q.price * 0.00004;
    int decimals = q.price >= 20 ? 3 : 5;
    out[pair] = {{"symbol", pair},
                 {"base_currency", pair.substr(0, 3)},
                 {"quote_currency", pair.substr(3)},
                 {"mid", q.price},
                 {"bid", round_to(q.price - half_spread, decimals)},
                 {"ask", round_to(q.price + half_spread, decimals)},
                 {"previousClose", q.prev_close},
                 {"change", q.change},
                 {"changePercent", q.change_pct},
                 {"time", iso_from_seconds(now)}};
  }
  return out;
}

json commodity_list(const MarketModel &m, int64_t now) {
  json out = json::array();
  for (const char *sym : kCommodities) {
    const auto &inst = *m.find(sym);
    auto q = m.quote(inst, now);
    // Drops the suffix from the equals sign on, so "GC=F" is reported as "GC". The date is the UTC
    // day of now.
    out.push_back({{"symbol", inst.symbol.substr(0, inst.symbol.find('='))},
                   {"name", inst.short_name},
                   {"price", q.price},
                   {"change", q.change},
                   {"changePercent", q.change_pct},
                   {"currency", inst.currency},
                   {"date", date_text(now / kDay)}});
  }
  return out;
}

json global_index_list(const MarketModel &m, int64_t now) {
  json out = json::array();
  for (const char *sym : kGlobalIndices) {
    const auto &inst = *m.find(sym);
    auto q = m.quote(inst, now);
    out.push_back({{"symbol", inst.symbol},
                   {"name", inst.short_name},
                   {"price", q.price},
                   {"change", q.change},
                   {"changePercent", q.change_pct},
                   {"currency", inst.currency},
                   {"marketOpen", q.market_open}});
  }
  return out;
}

// Ranks the US stocks once, from highest to lowest percent change, and reads that list from both
// ends: gainers from the front, losers from the back, so each list starts with its largest move.
// Unchanged stocks appear in neither, and a list is shorter than top when too few stocks moved
// that way.
json movers_lists(const MarketModel &m, int64_t now, int top) {
  std::vector<std::pair<const Instrument *, Quote>> all;
  for (const auto *inst : us_stocks(m)) all.emplace_back(inst, m.quote(*inst, now));
  std::stable_sort(all.begin(), all.end(),
                   [](const auto &a, const auto &b) { return a.second.change_pct > b.second.change_pct; });
  auto row = [](const Instrument &i, const Quote &q) {
    return json{{"symbol", i.symbol},
                {"name", i.name},
                {"price", q.price},
                {"change", q.change},
                {"percent_change", q.change_pct},
                {"volume", q.volume},
                {"currency", i.currency},
                {"exchange", i.exchange},
                {"sector", dashboard_sector(i.sector)}};
  };
  json gainers = json::array(), losers = json::array();
  for (const auto &[i, q] : all)
    if (q.change_pct > 0 && static_cast<int>(gainers.size()) < top) gainers.push_back(row(*i, q));
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->second.change_pct < 0 && static_cast<int>(losers.size()) < top)
      losers.push_back(row(*it->first, it->second));
  return {{"gainers", gainers}, {"losers", losers}};
}

// The default US ticker list of the market configuration.
std::vector<std::string> ticker_symbols(const MarketModel &m) {
  return m.market_config()["defaultTickers"]["US"].get<std::vector<std::string>>();
}

// Builds the price part that the overview and the refresh route share, so both return the same
// keys. The caller passes in now, which prices all sections at the same moment.
json price_fields(const MarketModel &m, int64_t now) {
  std::vector<std::string> funds(std::begin(kIndexFunds), std::end(kIndexFunds));
  json global = json::object();
  for (const auto &[key, sym] : kGlobalFunds) global[key] = stock_snapshot(m, *m.find(sym), now);
  return {{"indices", stock_snapshots(m, funds, now)},
          {"globalIndices", global},
          {"globalMarketIndices", global_index_list(m, now)},
          {"tickerStocks", stock_snapshots(m, ticker_symbols(m), now)},
          {"crypto", crypto_map(m, now)},
          {"forex", forex_map(m, now)},
          {"commodities", commodity_list(m, now)},
          {"movers", movers_lists(m, now, 10)},
          {"timestamp", iso_from_seconds(now)}};
}

// Holds sums over the stocks of one sector. day and returns are running totals of percentages and
// become averages only when breadth_and_sectors divides them by count.
struct SectorStats {
  int count = 0, above50 = 0, above200 = 0;
  double day = 0;
  std::map<std::string, double> returns;
};

// Percent return of the last close against the close `back` trading days earlier.
double return_over(const std::vector<Bar> &bars, size_t back) {
  // With a shorter history the oldest bar serves as the base: 30 bars and back 63 give back 29,
  // the first bar. At least one bar must be present.
  if (bars.size() <= back) back = bars.size() - 1;
  double then = bars[bars.size() - 1 - back].close, last = bars.back().close;
  return then ? (last - then) / then * 100 : 0;
}

// Makes one pass over the US stocks that feeds both the market-wide counts and the per-sector
// sums, then turns them into three JSON sections. It reads a year of daily bars per stock, which
// makes it much heavier than price_fields.
json breadth_and_sectors(const MarketModel &m, int64_t now) {
  int adv = 0, dec = 0, unch = 0, above50 = 0, above200 = 0;
  double sum = 0;
  std::map<std::string, SectorStats> sectors;
  int year = 0;
  {
    int y;
    unsigned mo, d;
    civil_from_days(now / kDay, y, mo, d);
    year = y;
  }
  // Start of the current UTC year in seconds, the bound that separates this year's bars from last
  // year's for the YTD return.
  int64_t year_start = days_from_civil(year, 1, 1) * kDay;
  auto stocks = us_stocks(m);
  for (const auto *inst : stocks) {
    auto q = m.quote(*inst, now);
    // The one-year return looks 252 bars back from the last one, which takes 253 bars.
    auto bars = m.daily_bars(*inst, 253, now);
    (q.change_pct > 0 ? adv : q.change_pct < 0 ? dec : unch)++;
    sum += q.change_pct;
    std::vector<double> closes;
    for (const auto &b : bars) closes.push_back(b.close);
    // A stock without an average for n closes counts as not above it, yet it remains in the total
    // that the percentages divide by.
    auto above = [&](size_t n) {
      auto mean = indicators::sma_last(closes, n);
      return mean && q.price > *mean;
    };
    bool a50 = above(50), a200 = above(200);
    above50 += a50;
    above200 += a200;
    auto &s = sectors[dashboard_sector(inst->sector)];
    s.count++;
    s.day += q.change_pct;
    s.returns["1D"] += q.change_pct;
    s.returns["1W"] += return_over(bars, 5);
    s.returns["1M"] += return_over(bars, 21);
    s.returns["3M"] += return_over(bars, 63);
    s.returns["1Y"] += return_over(bars, 252);
    // With 10 bars in this year the loop stops at 10, which makes the last close of the previous
    // year the base. If the history starts within this year it stops at the oldest bar.
    size_t ytd_back = 0;  // closes since the last one of the previous year
    while (ytd_back + 1 < bars.size() && bars[bars.size() - 1 - ytd_back].time >= year_start) ++ytd_back;
    s.returns["YTD"] += return_over(bars, ytd_back);
  }
  int total = static_cast<int>(stocks.size());
  // The divisor is at least 1, so 12 advancers and no decliners give 12. The signal compares the
  // rounded ratio: 30 to 20 gives 1.5 and BULLISH, 20 to 30 gives 0.67 and BEARISH.
  double ratio = round_to(static_cast<double>(adv) / std::max(dec, 1), 2);
  json breadth = {{"advancers", adv},
                  {"decliners", dec},
                  {"unchanged", unch},
                  {"total", total},
                  {"advanceDeclineRatio", ratio},
                  {"marketAvgChange", round_to(total ? sum / total : 0, 2)},
                  {"percentAbove50dma", round_to(total ? 100.0 * above50 / total : 0, 1)},
                  {"percentAbove200dma", round_to(total ? 100.0 * above200 / total : 0, 1)},
                  {"signal", ratio >= 1.5    ? "BULLISH"
                             : ratio <= 0.67 ? "BEARISH"
                                             : "NEUTRAL"}};
  json performance = json::array(), multi = json::array();
  // A sector enters the map only when a stock is counted in it, so count is at least 1 in these
  // divisions. The map yields sectors by name; performance is then sorted by average change, while
  // multi keeps the name order.
  for (const auto &[name, s] : sectors) {
    performance.push_back({{"sector", name}, {"avgChange", round_to(s.day / s.count, 2)}, {"stockCount", s.count}});
    json returns = json::object();
    for (const auto &[period, total_return] : s.returns) returns[period] = round_to(total_return / s.count, 2);
    multi.push_back({{"sector", name}, {"returns", returns}});
  }
  std::stable_sort(performance.begin(), performance.end(), [](const json &a, const json &b) {
    return a["avgChange"].get<double>() > b["avgChange"].get<double>();
  });
  return {{"marketBreadth", breadth}, {"sectorPerformance", performance}, {"sectorMultiTimeframe", multi}};
}

// The change of a yield is a difference in points, not a percentage of the rate.
json treasury_yields(const MarketModel &m, int64_t now) {
  json yields = json::array();
  double two = 0, ten = 0;
  for (const auto &[maturity, sym] : kYields) {
    auto q = m.quote(*m.find(sym), now);
    double rate = round_to(q.price, 3);
    if (std::string(maturity) == "2Y") two = rate;
    if (std::string(maturity) == "10Y") ten = rate;
    yields.push_back(
        {{"maturity", maturity}, {"symbol", sym}, {"rate", rate}, {"change", round_to(q.price - q.prev_close, 3)}});
  }
  // Uses the rounded rates, so the spread agrees with the listed yields. A 10Y rate of 4.2 and a
  // 2Y rate of 4.35 give -0.15, which is reported as inverted.
  double spread = round_to(ten - two, 3);
  return {{"yields", yields}, {"spread2Y10Y", spread}, {"isInverted", spread < 0}, {"asOf", iso_from_seconds(now)}};
}

// Splits a comma-separated list into at most 200 distinct symbols in the order given, dropping
// empty entries and those over 32 bytes. " SPY,,QQQ,SPY" gives SPY and QQQ. Letter case is left as
// it is.
std::vector<std::string> split_symbols(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size() && out.size() < 200) {
    // When no comma is left, end becomes the text length and start moves one past it, which ends
    // the loop after the last entry.
    auto end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    auto s = trim(std::string_view(text).substr(start, end - start));
    if (!s.empty() && s.size() <= 32 && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    start = end + 1;
  }
  return out;
}

// Stocks a movers request covers: no exchange = US listings; NYSE, NASDAQ, OTHER (other US venues);
// IBEX, DAX and EURONEXT name the European markets. Unknown names cover nothing.
std::vector<const Instrument *> movers_universe(const MarketModel &m, const std::string &exchange,
                                                const std::string &sector) {
  // The pointers refer to entries of the model's universe, so they must not outlive it.
  std::vector<const Instrument *> out;
  auto lower = [](std::string t) {
    for (auto &ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  // Sector names match without regard to case, under either the model's name or the dashboard's:
  // "health care" and "Healthcare" both find the same stocks. The exchange is compared exactly, so
  // callers pass it in upper case.
  auto wanted_sector = lower(sector);
  for (const auto &i : m.universe()) {
    if (i.type != "STOCK" || i.etf || i.index) continue;
    bool us = i.region == "US";
    bool in = exchange.empty()         ? us
              : exchange == "NYSE"     ? us && i.exchange == "NYSE"
              : exchange == "NASDAQ"   ? us && i.exchange == "NASDAQ"
              : exchange == "OTHER"    ? us && i.exchange != "NYSE" && i.exchange != "NASDAQ"
              : exchange == "IBEX"     ? i.exchange == "BME"
              : exchange == "DAX"      ? i.exchange == "XETRA"
              : exchange == "EURONEXT" ? i.exchange.rfind("Euronext", 0) == 0
                                       : false;
    if (in && !wanted_sector.empty())
      in = lower(i.sector) == wanted_sector || lower(dashboard_sector(i.sector)) == wanted_sector;
    if (in) out.push_back(&i);
  }
  return out;
}

// Shared row format of the movers routes. The change is measured against reference, which is the
// previous close in these routes: 102.5 against 100 gives 2.5 and 2.5%. A zero reference gives 0%
// instead of a division by zero.
json mover_row(const Instrument &i, double price, double reference, double volume) {
  double change = price - reference;
  return {{"symbol", i.symbol},
          {"name", i.name},
          {"price", price},
          {"change", round_to(change, 4)},
          {"percent_change", reference ? round_to(change / reference * 100, 2) : 0.0},
          {"volume", volume},
          {"currency", i.currency},
          {"sector", dashboard_sector(i.sector)},
          {"exchange", i.exchange}};
}

std::string upper_trimmed(const std::string &text) {
  auto t = trim(text);
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which bytes above 127 can be where char is signed.
  for (auto &ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return t;
}

// New York wall-clock text of a moment, with its offset ("2026-12-16T07:15:00-05:00").
std::string new_york_time(const MarketModel &m, int64_t now) {
  const auto &nyse = *m.calendar().find("NYSE");
  int offset = m.calendar().utc_offset(nyse, now);
  // The offset is in minutes and negative for New York: -300 moves the clock back 18000 seconds,
  // and -offset / 60 prints as 05. The format has a fixed minus sign and whole hours, so it fits
  // this zone and not zones in general.
  int64_t local = now + offset * 60;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%sT%02d:%02d:%02d-%02d:00", date_text(local / kDay).c_str(),
                static_cast<int>(local % kDay / 3600), static_cast<int>(local % 3600 / 60),
                static_cast<int>(local % 60), -offset / 60);
  return buf;
}

}  // namespace

// Writes status and body straight into the response instead of going through c.reply. Invalid
// UTF-8 is replaced, because dump would otherwise throw on it.
void reply_compressible(Call &c, const json &payload) {
  c.res.status = 200;
  c.res.set_content(payload.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Halves round away from zero, so with 0 decimals 2.5 gives 3 and -2.5 gives -3. The result is
// still a binary double, so it is the nearest value to the decimal, not always the exact one.
double round_to(double v, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

// Takes a day number counted from 1970-01-01, not seconds, so callers divide a Unix time by kDay
// first.
std::string date_text(int64_t day) {
  int y;
  unsigned m, d;
  civil_from_days(day, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
  return buf;
}

// Maps the model's sector names to those the dashboard shows; a name not in the table, such as
// "Energy", passes through unchanged. Sector grouping uses the mapped name as its key.
std::string dashboard_sector(const std::string &sector) {
  static const std::map<std::string, std::string> names = {{"Financials", "Financial"},
                                                           {"Health Care", "Healthcare"},
                                                           {"Industrials", "Industrial"},
                                                           {"Communication Services", "Telecom"},
                                                           {"Consumer Discretionary", "Consumer Cyclical"},
                                                           {"Consumer Staples", "Consumer Defensive"}};
  auto it = names.find(sector);
  return it == names.end() ? sector : it->second;
}

// Leaves out funds and indices, so the breadth counts and movers lists cover single companies
// only. The returned pointers refer to the model's universe and are valid only as long as it is.
std::vector<const Instrument *> us_stocks(const MarketModel &m) {
  std::vector<const Instrument *> out;
  for (const auto &i : m.universe())
    if (i.type == "STOCK" && i.region == "US" && !i.etf && !i.index) out.push_back(&i);
  return out;
}

// The close of dailyBar is the current price, and the time of latestTrade is the moment asked for,
// not that of a recorded trade.
json stock_snapshot(const MarketModel &m, const Instrument &inst, int64_t now) {
  auto q = m.quote(inst, now);
  return {{"symbol", inst.symbol},
          {"name", inst.short_name},
          {"exchange", inst.exchange},
          {"latestTrade", {{"p", q.price}, {"t", iso_from_seconds(now)}}},
          {"dailyBar", bar_json(q.open, q.high, q.low, q.price, q.volume)},
          {"prevDailyBar", {{"c", q.prev_close}}},
          {"currency", inst.currency},
          {"week52High", q.week52_high},
          {"week52Low", q.week52_low},
          {"avgVolume", q.avg_volume},
          {"marketOpen", q.market_open}};
}

// Symbols the model doesn't know are left out without an error, so the object can hold fewer
// entries than were requested. Keys are the symbols as the caller wrote them.
json stock_snapshots(const MarketModel &m, const std::vector<std::string> &symbols, int64_t now) {
  json out = json::object();
  for (const auto &s : symbols)
    if (const auto *inst = m.find(s)) out[s] = stock_snapshot(m, *inst, now);
  return out;
}

json us_market_status(const MarketModel &m, int64_t now) {
  const auto &cal = m.calendar();
  const auto &nyse = *cal.find("NYSE");
  // session fills open_s and close_s with second offsets that, added to the UTC midnight of the
  // day number, give Unix times comparable with now. They are filled in even if the day has no
  // trading, so trades must guard each window below.
  int64_t day = cal.local_day(nyse, now), open_s, close_s;
  cal.session(nyse, day, open_s, close_s);
  bool trades = cal.trades_on(nyse, day);
  int64_t open_t = day * kDay + open_s, close_t = day * kDay + close_s;
  // Extended hours: from 04:00 to the open, and from the close to 20:00 New York time.
  int64_t pre_t = open_t - (nyse.open_local - 240) * 60, post_t = open_t + (1200 - nyse.open_local) * 60;
  // Each window includes its start and excludes its end, so the three can't overlap: at the exact
  // open the market is open, and at the exact close it is after-hours.
  bool open = trades && now >= open_t && now < close_t;
  bool early = trades && now >= pre_t && now < open_t;
  bool after = trades && now >= close_t && now < post_t;
  std::string status = open ? "open" : early ? "pre-market" : after ? "after-hours" : "closed";
  // The per-exchange status folds pre-market and after-hours into one word, while status keeps
  // them apart.
  std::string exchange_status = open ? "open" : early || after ? "extended-hours" : "closed";
  const auto *h = cal.holiday(nyse, day);
  // An entry whose early_close is zero or more does not count as a holiday here, so the field is
  // null on shortened trading days.
  json out = {{"isOpen", open},
              {"status", status},
              {"market", status},
              {"earlyHours", early},
              {"afterHours", after},
              {"exchanges", {{"nyse", exchange_status}, {"nasdaq", exchange_status}}},
              {"holiday", h && h->early_close < 0 ? json(h->name) : json(nullptr)},
              {"serverTime", iso_from_seconds(now)}};
  return out;
}

void register_dashboard_routes(Api &api) {
  // The handlers keep a reference to the context, so it must outlive the routes registered here.
  auto &ctx = api.ctx();

  api.get("/dashboard/market-overview", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    // The time is read once and passed on, so that prices, breadth and market status in one reply
    // describe the same moment.
    auto now = m.now();
    json out = price_fields(m, now);
    // update merges the three sections into the top level of the reply instead of nesting them
    // under a key.
    out.update(breadth_and_sectors(m, now));
    out["marketStatus"] = us_market_status(m, now);
    out["treasuryYields"] = treasury_yields(m, now);
    out["earningsCalendar"] = earnings_calendar(m, now);
    out["news"] = news_items(m, now, 20);
    out["politicianTrades"] = politician_trades(m, now, "", 20);
    out["economicCalendar"] = economic_calendar(m, now);
    reply_compressible(c, out);
  });

  // Returns only the price sections, without the scan over a year of bars that the full overview
  // needs.
  api.get("/dashboard/prices", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    reply_compressible(c, price_fields(m, m.now()));
  });

  api.get("/stocks/snapshots/alpaca", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    reply_compressible(c, stock_snapshots(m, split_symbols(c.query("symbols")), m.now()));
  });

  api.get("/market-calendar/regions", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    json out = m.calendar().regions(now);
    out["asOf"] = iso_from_seconds(now);
    reply_compressible(c, out);
  });

  // Pre-market: the gap from the last close towards today's open, built up from 04:00 New York time.
  api.get("/movers/premarket", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    auto exchange = upper_trimmed(c.query("exchange"));
    bool down = c.query("direction") == "down";
    int limit = c.query_count("limit", 20, 100);
    // The sign of minPctChange is ignored, so -2 and 2 ask for the same threshold in either
    // direction.
    double min_pct = std::fabs(c.query_number("minPctChange", 0));
    // Only US venues have pre-market rows. Another exchange gets a normal reply with no rows and
    // unsupported_exchange set to true, not an error.
    bool supported = exchange.empty() || exchange == "NYSE" || exchange == "NASDAQ" || exchange == "OTHER";
    const auto &cal = m.calendar();
    const auto &nyse = *cal.find("NYSE");
    int64_t day = cal.local_day(nyse, now), open_s, close_s;
    cal.session(nyse, day, open_s, close_s);
    int64_t open_t = day * kDay + open_s, pre_t = open_t - (nyse.open_local - 240) * 60;
    bool live = cal.trades_on(nyse, day) && now >= pre_t && now < open_t;
    json rows = json::array();
    if (supported) {
      std::vector<json> all;
      for (const auto *inst : movers_universe(m, exchange, c.query("sector"))) {
        // Outside the pre-market window the last one that ran is shown, complete.
        int64_t d = live ? day : m.trading_day(*inst, now);
        // f is the share of the pre-market window that has passed, from 0 at 04:00 to just under 1
        // before the open; a finished window uses 1.
        double f = live ? static_cast<double>(now - pre_t) / static_cast<double>(open_t - pre_t) : 1.0;
        double prev = m.closing_price(*inst, m.day_before(*inst, d)), open = m.opening_price(*inst, d);
        // Moves from the previous close to the open in equal ratios: f = 0 gives prev and f = 1
        // gives open. From 100 to 104, halfway gives 101.98. Prices below 1 keep 4 decimals, since
        // 2 would hide their moves.
        double price = round_to(prev * std::pow(open / prev, f), prev >= 1 ? 2 : 4);
        // Pre-market volume is modelled as 2% of the base volume, growing with f: a base of
        // 1,000,000 gives 10,000 at half time.
        auto row = mover_row(*inst, price, prev, std::round(inst->base_volume * 0.02 * f));
        row["session"] = "premarket";
        double pct = row["percent_change"];
        // The separate test against zero keeps unchanged stocks out when the threshold is 0. The
        // percentage tested is the rounded one shown in the row.
        if (down ? pct <= -min_pct && pct < 0 : pct >= min_pct && pct > 0) all.push_back(std::move(row));
      }
      // Sorting comes before the limit is applied, so the largest moves in the chosen direction
      // are the ones kept.
      std::stable_sort(all.begin(), all.end(), [down](const json &a, const json &b) {
        return down ? a["percent_change"] < b["percent_change"] : a["percent_change"] > b["percent_change"];
      });
      for (auto &r : all)
        if (static_cast<int>(rows.size()) < limit) rows.push_back(std::move(r));
    }
    c.reply({{"rows", rows},
             {"direction", down ? "down" : "up"},
             {"window",
              {{"unsupported_exchange", !supported}, {"available_now", live}, {"server_et", new_york_time(m, now)}}}});
  });

  // Unusual volume: today's volume against the average, scaled by how much of the session has run.
  api.get("/movers/unusual-volume", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    int limit = c.query_count("limit", 20, 100);
    double multiplier = c.query_number("multiplier", 3);
    // Written as a negation so that NaN also falls back to 3, as zero and negative values do.
    if (!(multiplier > 0)) multiplier = 3;
    std::vector<json> all;
    for (const auto *inst : movers_universe(m, upper_trimmed(c.query("exchange")), c.query("sector"))) {
      auto q = m.quote(*inst, now);
      // The session times come from the instrument's venue, so one without a venue can't be scaled
      // and is skipped.
      if (!inst->venue) continue;
      int64_t day = m.trading_day(*inst, now), open_s, close_s;
      m.calendar().session(*inst->venue, day, open_s, close_s);
      // The floor of 0.05 stops the first minutes from inflating the ratio; in a session of 6.5
      // hours it holds for 19.5 minutes. After the close the share stays at 1.
      double elapsed = std::clamp(
          static_cast<double>(now - (day * kDay + open_s)) / static_cast<double>(close_s - open_s), 0.05, 1.0);
      // With an average of 1,000,000 and half the session gone, 500,000 is expected, so a volume
      // of 1,600,000 gives 3.2. A zero average gives 0, which the positive multiplier always
      // filters out.
      double ratio = q.avg_volume ? q.volume / (q.avg_volume * elapsed) : 0;
      if (ratio < multiplier) continue;
      auto row = mover_row(*inst, q.price, q.prev_close, q.volume);
      row["vol_ratio"] = round_to(ratio, 2);
      row["avg_volume"] = q.avg_volume;
      row["session"] = q.market_open ? "regular" : "closed";
      all.push_back(std::move(row));
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const json &a, const json &b) { return a["vol_ratio"] > b["vol_ratio"]; });
    json rows = json::array();
    for (auto &r : all)
      if (static_cast<int>(rows.size()) < limit) rows.push_back(std::move(r));
    c.reply({{"rows", rows}, {"multiplier", multiplier}});
  });

  // 52-week extremes: stocks within 3% of their 52-week high (or low), closest first.
  api.get("/movers/52w-extremes", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    bool lows = c.query("type") == "lows";
    int limit = c.query_count("limit", 20, 100);
    std::vector<json> all;
    for (const auto *inst : movers_universe(m, upper_trimmed(c.query("exchange")), c.query("sector"))) {
      auto q = m.quote(*inst, now);
      double edge = lows ? q.week52_low : q.week52_high;
      // The distance is signed: a price of 98 against a high of 100 gives -2, and 102 against a
      // low of 100 gives 2. The filter and the sort use its absolute value.
      double distance = edge ? (q.price - edge) / edge * 100 : 0;
      if (std::fabs(distance) > 3) continue;
      auto row = mover_row(*inst, q.price, q.prev_close, q.volume);
      row["distance_pct"] = round_to(distance, 2);
      // The name of this key depends on the requested type, so a client must read the one that
      // matches.
      row[lows ? "week52Low" : "week52High"] = edge;
      all.push_back(std::move(row));
    }
    std::stable_sort(all.begin(), all.end(), [](const json &a, const json &b) {
      return std::fabs(a["distance_pct"].get<double>()) < std::fabs(b["distance_pct"].get<double>());
    });
    json rows = json::array();
    for (auto &r : all)
      if (static_cast<int>(rows.size()) < limit) rows.push_back(std::move(r));
    c.reply({{"rows", rows}, {"type", lows ? "lows" : "highs"}, {"lookback_days", 252}});
  });

  // The schedule routes are registered from here, so the caller needs only this one function for
  // both groups.
  register_schedule_routes(api);
}

}  // namespace veko::dev
