#pragma once
// Shapes the dashboard routes build from the market model, shared by their route files.
#include <string>
#include <vector>

#include "http.hpp"
#include "market.hpp"

namespace veko::dev {

// Stock snapshot: latestTrade.p, dailyBar o h l c v, prevDailyBar.c, currency, week52High/Low, avgVolume.
json stock_snapshot(const MarketModel &m, const Instrument &inst, int64_t now);
// Map symbol -> snapshot for the symbols the model knows (unknown ones left out), keyed as asked.
json stock_snapshots(const MarketModel &m, const std::vector<std::string> &symbols, int64_t now);
// The US session phase of the clock: "open", "pre-market", "after-hours" or "closed".
json us_market_status(const MarketModel &m, int64_t now);
// The dashboard's sector names for the model's sector labels ("Health Care" -> "Healthcare").
std::string dashboard_sector(const std::string &sector);
// US common stocks (no funds, no indices), the set breadth, sectors and movers are drawn from.
std::vector<const Instrument *> us_stocks(const MarketModel &m);
double round_to(double v, int decimals);
// Replies with the bare JSON type, the one the HTTP library compresses (Brotli or gzip, as the request accepts).
void reply_compressible(Call &c, const json &payload);
std::string date_text(int64_t day);  // YYYY-MM-DD of a day number

// The calendar, sentiment and outlook routes (schedule.cpp), registered with the dashboard's.
void register_schedule_routes(Api &api);

// Scheduled and reported events, deterministic for (seed, day): the same on every call of a day.
json earnings_calendar(const MarketModel &m, int64_t now);
json economic_calendar(const MarketModel &m, int64_t now);
json news_items(const MarketModel &m, int64_t now, int limit);
// Trades disclosed by members of Congress (invented people); `symbol` empty for every ticker.
json politician_trades(const MarketModel &m, int64_t now, const std::string &symbol, int limit);

}  // namespace veko::dev
