/*
 * Checks the simulated market by building MarketModel directly from a seed and passing Unix times
 * in, so a result never depends on the clock. An instrument comes from find(), which yields null
 * for an unknown symbol, and is then handed back to the model for a quote, bars or a spot price.
 * Only the last test starts a TestServer, to compare a route's answer with the model that server
 * uses.
 */
#include "market.hpp"
#include "support.hpp"

namespace veko::dev::test {

namespace {
// Wednesday 2025-12-17, 16:00 UTC: US session open.
constexpr int64_t kWednesday = 1765929600 + 16 * 3600;
// Three days on is Saturday 16:00 UTC. The tests add six hours to it, which ends at 22:00, still
// inside the weekend.
constexpr int64_t kSaturday = kWednesday + 3 * 86400;
}  // namespace

TEST(Market, PricesDependOnlyOnSeedSymbolAndTime) {
  MarketModel a(7), b(7), other(8);
  for (const char *sym : {"AAPL", "BTC-USD", "EURUSD=X", "0700.HK", "GC=F"}) {
    auto qa = a.quote(*a.find(sym), kWednesday);
    EXPECT_EQ(qa.to_json(), b.quote(*b.find(sym), kWednesday).to_json()) << sym;
    // A model that ignored its seed would pass the comparison above, so a different seed has to
    // give a different price.
    EXPECT_NE(qa.price, other.quote(*other.find(sym), kWednesday).price) << sym;
    // Quote, bars and spot price agree.
    EXPECT_DOUBLE_EQ(qa.price, a.daily_bars(*a.find(sym), 5, kWednesday).back().close) << sym;
    EXPECT_DOUBLE_EQ(qa.price, a.price_at(*a.find(sym), kWednesday)) << sym;
    EXPECT_GT(qa.price, 0) << sym;
  }
}

TEST(Market, MovesInsideSessionsOnly) {
  MarketModel m(7);
  const auto &aapl = *m.find("AAPL");
  const auto &btc = *m.find("BTC-USD");
  EXPECT_NE(m.price_at(aapl, kWednesday), m.price_at(aapl, kWednesday + 1800));
  EXPECT_TRUE(m.quote(aapl, kWednesday).market_open);
  // Weekend: stocks hold Friday's close, crypto keeps trading.
  EXPECT_EQ(m.price_at(aapl, kSaturday), m.price_at(aapl, kSaturday + 6 * 3600));
  EXPECT_FALSE(m.quote(aapl, kSaturday).market_open);
  EXPECT_NE(m.price_at(btc, kSaturday), m.price_at(btc, kSaturday + 6 * 3600));
}

TEST(Market, DailyBarsAreWellFormed) {
  MarketModel m(7);
  for (const char *sym : {"MSFT", "ETH-USD"}) {
    const auto &inst = *m.find(sym);
    auto bars = m.daily_bars(inst, 252, kSaturday);
    ASSERT_EQ(bars.size(), 252u);
    for (size_t i = 0; i < bars.size(); ++i) {
      const auto &b = bars[i];
      EXPECT_GE(b.high, std::max(b.open, b.close)) << sym << " " << b.date;
      EXPECT_LE(b.low, std::min(b.open, b.close)) << sym << " " << b.date;
      if (i) EXPECT_GT(b.time, bars[i - 1].time);
      // Unix day 0 was a Thursday, so adding 4 makes Sunday 0 and Saturday 6. For kWednesday the
      // day is 20439, and 20443 % 7 is 3.
      int weekday = static_cast<int>((b.time / 86400 + 4) % 7);
      if (inst.type == "STOCK") EXPECT_TRUE(weekday != 0 && weekday != 6) << sym << " " << b.date;
    }
    auto q = m.quote(inst, kSaturday);
    EXPECT_GE(q.week52_high, q.price);
    EXPECT_LE(q.week52_low, q.price);
  }
}

TEST(Market, FindsSymbolsAndAliases) {
  MarketModel m(7);
  const std::pair<const char *, const char *> cases[] = {
      {"btc", "BTC-USD"}, {"BTCUSD", "BTC-USD"}, {"EURUSD", "EURUSD=X"}, {"eur/usd", "EURUSD=X"}, {"spx", "^GSPC"},
      {"GOLD", "GC=F"},   {"$aapl", "AAPL"},     {"0700.hk", "0700.HK"}, {"brk-b", "BRK.B"},      {"nope", nullptr},
  };
  for (const auto &[input, symbol] : cases) {
    // A null expectation marks input that must not resolve. For the rest, the assertion on null
    // has to come before the symbol is read.
    auto *i = m.find(input);
    if (!symbol) EXPECT_EQ(i, nullptr) << input;
    else {
      ASSERT_NE(i, nullptr) << input;
      EXPECT_EQ(i->symbol, symbol) << input;
    }
  }
}

TEST(Market, ConfigNamesRegionalStocks) {
  TestServer s;
  auto r = s.get("/market/config");  // no token: loaded before the session is restored
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["defaultTickers"]["US"].size(), 8u);
  bool tencent = false;
  for (const auto &e : r.body["regionalStocks"]["ASIA"])
    tencent |= e["symbol"] == "0700.HK" && e["shortName"] == "Tencent";
  EXPECT_TRUE(tencent);
  // Every default ticker is priced by the model.
  for (auto &[region, list] : r.body["defaultTickers"].items())
    for (const auto &sym : list) EXPECT_NE(s.ctx().market->find(sym.get<std::string>()), nullptr) << sym;
}

}  // namespace veko::dev::test
