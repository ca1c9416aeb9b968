/*
 * Checks that the market routes and the MarketModel behind them tell one consistent story about
 * prices, sessions, holidays and movers. Some tests go over HTTP to a TestServer, and where the
 * result depends on the time they freeze the server's market clock before the first request.
 * Others build a MarketModel directly and pass the instant with each call. Instants are built in
 * UTC, so expected New York, London or Sydney hours shift with daylight saving.
 */
#include "calendar.hpp"
#include "market.hpp"
#include "support.hpp"

#include <cmath>
#include <set>

namespace veko::dev::test {

namespace {

// Gives Unix seconds for a UTC date and time, with no time zone applied, so callers convert local
// hours first: 16:00 here is 11:00 in New York in December but noon in July.
int64_t at(int y, unsigned m, unsigned d, int hour, int minute = 0) {
  return days_from_civil(y, m, d) * 86400 + hour * 3600 + minute * 60;
}

// Returns a pointer into the list, or null when no entry has the code, so the list must outlive
// the result. Entries need a code field, because operator[] on a const json cannot add a missing
// key.
const json *find_code(const json &list, const std::string &code) {
  for (const auto &e : list)
    if (e["code"] == code) return &e;
  return nullptr;
}

// Works on stock, index and snapshot entries alike, which ties all of them to the same latestTrade
// shape; get throws if the price is not a number.
double price_of(const json &snapshot) { return snapshot["latestTrade"]["p"].get<double>(); }

// Must hold no duplicates: the snapshot reply is an object keyed by symbol, and its size is
// compared with the size of this list.
const std::vector<std::string> kIntl = {"ITX.MC",  "SAN.MC",    "IBE.MC",    "TEF.MC",    "MC.PA",     "AIR.PA",
                                        "OR.PA",   "SAP.XETRA", "SIE.XETRA", "ALV.XETRA", "ASML.AS",   "SHEL.LSE",
                                        "AZN.LSE", "NESN.SW",   "ROG.SW",    "2330.TW",   "005930.KO", "0700.HK",
                                        "9988.HK", "PETR4.SA",  "VALE3.SA"};

}  // namespace

// Wednesday 2026-12-16, 16:00 UTC: New York, London and Frankfurt all trading.
TEST(Dashboard, PricesAgreeAcrossRoutesAtOneInstant) {
  TestServer s;
  // Without the frozen clock the price could move between the six requests, and the exact
  // comparisons below would fail by chance.
  s.ctx().market->freeze(at(2026, 12, 16, 16));
  auto overview = s.get("/dashboard/market-overview");
  auto prices = s.get("/dashboard/prices");
  auto snaps = s.get("/stocks/snapshots/alpaca?symbols=AAPL%2CSPY%2CSAP.XETRA");
  auto search = s.get("/assets/search?q=AAPL&limit=1");
  auto bars = s.get("/stocks/bars?symbol=AAPL&range=1W");
  auto movers = s.get("/movers/stocks?top=50");
  // Stops here on a failed request, since the lines below index deep into these bodies.
  for (const auto *r : {&overview, &prices, &snaps, &search, &bars, &movers}) ASSERT_EQ(r->status, 200) << r->raw;

  double aapl = price_of(snaps.body["AAPL"]);
  EXPECT_TRUE(snaps.body["AAPL"]["marketOpen"].get<bool>());
  EXPECT_DOUBLE_EQ(price_of(overview.body["tickerStocks"]["AAPL"]), aapl);
  EXPECT_DOUBLE_EQ(price_of(prices.body["tickerStocks"]["AAPL"]), aapl);
  EXPECT_DOUBLE_EQ(search.body["results"][0]["price"].get<double>(), aapl);
  // The last bar is today's, still forming, so its close is the current price; the bar before it
  // holds the previous close.
  EXPECT_DOUBLE_EQ(bars.body.back()["close"].get<double>(), aapl);
  EXPECT_DOUBLE_EQ(snaps.body["AAPL"]["prevDailyBar"]["c"].get<double>(),
                   bars.body[bars.body.size() - 2]["close"].get<double>());
  // AAPL may be on either side depending on its move, and the flag keeps the loop from passing
  // when it is on neither.
  bool in_movers = false;
  for (const auto *side : {&movers.body["gainers"], &movers.body["losers"]})
    for (const auto &row : *side)
      if (row["symbol"] == "AAPL") {
        in_movers = true;
        EXPECT_DOUBLE_EQ(row["price"].get<double>(), aapl);
      }
  EXPECT_TRUE(in_movers);
  EXPECT_DOUBLE_EQ(price_of(overview.body["indices"]["SPY"]), price_of(snaps.body["SPY"]));
  EXPECT_EQ(overview.body["indices"], prices.body["indices"]);
  EXPECT_EQ(overview.body["crypto"], prices.body["crypto"]);
  EXPECT_EQ(overview.body["timestamp"], "2026-12-16T16:00:00Z");
  EXPECT_EQ(snaps.body["SAP.XETRA"]["currency"], "EUR");

  // The 10-year yield is one instrument everywhere it shows.
  double tnx = price_of(overview.body["globalIndices"]["TNX"]);
  bool found = false;
  for (const auto &y : overview.body["treasuryYields"]["yields"])
    if (y["maturity"] == "10Y") {
      found = true;
      // The tolerance is half a unit in the third decimal, so the two values may differ by
      // rounding but not by source.
      EXPECT_NEAR(y["rate"].get<double>(), tnx, 0.0005);
    }
  EXPECT_TRUE(found);
}

TEST(Dashboard, OverviewCarriesEveryField) {
  TestServer s;
  s.ctx().market->freeze(at(2026, 12, 16, 16));
  auto r = s.get("/dashboard/market-overview");
  ASSERT_EQ(r.status, 200) << r.raw;
  const auto &o = r.body;
  for (const char *k : {"SPY", "QQQ", "DIA", "IWM"}) EXPECT_GT(price_of(o["indices"][k]), 0) << k;
  for (const char *k : {"VIXY", "TNX", "DXY", "EFA", "EWG", "EWJ", "FXI"})
    EXPECT_GT(price_of(o["globalIndices"][k]), 0) << k;
  // This section is an array, unlike globalIndices above, so its symbols are collected into a set
  // to look them up.
  std::set<std::string> global;
  for (const auto &e : o["globalMarketIndices"]) global.insert(e["symbol"]);
  for (const char *k : {"^VIX", "^VIX3M", "DX-Y.NYB", "^TNX", "^FTSE", "^GDAXI"}) EXPECT_TRUE(global.count(k)) << k;
  EXPECT_EQ(o["tickerStocks"].size(), 8u);
  EXPECT_GT(o["crypto"]["BTC/USD"]["price"].get<double>(), 0);
  EXPECT_EQ(o["forex"]["EURUSD"]["base_currency"], "EUR");
  std::set<std::string> commodities;
  for (const auto &c : o["commodities"]) commodities.insert(c["symbol"]);
  for (const char *k : {"GC", "CL", "SI", "NG"}) EXPECT_TRUE(commodities.count(k)) << k;
  EXPECT_EQ(o["marketStatus"]["status"], "open");
  EXPECT_EQ(o["marketStatus"]["exchanges"]["nyse"], "open");
  const auto &b = o["marketBreadth"];
  // The three counts must split the total with nothing left out or counted twice, so a stock with
  // no change needs its own bucket.
  EXPECT_EQ(b["advancers"].get<int>() + b["decliners"].get<int>() + b["unchanged"].get<int>(), b["total"].get<int>());
  EXPECT_TRUE(b["marketAvgChange"].is_number());
  EXPECT_GE(o["sectorPerformance"].size(), 11u);
  for (const auto &sec : o["sectorMultiTimeframe"])
    for (const char *p : {"1D", "1W", "1M", "3M", "YTD", "1Y"})
      EXPECT_TRUE(sec["returns"][p].is_number()) << sec["sector"] << p;
  for (const char *list : {"earningsCalendar", "news", "politicianTrades", "economicCalendar"})
    EXPECT_FALSE(o[list].empty()) << list;
  // Ten characters is the length of a plain YYYY-MM-DD date, so a full timestamp would fail.
  for (const auto &e : o["economicCalendar"]) EXPECT_EQ(e["date"].get<std::string>().size(), 10u);
}

TEST(Dashboard, SnapshotsKnowEveryInternationalSymbolAndSkipUnknownOnes) {
  TestServer s;
  std::string list;
  // Joins the symbols with an encoded comma and puts none before the first.
  for (const auto &sym : kIntl) list += (list.empty() ? "" : "%2C") + sym;
  // Two entries that are no symbols go at the end, the second decoding to a relative path; they
  // must neither fail the request nor appear in the reply.
  auto r = s.get("/stocks/snapshots/alpaca?symbols=" + list + "%2CNOPE%2C..%2F..%2Fetc");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body.size(), kIntl.size());
  const std::pair<const char *, const char *> currencies[] = {
      {"ITX.MC", "EUR"},    {"SHEL.LSE", "GBP"}, {"NESN.SW", "CHF"}, {"2330.TW", "TWD"},
      {"005930.KO", "KRW"}, {"0700.HK", "HKD"},  {"PETR4.SA", "BRL"}};
  for (const auto &[sym, cur] : currencies) EXPECT_EQ(r.body[sym]["currency"], cur) << sym;
  for (const auto &[sym, snap] : r.body.items()) {
    EXPECT_GT(price_of(snap), 0) << sym;
    EXPECT_GE(snap["week52High"].get<double>(), snap["week52Low"].get<double>()) << sym;
  }
  // An empty list and a missing parameter both give an empty object, not an error.
  EXPECT_EQ(s.get("/stocks/snapshots/alpaca?symbols=").body, json::object());
  EXPECT_EQ(s.get("/stocks/snapshots/alpaca").body, json::object());
}

// The exchange calendar at known moments: holidays, early closes and both sides of daylight saving.
TEST(Dashboard, CalendarTable) {
  struct Case {
    const char *what;
    int64_t now;
    const char *exchange;
    // Counted from midnight UTC. The close can be smaller than the open when a session crosses
    // midnight: Sydney in summer opens at 1380 (23:00) and closes at 300 (05:00).
    int open, close;      // UTC minutes
    const char *holiday;  // nullptr: none
    const char *early;    // nullptr: none
  };
  // New York's 09:30 open is 14:30 UTC in winter, 14 * 60 + 30 = 870, and 13:30 or 810 in summer.
  // On a full holiday the regular hours are still expected, with the holiday named beside them. An
  // early close changes the hours themselves: 13:00 in New York on 27 November is 18:00 UTC, or
  // 1080 instead of 1260.
  const Case cases[] = {
      {"New York winter", at(2026, 12, 16, 12), "NYSE", 870, 1260, nullptr, nullptr},
      {"New York summer", at(2026, 7, 15, 12), "NYSE", 810, 1200, nullptr, nullptr},
      {"US on summer time, Europe not yet", at(2026, 3, 20, 12), "XETRA", 480, 990, nullptr, nullptr},
      {"same day in New York", at(2026, 3, 20, 12), "NYSE", 810, 1200, nullptr, nullptr},
      {"London summer", at(2026, 6, 10, 12), "LSE", 420, 930, nullptr, nullptr},
      {"Sydney summer opens the UTC day before", at(2026, 12, 16, 2), "ASX", 1380, 300, nullptr, nullptr},
      {"Sydney winter", at(2026, 7, 15, 2), "ASX", 0, 360, nullptr, nullptr},
      {"Tokyo has no daylight saving", at(2026, 7, 15, 2), "TSE", 0, 390, nullptr, nullptr},
      {"Good Friday", at(2026, 4, 3, 15), "NYSE", 810, 1200, "Good Friday", nullptr},
      {"Good Friday in Hong Kong", at(2026, 4, 3, 3), "HKEX", 90, 480, "Good Friday", nullptr},
      {"Thanksgiving 2026", at(2026, 11, 26, 15), "NASDAQ", 870, 1260, "Thanksgiving Day", nullptr},
      {"early close after Thanksgiving", at(2026, 11, 27, 15), "NYSE", 870, 1080, nullptr, "Day after Thanksgiving"},
      {"Independence Day observed 2027", at(2027, 7, 5, 15), "NYSE", 810, 1200, "Independence Day (observed)", nullptr},
      {"Lunar New Year in Seoul", at(2026, 2, 17, 3), "KRX", 0, 390, "Seollal", nullptr},
      {"Carnival in Sao Paulo", at(2026, 2, 16, 15), "B3", 780, 1200, "Carnival", nullptr},
      {"ordinary Monday", at(2026, 12, 14, 15), "NYSE", 870, 1260, nullptr, nullptr},
  };
  MarketModel m(7);
  for (const auto &c : cases) {
    auto regions = m.calendar().regions(c.now)["regions"];
    // Points into regions, which lives for this pass of the loop; the first region that lists the
    // exchange wins.
    const json *x = nullptr;
    for (const auto &r : regions)
      if (!x) x = find_code(r["exchanges"], c.exchange);
    ASSERT_NE(x, nullptr) << c.what;
    EXPECT_EQ((*x)["openUtcMinutes"], c.open) << c.what;
    EXPECT_EQ((*x)["closeUtcMinutes"], c.close) << c.what;
    // Both branches check, so a holiday on a day that should have none fails as surely as a
    // missing one.
    if (c.holiday) EXPECT_EQ((*x)["todayHoliday"]["name"], c.holiday) << c.what;
    else EXPECT_TRUE((*x)["todayHoliday"].is_null()) << c.what;
    if (c.early) EXPECT_EQ((*x)["todayEarlyClose"]["name"], c.early) << c.what;
    else EXPECT_TRUE((*x)["todayEarlyClose"].is_null()) << c.what;
  }
}

TEST(Dashboard, RegionsCarryTheirExchangesAndSharedHolidays) {
  TestServer s;
  s.ctx().market->freeze(at(2026, 4, 3, 15));  // Good Friday: every Western market shut, Tokyo open
  auto r = s.get("/market-calendar/regions");
  ASSERT_EQ(r.status, 200) << r.raw;
  const auto &regions = r.body["regions"];
  ASSERT_EQ(regions.size(), 4u);
  std::vector<std::string> codes;
  for (const auto &reg : regions) codes.push_back(reg["code"]);
  // The outer parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces.
  EXPECT_EQ(codes, (std::vector<std::string>{"US", "EU", "AS", "LA"}));
  EXPECT_EQ((*find_code(regions, "US"))["todayHoliday"]["name"], "Good Friday");
  EXPECT_EQ((*find_code(regions, "EU"))["todayHoliday"]["name"], "Good Friday");
  EXPECT_TRUE((*find_code(regions, "AS"))["todayHoliday"].is_null());  // Asia does not close for it as one
  EXPECT_EQ((*find_code(regions, "US"))["timezone"], "America/New_York");
  for (const char *code :
       {"NYSE", "NASDAQ", "LSE", "XETRA", "EPA", "BME", "SIX", "TSE", "HKEX", "SSE", "KRX", "TWSE", "B3", "BMV"}) {
    bool found = false;
    // The exchange may sit in any region, so the results of all regions are combined before the
    // check.
    for (const auto &reg : regions) found |= find_code(reg["exchanges"], code) != nullptr;
    EXPECT_TRUE(found) << code;
  }
  // Europe's session spans London's open to the continent's close.
  const auto &eu = *find_code(regions, "EU");
  // Both places are on summer time on this date: London's 08:00 is 07:00 UTC, or 420, and the
  // continent's 17:30 is 15:30 UTC, or 930.
  EXPECT_EQ(eu["openUtcMinutes"], 420);
  EXPECT_EQ(eu["closeUtcMinutes"], 930);
}

TEST(Dashboard, PricesFollowTheExchangeCalendar) {
  MarketModel m(7);
  const auto &aapl = *m.find("AAPL");
  // Good Friday: the Thursday close holds all day, and the session reads closed.
  auto friday = at(2026, 4, 3, 15);
  EXPECT_FALSE(m.quote(aapl, friday).market_open);
  // 21:00 UTC on Thursday is 17:00 in New York, an hour after the close, so this is the settled
  // closing price.
  EXPECT_EQ(m.price_at(aapl, friday), m.price_at(aapl, at(2026, 4, 2, 21)));
  // Summer time: New York trades from 13:30 UTC.
  EXPECT_TRUE(m.open_at(aapl, at(2026, 7, 15, 13, 45)));
  // 20:15 UTC is 16:15 in New York, just past the close; in winter the same UTC time would still
  // be inside the session.
  EXPECT_FALSE(m.open_at(aapl, at(2026, 7, 15, 20, 15)));
  // Both instants lie inside the session, so the price has to move between them; this guards
  // against a model that passes the other checks by standing still.
  EXPECT_NE(m.price_at(aapl, at(2026, 7, 15, 13, 40)), m.price_at(aapl, at(2026, 7, 15, 14, 20)));
  // Early close: nothing moves after 13:00 New York time.
  EXPECT_FALSE(m.open_at(aapl, at(2026, 11, 27, 18, 30)));
  // 20:30 UTC is 15:30 in New York, within a normal winter session, so the prices would differ if
  // the early close were ignored.
  EXPECT_EQ(m.price_at(aapl, at(2026, 11, 27, 18, 30)), m.price_at(aapl, at(2026, 11, 27, 20, 30)));
  // Sydney's Monday session opens on Sunday 23:00 UTC in its summer, and its bar is Monday's.
  const auto &bhp = *m.find("BHP.AU");
  // Already 10:30 on Monday in Sydney, half an hour into the session, though the UTC date is still
  // Sunday.
  auto sunday_night = at(2026, 12, 13, 23, 30);
  EXPECT_TRUE(m.open_at(bhp, sunday_night));
  EXPECT_EQ(m.daily_bars(bhp, 1, sunday_night).back().date, "2026-12-14");
}

// A quote adds today's bar to the year before it; both must agree with the bars the charts draw.
TEST(Dashboard, QuoteAgreesWithItsBars) {
  MarketModel m(7);
  // Covers an open New York session, a UTC Sunday that is Monday in Sydney, the hours after an
  // early close, and a Saturday that follows New Year's Day.
  for (int64_t t : {at(2026, 12, 16, 16), at(2026, 12, 13, 23, 30), at(2026, 11, 27, 20), at(2027, 1, 2, 12)}) {
    for (const char *sym : {"AAPL", "BHP.AU", "SAP.XETRA", "BTC-USD", "^TNX"}) {
      const auto &inst = *m.find(sym);
      auto q = m.quote(inst, t);
      auto bars = m.daily_bars(inst, 252, t);
      // Both extremes start from the last close, a value inside the range, so the loop can only
      // widen them.
      double high = bars.back().close, low = bars.back().close, volume = 0;
      for (const auto &b : bars) {
        high = std::max(high, b.high);
        low = std::min(low, b.low);
      }
      // Takes the 30 bars before today's and leaves out today's partial volume: with 252 bars, i
      // runs from 221 to 250. At least 31 bars are needed, since the unsigned subtraction would
      // wrap below that.
      for (size_t i = bars.size() - 31; i + 1 < bars.size(); ++i) volume += bars[i].volume;
      EXPECT_DOUBLE_EQ(q.price, bars.back().close) << sym << " " << t;
      EXPECT_DOUBLE_EQ(q.prev_close, bars[bars.size() - 2].close) << sym << " " << t;
      EXPECT_DOUBLE_EQ(q.week52_high, high) << sym << " " << t;
      EXPECT_DOUBLE_EQ(q.week52_low, low) << sym << " " << t;
      EXPECT_DOUBLE_EQ(q.avg_volume, std::round(volume / 30)) << sym << " " << t;
    }
  }
}

TEST(Dashboard, MarketStatusPhases) {
  TestServer s;
  // In New York these are 07:00, 10:00 and 17:00 on a Wednesday, then 22:00 that same evening, a
  // Saturday and Christmas Day. The fourth has the UTC date of Thursday, so the phase must follow
  // New York time.
  const std::pair<int64_t, const char *> cases[] = {
      {at(2026, 12, 16, 12), "pre-market"}, {at(2026, 12, 16, 15), "open"},   {at(2026, 12, 16, 22), "after-hours"},
      {at(2026, 12, 17, 3), "closed"},      {at(2026, 12, 19, 15), "closed"}, {at(2026, 12, 25, 15), "closed"},
  };
  for (const auto &[t, status] : cases) {
    // The clock is moved on a running server, so each answer must reflect the new instant and not
    // the one before.
    s.ctx().market->freeze(t);
    auto o = s.get("/dashboard/market-overview").body["marketStatus"];
    EXPECT_EQ(o["status"], status) << t;
    // Only the regular session counts as open; pre-market and after-hours do not. The std::string
    // makes this compare text instead of pointers.
    EXPECT_EQ(o["isOpen"], std::string(status) == "open") << t;
  }
}

TEST(Dashboard, CompressionIsNegotiated) {
  TestServer s;
  // The bodies are compared across three requests, so the time must stand still between them.
  s.ctx().market->freeze(at(2026, 12, 16, 16));
  httplib::Client identity("127.0.0.1", s.port());
  identity.set_decompress(false);  // also keeps the library from offering encodings itself
  auto plain = identity.Get("/dashboard/market-overview");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
  auto expected = json::parse(plain->body);
  for (const char *encoding : {"gzip", "br"}) {
    httplib::Client cli("127.0.0.1", s.port());
    // The server may pick either encoding offered here, and the header check shows that it prefers
    // the compressed one.
    auto r = cli.Get("/dashboard/market-overview", {{"Accept-Encoding", std::string(encoding) + ", identity"}});
    ASSERT_TRUE(r) << encoding;
    EXPECT_EQ(r->get_header_value("Content-Encoding"), encoding);
    EXPECT_EQ(json::parse(r->body), expected) << encoding;  // the client library decodes it
  }
}

TEST(Dashboard, MoversForTheDashboard) {
  TestServer s;
  // Refers to the server's own model, so freezing it moves the routes' clock, and the expected
  // prices come from the same data.
  MarketModel &m = *s.ctx().market;
  // 07:00 New York on a Wednesday: the pre-market runs, part of the way from the close to the open.
  auto pre = at(2026, 12, 16, 12);
  m.freeze(pre);
  auto up = s.get("/movers/premarket?direction=up&limit=30&minPctChange=0");
  ASSERT_EQ(up.status, 200) << up.raw;
  EXPECT_TRUE(up.body["window"]["available_now"].get<bool>());
  EXPECT_FALSE(up.body["window"]["unsupported_exchange"].get<bool>());
  EXPECT_EQ(up.body["window"]["server_et"], "2026-12-16T07:00:00-05:00");
  // Larger than any real move, so the first row passes; after that each row must not exceed the
  // one before, which checks the descending order.
  double last = 1e9;
  for (const auto &row : up.body["rows"]) {
    double pct = row["percent_change"];
    EXPECT_GT(pct, 0);
    EXPECT_LE(pct, last);
    last = pct;
    const auto &inst = *m.find(row["symbol"].get<std::string>());
    int64_t day = days_from_civil(2026, 12, 16);
    // The gap runs from the previous trading day's close to today's open. With a close of 100 and
    // an open of 102, the pre-market price must stay less than 2.011 away from 100; the 0.011
    // leaves room for rounding to cents.
    double prev = m.closing_price(inst, m.day_before(inst, day)), open = m.opening_price(inst, day);
    EXPECT_EQ(row["session"], "premarket");
    // 180 of the 330 pre-market minutes have run: the move is part of the gap, on the gap's side.
    EXPECT_LT(std::fabs(row["price"].get<double>() - prev), std::fabs(open - prev) + 0.011) << row["symbol"];
  }
  // An exchange without pre-market data is reported by a flag in the window.
  EXPECT_TRUE(s.get("/movers/premarket?direction=up&exchange=DAX").body["window"]["unsupported_exchange"].get<bool>());
  auto down = s.get("/movers/premarket?direction=down&minPctChange=0.1");
  // The threshold is given as a positive size, and the direction supplies the sign.
  for (const auto &row : down.body["rows"]) EXPECT_LE(row["percent_change"].get<double>(), -0.1);

  m.freeze(at(2026, 12, 16, 18));
  for (const char *path : {"/movers/unusual-volume?limit=30&multiplier=1", "/movers/52w-extremes?type=highs&limit=30",
                           "/movers/52w-extremes?type=lows&exchange=IBEX"}) {
    auto r = s.get(path);
    ASSERT_EQ(r.status, 200) << path;
    // Three kinds of list share this loop: each row's price must equal the model's quote at the
    // frozen time, while the ratio and distance are checked only on rows that carry them.
    for (const auto &row : r.body["rows"]) {
      const auto &inst = *m.find(row["symbol"].get<std::string>());
      EXPECT_DOUBLE_EQ(row["price"].get<double>(), m.quote(inst, m.now()).price) << path;
      if (row.contains("vol_ratio")) EXPECT_GE(row["vol_ratio"].get<double>(), 1) << path;
      if (row.contains("distance_pct")) EXPECT_LE(std::fabs(row["distance_pct"].get<double>()), 3) << path;
    }
  }
  EXPECT_EQ(s.get("/movers/52w-extremes?type=lows&exchange=IBEX").body["type"], "lows");
  // An unknown exchange gives an empty list instead of falling back to all stocks.
  EXPECT_TRUE(s.get("/movers/unusual-volume?exchange=NOWHERE").body["rows"].empty());
}

TEST(Dashboard, CalendarsSentimentAndTrades) {
  TestServer s;
  s.ctx().market->freeze(at(2026, 12, 10, 15));  // the day after the December meeting
  auto fomc = s.get("/dashboard/fomc-schedule");
  // With the December meeting over, the next one falls in the following year, so the search must
  // cross the year's end.
  EXPECT_EQ(fomc.body["nextMeeting"]["date"], "2027-01-26");
  EXPECT_EQ(fomc.body["nextMeeting"]["endDate"], "2027-01-27");
  EXPECT_EQ(fomc.body["upcoming"][0], fomc.body["nextMeeting"]);

  auto events = s.get("/dashboard/economic-calendar").body;
  ASSERT_TRUE(events.is_array());
  bool payrolls = false;
  for (const auto &e : events) {
    // The release moves to Monday the 4th. If the list holds several payroll events, the last one
    // decides the flag.
    if (e["name"] == "Nonfarm Payrolls") payrolls = e["date"] == "2027-01-04";  // first Friday is New Year's Day
    // A figure is null exactly while its release lies ahead; one due at 15:00:00 sharp already
    // counts as published. Timestamps in this fixed format sort as text in time order.
    EXPECT_EQ(e["actual"].is_null(), e["time"].get<std::string>() > "2026-12-10T15:00:00Z") << e["name"] << e["date"];
  }
  EXPECT_TRUE(payrolls);

  for (const char *path : {"/dashboard/ipos", "/dashboard/dividends", "/dashboard/crypto-sentiment"}) {
    auto r = s.get(path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_TRUE(r.body.is_object()) << path;
  }
  auto fear = s.get("/dashboard/crypto-sentiment").body["fearGreedIndex"];
  EXPECT_GE(fear["value"].get<int>(), 0);
  EXPECT_LE(fear["value"].get<int>(), 100);
  auto markets = s.get("/dashboard/prediction-markets?limit=3").body;
  ASSERT_EQ(markets.size(), 3u);
  // The field is a string that itself contains JSON, so it is parsed a second time to count the
  // two prices.
  EXPECT_EQ(json::parse(markets[0]["outcomePrices"].get<std::string>()).size(), 2u);

  auto trades = s.get("/stocks/AAPL/politician-trades?limit=5");
  ASSERT_EQ(trades.status, 200);
  EXPECT_LE(trades.body["data"].size(), 5u);
  for (const auto &t : trades.body["data"]) {
    EXPECT_EQ(t["ticker"], "AAPL");
    // Nothing may be disclosed after the frozen day; ISO dates compare correctly as text.
    EXPECT_LE(t["disclosureDate"].get<std::string>(), "2026-12-10");
    EXPECT_EQ(t["type"], t["transactionType"]);
  }
  // A single unknown symbol in the path is an error here, whereas the snapshot route drops unknown
  // symbols from its list.
  EXPECT_EQ(s.get("/stocks/NOPE/politician-trades").status, 404);
}

TEST(Dashboard, OutlookStreamNeedsNoToken) {
  TestServer s;
  auto r = s.get("/market-outlook/daily/stream?includeAiSummary=true");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.header("Content-Type"), "text/event-stream");
  auto events = sse_events(r.raw);
  // The smallest full stream is the data event, one summary chunk, done and the closing marker.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front()["type"], "data");
  EXPECT_EQ(events.front()["section"], "macro_indicators");
  EXPECT_TRUE(events.front()["data"]["vix"]["level"].is_number());
  std::string summary;
  // The closing [DONE] is a plain string, and looking up a key on it would throw, so the object
  // test has to come first.
  for (const auto &e : events)
    if (e.is_object() && e["type"] == "summary_chunk") summary += e["content"].get<std::string>();
  // Searched in the joined text because the table heading may be split between two chunks.
  EXPECT_NE(summary.find("| Sector |"), std::string::npos);
  EXPECT_EQ(events[events.size() - 2]["type"], "done");
  EXPECT_EQ(events.back(), "[DONE]");
  auto bare = sse_events(s.get("/market-outlook/daily/stream?includeAiSummary=false").raw);
  EXPECT_EQ(bare.size(), 3u);  // data, done, [DONE]
}

}  // namespace veko::dev::test
