/*
 * Checks the market data routes a research panel reads for stocks, crypto, forex and commodities,
 * mainly for agreement between them. A test freezes the server's model at a chosen Unix time,
 * sends its requests, and compares the answers with each other or with the model itself. The
 * freeze is shared state that holds for later requests on that server until the next freeze, so it
 * has to come before the calls it is meant for. Failure messages carry the path, since many cases
 * run through the same loops.
 */
#include "market.hpp"
#include "support.hpp"

namespace veko::dev::test {

namespace {

// Wednesday 2025-12-17, 16:00 UTC: US session open, crypto and forex trading.
constexpr int64_t kWednesday = 1765929600 + 16 * 3600;

// Every JSON pointer must name a present, non-null member.
void expect_fields(const json &body, const std::vector<std::string> &pointers, const std::string &where) {
  // Missing fields are reported one by one instead of stopping at the first. The contains() check
  // has to come before at(), which throws on an absent path.
  for (const auto &p : pointers) {
    json::json_pointer ptr(p);
    EXPECT_TRUE(body.contains(ptr) && !body.at(ptr).is_null())
        << where << " lacks " << p << ": " << body.dump().substr(0, 400);
  }
}

// The list must not be empty, as back() on an empty array is undefined. The caller asserts that
// first.
double last_close(const json &bars) { return bars.back()["close"].get<double>(); }

}  // namespace

// Field names are JSON pointers, so an index also sets a minimum length: /history/7/date needs
// eight entries and /filings/19/form needs twenty. A pointer that ends at a list, such as
// /fairValueGaps, accepts an empty one, because it only has to be present and not null.
TEST(Research, EveryRouteAnswersWhatThePanelReadsForEachKind) {
  TestServer s;
  // The bar requests below carry fixed dates that end on this day, so the model has to stand there
  // too.
  s.ctx().market->freeze(kWednesday);
  struct Case {
    std::string path;
    std::vector<std::string> fields;
  };
  // Symbols are percent-encoded in the path but plain in the answer: GC%3DF is looked up under
  // /GC=F. The price routes key their answers by the symbol as it was asked for, so it is /BTC and
  // not /BTC-USD.
  const Case cases[] = {
      // Stock (NVDA) and the routes every kind shares.
      {"/stocks/quote/NVDA",
       {"/symbol", "/price", "/change", "/changePercent", "/volume", "/high", "/low", "/open", "/previousClose",
        "/week52High", "/week52Low", "/timestamp", "/currency", "/source"}},
      {"/stocks/bars?symbol=NVDA&timeframe=1Day&range=3M",
       {"/0/time", "/0/open", "/0/high", "/0/low", "/0/close", "/0/volume"}},
      {"/stocks/fundamentals/NVDA",
       {"/currency",
        "/keyStats/marketCap",
        "/keyStats/peRatio",
        "/keyStats/pbRatio",
        "/keyStats/priceToSales",
        "/keyStats/evToEbitda",
        "/keyStats/basicEps",
        "/keyStats/roe",
        "/keyStats/roic",
        "/keyStats/revenue",
        "/keyStats/netIncome",
        "/keyStats/debtToEquity",
        "/keyStats/currentRatio",
        "/keyStats/fcfPerShare",
        "/keyStats/dividendYield",
        "/keyStats/annualDividend",
        "/keyStats/sharesOutstanding",
        "/company/sector",
        "/company/totalEmployees",
        "/company/address/city",
        "/company/address/state",
        "/company/listDate",
        "/company/homepage",
        "/company/description",
        "/company/exchange",
        "/financials/0/period",
        "/financials/0/revenue",
        "/financials/0/grossProfit",
        "/financials/0/operatingIncome",
        "/financials/0/ebitda",
        "/financials/0/netIncome",
        "/financials/0/basicEps",
        "/financials/0/dilutedEps",
        "/financials/0/totalAssets",
        "/financials/0/totalLiabilities",
        "/financials/0/totalEquity",
        "/financials/0/longTermDebt",
        "/financials/0/cashAndEquivalents",
        "/financials/0/operatingCashFlow",
        "/financials/0/freeCashFlow",
        "/dividends/0/exDate",
        "/dividends/0/payDate",
        "/dividends/0/amount",
        "/dividends/0/frequency"}},
      {"/stocks/NVDA/earnings",
       {"/currency", "/nextEarnings/date", "/nextEarnings/time", "/nextEarnings/epsEstimate", "/history/7/date",
        "/history/0/epsActual", "/history/0/epsEstimate", "/history/0/epsSurprisePercent", "/history/0/revenueActual"}},
      {"/stocks/NVDA/ratings",
       {"/consensus", "/ratings/strongBuy", "/ratings/buy", "/ratings/hold", "/ratings/sell", "/ratings/strongSell",
        "/ratings/totalAnalysts", "/priceTarget/high", "/priceTarget/low", "/priceTarget/consensus",
        "/priceTarget/median"}},
      {"/stocks/NVDA/filings?limit=20",
       {"/filings/19/form", "/filings/0/description", "/filings/0/filedDate", "/filings/0/reportDate",
        "/filings/0/accessionNo", "/filings/0/fileUrl"}},
      {"/stocks/NVDA/politician-trades?limit=10", {"/data"}},
      {"/stocks/market-status", {"/market", "/status"}},
      {"/stocks/technical-summary?symbol=NVDA",
       {"/rsi/value", "/rsi/interpretation", "/sma/sma20", "/sma/sma50", "/sma/sma200", "/macd/value", "/macd/signal",
        "/macd/histogram", "/macd/interpretation", "/bbands/upper", "/bbands/middle", "/bbands/lower",
        "/bbands/position"}},
      {"/stocks/market-structure/NVDA?type=stock",
       {"/currentPrice", "/bias", "/biasReason", "/structureBreaks/0/type", "/structureBreaks/0/direction",
        "/structureBreaks/0/price", "/structureBreaks/0/date", "/swingHighs/0/strength", "/swingLows/0/price",
        "/fairValueGaps", "/previousLevels/previousDayHigh", "/previousLevels/previousWeekLow", "/orderBlocks",
        "/liquidityLevels"}},
      {"/news?tickers=NVDA&limit=10",
       {"/news/9/headline", "/news/0/source", "/news/0/created_at", "/news/0/url", "/news/0/insights/0/sentiment"}},
      {"/uw/ticker/NVDA/bundle?limit=25",
       {"/symbol", "/flow/available", "/flow/data/0/strike", "/flow/data/0/type", "/optionsVolume/data/call_volume",
        "/darkpool/data/0/size", "/gex/data/0/call_gamma", "/maxPain/data/0/max_pain"}},
      // Crypto.
      {"/crypto/prices?symbols=BTC",
       {"/BTC/price", "/BTC/todaysChange", "/BTC/todaysChangePerc", "/BTC/dailyBar/v", "/BTC/dailyBar/h",
        "/BTC/dailyBar/l", "/BTC/dailyBar/o", "/BTC/prevDailyBar/c", "/BTC/currency", "/BTC/source"}},
      {"/crypto/bars?symbol=BTC&timeframe=1Day&start=2025-09-17&end=2025-12-17", {"/0/time", "/0/close"}},
      {"/crypto/technical-summary?symbol=BTC", {"/rsi/value", "/macd/histogram"}},
      {"/stocks/market-structure/BTC?type=crypto", {"/currentPrice", "/bias"}},
      {"/crypto/BTC/orderbook?limit=20",
       {"/bids/19/price", "/bids/0/quantity", "/asks/19/price", "/spread", "/spreadPercent"}},
      {"/crypto/BTC/market-data",
       {"/marketCapRank", "/marketCap", "/fullyDilutedValuation", "/totalVolume24h", "/circulatingSupply",
        "/totalSupply", "/maxSupply", "/priceChange24h", "/priceChangePercent7d", "/priceChangePercent30d",
        "/ath/price", "/ath/changePercent", "/ath/date", "/atl/price"}},
      {"/crypto/BTC/trades?limit=15",
       {"/trades/14/id", "/trades/0/time", "/trades/0/price", "/trades/0/qty", "/trades/0/isBuyerMaker"}},
      {"/crypto/market-summary",
       {"/totalMarketCap", "/marketCapChange24h", "/btcDominance", "/ethDominance", "/totalVolume24h",
        "/fearGreedIndex", "/fearGreedLabel", "/activeCryptocurrencies"}},
      {"/news?tickers=BTC&limit=10", {"/news/0/headline"}},
      // Forex.
      {"/forex/quotes?pairs=EURUSD",
       {"/EURUSD/mid", "/EURUSD/time", "/EURUSD/quote_currency", "/EURUSD/bid", "/EURUSD/ask",
        "/EURUSD/base_currency"}},
      {"/forex/timeseries?pair=EURUSD&interval=daily&start_date=2025-09-17&end_date=2025-12-17", {"/data/0/close"}},
      {"/forex/technical-summary?pair=EURUSD", {"/rsi/value", "/bbands/position"}},
      {"/stocks/market-structure/EURUSD?type=forex", {"/currentPrice", "/previousLevels/previousDayLow"}},
      {"/forex/status", {"/market"}},
      // Commodity.
      {"/commodities/quotes?symbols=GC%3DF",
       {"/GC=F/price", "/GC=F/change", "/GC=F/changePercent", "/GC=F/date", "/GC=F/currency", "/GC=F/source"}},
      {"/commodities/timeseries?symbol=GC%3DF&interval=daily&start_date=2025-09-17&end_date=2025-12-17",
       {"/data/0/close"}},
      {"/commodities/technical-summary?symbol=GC%3DF", {"/sma/sma200"}},
      {"/stocks/market-structure/GC%3DF?type=commodity", {"/bias"}},
      {"/commodities/statistics?symbol=GC%3DF",
       {"/category", "/week52High", "/week52HighDate", "/week52Low", "/week52LowDate", "/currentDrawdown", "/return1M",
        "/return3M", "/return6M", "/ytdReturn", "/return1Y", "/return3Y", "/return5Y", "/volatility30d",
        "/volatility90d", "/volatility1Y", "/avgVolume20d", "/maxDrawdown1Y"}},
      {"/commodities/related?symbol=GC%3DF",
       {"/category", "/related/0/symbol", "/related/0/name", "/related/0/price", "/related/0/change",
        "/related/0/changePercent"}},
      {"/commodities/seasonality?symbol=GC%3DF&years=5",
       {"/years", "/monthlyReturns/11/month", "/monthlyReturns/0/monthName", "/monthlyReturns/0/avgReturn",
        "/monthlyReturns/0/medianReturn", "/monthlyReturns/0/positiveCount", "/monthlyReturns/0/negativeCount"}},
  };
  for (const auto &c : cases) {
    auto r = s.get(c.path);
    // Stops at the first bad status, since an error body would otherwise be reported as a long
    // list of missing fields.
    ASSERT_EQ(r.status, 200) << c.path << ": " << r.raw.substr(0, 300);
    expect_fields(r.body, c.fields, c.path);
  }
  // Seasonality counts five years per month.
  for (const auto &row : s.get("/commodities/seasonality?symbol=GC%3DF&years=5").body["monthlyReturns"])
    EXPECT_EQ(row["positiveCount"].get<int>() + row["negativeCount"].get<int>(), 5) << row;
}

// A panel shows the quote next to the chart, so both must give the same price at any zoom. The
// moments are Wednesday 16:00 and 21:00:17, Saturday 17:00 and Monday 10:00, all UTC. The second
// lies 17 seconds after the US close.
TEST(Research, QuoteIsTheLastBarsClose) {
  TestServer s;
  // Inside the sessions, after the US close, on a Saturday (stocks hold Friday's close) and on a Monday before
  // the US open (the last day's window holds no session of its own).
  for (int64_t at :
       {kWednesday, kWednesday + 5 * 3600 + 17, kWednesday + 3 * 86400 + 3600, kWednesday + 5 * 86400 - 6 * 3600}) {
    // Both requests below then see the same instant. With a running clock the price could move
    // between them.
    s.ctx().market->freeze(at);
    struct Case {
      std::string quote, pointer, bars;
      // Set for the forex and commodity routes, which put their bars under a data member. The
      // others answer with the bare array.
      bool wrapped;
    };
    const Case cases[] = {
        {"/stocks/quote/AAPL", "/price", "/stocks/bars?symbol=AAPL&timeframe=1Day&range=3M", false},
        {"/stocks/quote/AAPL", "/price", "/stocks/bars?symbol=AAPL&timeframe=5Min&range=1D", false},
        {"/crypto/prices?symbols=BTC", "/BTC/price",
         "/crypto/bars?symbol=BTC&timeframe=1Day&start=2025-01-01&end=2026-01-01", false},
        {"/crypto/prices?symbols=BTC", "/BTC/price",
         "/crypto/bars?symbol=BTC&timeframe=15Min&start=2025-12-10&end=2026-01-01", false},
        {"/forex/quotes?pairs=EURUSD", "/EURUSD/mid", "/forex/timeseries?pair=EURUSD&interval=daily", true},
        {"/forex/quotes?pairs=EURUSD", "/EURUSD/mid", "/forex/timeseries?pair=EURUSD&interval=hourly", true},
        {"/commodities/quotes?symbols=GC%3DF", "/GC=F/price", "/commodities/timeseries?symbol=GC%3DF&interval=daily",
         true},
        {"/commodities/quotes?symbols=GC%3DF", "/GC=F/price", "/commodities/timeseries?symbol=GC%3DF&interval=minute",
         true},
    };
    for (const auto &c : cases) {
      auto q = s.get(c.quote);
      auto b = s.get(c.bars);
      ASSERT_EQ(q.status, 200) << c.quote;
      ASSERT_EQ(b.status, 200) << c.bars;
      // Both branches are lvalues of the same type, so this binds to the reply without copying it,
      // and b has to outlive bars.
      const auto &bars = c.wrapped ? b.body["data"] : b.body;
      ASSERT_FALSE(bars.empty()) << c.bars;
      // The price is read through a pointer because its place differs by route, for example /price
      // for a stock and /EURUSD/mid for a currency pair.
      EXPECT_DOUBLE_EQ(q.body.at(json::json_pointer(c.pointer)).get<double>(), last_close(bars)) << at << " " << c.bars;
      // Times must strictly rise, so a last bar added for the current moment may not repeat the
      // time of the one before it.
      for (size_t i = 1; i < bars.size(); ++i) ASSERT_GT(bars[i]["time"], bars[i - 1]["time"]) << c.bars;
    }
  }
  // Intraday bars are intraday: five minutes apart inside a session.
  s.ctx().market->freeze(kWednesday);
  // At 16:00 UTC New York is 90 minutes into its session, enough for about 18 bars of five
  // minutes.
  auto five = s.get("/stocks/bars?symbol=AAPL&timeframe=5Min&range=1D").body;
  // Has to be an assertion: with fewer than two bars the size() - 2 below would wrap round to a
  // huge index.
  ASSERT_GT(five.size(), 10u);
  EXPECT_EQ(five.back()["time"].get<int64_t>() - five[five.size() - 2]["time"].get<int64_t>(), 300);
  // A forex rate keeps its pips.
  double mid = s.get("/forex/quotes?pairs=EURUSD").body["EURUSD"]["mid"];
  // A rate rounded like a share price would equal its own two-decimal rounding: 1.1743 would have
  // become 1.17.
  EXPECT_NE(mid, std::round(mid * 100) / 100);
}

TEST(Research, SymbolsArriveEncodedAndUnknownOnesAre404) {
  TestServer s;
  s.ctx().market->freeze(kWednesday);
  // Different spellings must lead to one canonical symbol in the answer. Once decoded, EUR%2FUSD
  // is EUR/USD, X%3ABTCUSD is X:BTCUSD and %5EGSPC is ^GSPC. The encoded slash must not split the
  // path, or the route would not match.
  const std::pair<const char *, const char *> known[] = {
      {"/stocks/quote/BRK.B", "BRK.B"},
      {"/stocks/quote/EUR%2FUSD", "EURUSD=X"},
      {"/stocks/quote/X%3ABTCUSD", "BTC-USD"},
      {"/stocks/quote/GC%3DF", "GC=F"},
      {"/stocks/quote/%5EGSPC", "^GSPC"},
      {"/stocks/fundamentals/BRK.B", "BRK.B"},
      {"/stocks/market-structure/EUR%2FUSD?type=forex", "EURUSD=X"},
      {"/uw/ticker/BRK.B/bundle", "BRK.B"},
  };
  for (const auto &[path, symbol] : known) {
    auto r = s.get(path);
    ASSERT_EQ(r.status, 200) << path << ": " << r.raw.substr(0, 200);
    EXPECT_EQ(r.body["symbol"], symbol) << path;
  }
  // Whatever stands in the symbol's place is looked up as a name and nothing else. The quote with
  // spaces decodes to AAPL' OR 1=1 and the last path to ../../admin, and both are just symbols
  // that don't exist.
  const char *unknown[] = {
      "/stocks/quote/NOPE",
      "/stocks/quote/EUR%252FUSD",  // decoded once only
      "/stocks/quote/AAPL%27%20OR%201%3D1",
      "/stocks/fundamentals/ZZZZ",
      "/stocks/ZZZZ/earnings",
      "/stocks/ZZZZ/ratings",
      "/stocks/ZZZZ/filings?limit=20",
      "/stocks/technical-summary?symbol=ZZZZ",
      "/forex/technical-summary?pair=ZZZZ",
      "/crypto/technical-summary?symbol=ZZZZ",
      "/commodities/technical-summary?symbol=ZZZZ",
      "/stocks/market-structure/ZZZZ?type=stock",
      "/news?tickers=ZZZZ&limit=10",
      "/crypto/prices?symbols=ZZZZ",
      "/forex/quotes?pairs=ZZZZ",
      "/commodities/quotes?symbols=ZZZZ",
      "/crypto/ZZZZ/orderbook?limit=20",
      "/crypto/ZZZZ/market-data",
      "/crypto/ZZZZ/trades?limit=15",
      "/commodities/statistics?symbol=ZZZZ",
      "/commodities/related?symbol=ZZZZ",
      "/commodities/seasonality?symbol=ZZZZ&years=5",
      "/uw/ticker/ZZZZ/bundle?limit=25",
      "/uw/ticker/..%2F..%2Fadmin/bundle",
  };
  for (const char *path : unknown) {
    auto r = s.get(path);
    EXPECT_EQ(r.status, 404) << path << ": " << r.raw.substr(0, 200);
    // The text tells a failed symbol lookup from a route that isn't there, as both answer 404. The
    // default for message keeps a reply without one from throwing.
    EXPECT_NE(r.body.value("message", std::string()).find("Unknown symbol"), std::string::npos)
        << path << ": " << r.raw;
  }
  // Known instruments of the wrong kind have no such data.
  for (const char *path : {"/stocks/fundamentals/BTC", "/stocks/%5EGSPC/earnings", "/crypto/AAPL/orderbook",
                           "/commodities/statistics?symbol=BTC", "/uw/ticker/BTC/bundle", "/forex/quotes?pairs=AAPL"}) {
    // These symbols do exist, so the wording is left open and the message just has to be there.
    auto r = s.get(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_FALSE(r.body.value("message", std::string()).empty()) << path;
  }
}

TEST(Research, OrderBookAndTradesMoveWithThePrice) {
  TestServer s;
  // This is the model the server itself answers from, so price_at() for the frozen time gives the
  // price the routes should be built around.
  const auto &m = *s.ctx().market;
  const auto &btc = *m.find("BTC-USD");
  std::vector<json> trades_then;
  // Crypto trades round the clock, so the price moves over these three hours and the data has to
  // follow it.
  for (int64_t at : {kWednesday, kWednesday + 3 * 3600}) {
    s.ctx().market->freeze(at);
    auto book = s.get("/crypto/BTC/orderbook?limit=20").body;
    // Index 0 holds the best price on either side, and the model's price must lie strictly between
    // the two.
    double bid = book["bids"][0]["price"], ask = book["asks"][0]["price"], price = m.price_at(btc, at);
    EXPECT_LT(bid, price) << at;
    EXPECT_GT(ask, price) << at;
    // The served spread may be rounded, so it is compared within a small tolerance and not
    // exactly.
    EXPECT_NEAR(book["spread"].get<double>(), ask - bid, 1e-6);
    // Away from the price, bids fall and asks rise. Strict comparison also rules out two levels at
    // one price.
    for (size_t i = 1; i < 20; ++i) {
      EXPECT_LT(book["bids"][i]["price"], book["bids"][i - 1]["price"]);
      EXPECT_GT(book["asks"][i]["price"], book["asks"][i - 1]["price"]);
    }
    auto trades = s.get("/crypto/BTC/trades?limit=15").body["trades"];
    ASSERT_EQ(trades.size(), 15u);
    for (const auto &t : trades) {
      // Trade times are in milliseconds while the model runs in seconds. Adding 999 allows the
      // whole frozen second: for 1765987200 the latest valid time is 1765987200999.
      EXPECT_LE(t["time"].get<int64_t>(), at * 1000 + 999);
      // One percent leaves room for the price to have moved since the older trades in the list.
      EXPECT_NEAR(t["price"].get<double>(), price, price * 0.01) << t;
    }
    // Kept whole, because the first list is searched for again after the clock has been set back.
    trades_then.push_back(trades);
  }
  EXPECT_NE(trades_then[0][0]["price"], trades_then[1][0]["price"]);
  // A trade stays what it was: five seconds later the older ones are the same records.
  s.ctx().market->freeze(kWednesday + 5);
  // Asks for 40 instead of 15, so that trades added in those five seconds don't push the earlier
  // ones off the end. Whole records are compared, with id, time, price and quantity.
  auto later = s.get("/crypto/BTC/trades?limit=40").body["trades"];
  for (const auto &t : trades_then[0]) EXPECT_NE(std::find(later.begin(), later.end(), t), later.end()) << t;
}

TEST(Research, CompanyDataIsStableAndAddsUp) {
  TestServer s;
  s.ctx().market->freeze(kWednesday);
  // Fundamentals and quote are read at the same frozen instant, which lets the ratios below be
  // worked out again from the quoted price.
  auto f = s.get("/stocks/fundamentals/MSFT").body;
  auto q = s.get("/stocks/quote/MSFT").body;
  const auto &k = f["keyStats"];
  EXPECT_EQ(f["company"]["exchange"], "XNAS");
  // Market cap is shares times price, to within one currency unit for rounding.
  EXPECT_NEAR(k["marketCap"].get<double>(), k["sharesOutstanding"].get<double>() * q["price"].get<double>(), 1);
  // The ratio and the earnings per share may both be rounded before they are served, hence the
  // wider tolerance.
  EXPECT_NEAR(k["peRatio"].get<double>(), q["price"].get<double>() / k["basicEps"].get<double>(), 0.05);
  // Eight quarters make two years, so index 4 is the same quarter one year before index 0. In
  // mid-December the fourth quarter is still running, which makes Q3 the newest.
  ASSERT_EQ(f["financials"].size(), 8u);
  EXPECT_EQ(f["financials"][0]["period"], "Q3 2025");  // newest first
  EXPECT_EQ(f["financials"][4]["period"], "Q3 2024");
  for (const auto &p : f["financials"]) {
    EXPECT_GT(p["revenue"], p["grossProfit"]);
    // Compared exactly, so the served figures have to add up to the last unit and not just
    // roughly.
    EXPECT_EQ(p["totalAssets"].get<double>(), p["totalEquity"].get<double>() + p["totalLiabilities"].get<double>());
  }
  // Dividends go ex and pay on weekdays, never after today.
  for (const char *symbol : {"MSFT", "AAPL", "KO", "JPM"}) {
    auto dividends = s.get(std::string("/stocks/fundamentals/") + symbol).body["dividends"];
    ASSERT_FALSE(dividends.empty()) << symbol;
    for (const auto &d : dividends)
      for (const char *key : {"exDate", "payDate"}) {
        // The text is year-month-day with leading zeros, so the parts start at 0, 5 and 8:
        // 2025-12-17 splits into 2025, 12 and 17.
        auto text = d[key].get<std::string>();
        int64_t day =
            days_from_civil(std::stoi(text.substr(0, 4)), std::stoul(text.substr(5, 2)), std::stoul(text.substr(8, 2)));
        // Relies on weekday_of() giving 0 for Sunday and 6 for Saturday. Both leave 0 modulo 6,
        // while Monday to Friday leave 1 to 5.
        EXPECT_NE(weekday_of(day) % 6, 0) << symbol << " " << key << " " << text;
      }
    // Dates written this way sort as text in calendar order, so strings can be compared directly
    // here and below.
    EXPECT_LE(dividends[0]["exDate"].get<std::string>(), "2025-12-17") << symbol;
  }
  // Earnings report the same quarters the financials hold.
  auto e = s.get("/stocks/MSFT/earnings").body;
  for (size_t i = 0; i < 8; ++i) {
    // Entry i on both routes must be the same quarter, which ties the two lists together in order
    // as well as in value.
    EXPECT_EQ(e["history"][i]["epsActual"], f["financials"][i]["basicEps"]) << i;
    EXPECT_EQ(e["history"][i]["revenueActual"], f["financials"][i]["revenue"]) << i;
  }
  // The next report may fall today, but the last one must lie strictly before it, so no report
  // counts as both past and coming.
  EXPECT_GE(e["nextEarnings"]["date"].get<std::string>(), "2025-12-17");
  EXPECT_LT(e["history"][0]["date"].get<std::string>(), "2025-12-17");
  // A later moment changes the price-driven numbers only.
  s.ctx().market->freeze(kWednesday + 3600);
  auto later = s.get("/stocks/fundamentals/MSFT").body;
  EXPECT_EQ(later["financials"], f["financials"]);
  EXPECT_EQ(later["company"], f["company"]);
  // The US session is open for the whole hour, so the price moves and the market cap moves with
  // it. The statements and the company record above must stay identical.
  EXPECT_NE(later["keyStats"]["marketCap"], k["marketCap"]);
  // Collapsible runs of insider filings exist and dates never go forward.
  auto filings = s.get("/stocks/AAPL/filings?limit=40").body["filings"];
  // The loop below would pass on a short or empty list, so the full count is required first.
  ASSERT_EQ(filings.size(), 40u);
  // Equal dates are allowed, since several filings can be made on one day.
  for (size_t i = 1; i < filings.size(); ++i)
    EXPECT_LE(filings[i]["filedDate"].get<std::string>(), filings[i - 1]["filedDate"].get<std::string>());
  EXPECT_TRUE(s.get("/stocks/SAP.XETRA/filings").body["filings"].empty());  // not an SEC filer
}

}  // namespace veko::dev::test
