#pragma once
// Instrument universe and a deterministic price model every market route draws from.
// Prices depend only on (seed, symbol, wall-clock time): consistent across routes and restarts.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calendar.hpp"

namespace veko::dev {

struct Instrument {
  std::string symbol;
  std::string name;
  std::string short_name;
  std::string type;    // "STOCK", "CRYPTO", "FOREX", "COMMODITY"
  std::string sector;  // stocks; asset class otherwise
  std::string exchange;
  std::string currency;
  std::string region;  // "US", "EU", "ASIA", "LATAM", "GLOBAL"
  bool etf = false;
  bool index = false;
  double base_price = 0;
  double daily_vol = 0;  // fraction, e.g. 0.016
  double base_volume = 0;
  std::vector<std::string> keywords;  // lower-case names recognised in questions
  const Exchange *venue = nullptr;    // the exchange whose hours and holidays it trades by (stocks)
};

struct Bar {
  int64_t time = 0;  // UTC midnight of the day, seconds
  std::string date;  // YYYY-MM-DD
  double open = 0, high = 0, low = 0, close = 0, volume = 0;
};

struct Quote {
  std::string symbol;
  double price = 0, prev_close = 0, open = 0, high = 0, low = 0, volume = 0;
  double change = 0, change_pct = 0;
  double week52_high = 0, week52_low = 0, avg_volume = 0;
  bool market_open = false;
  int64_t time = 0;  // seconds
  nlohmann::json to_json() const;
};

class MarketModel {
 public:
  explicit MarketModel(uint64_t seed);

  const std::vector<Instrument> &universe() const { return instruments_; }
  // Exact symbol, alias ("BTC", "EURUSD", "GOLD", "SPX"...) or dashed/slashed forms; case-insensitive.
  const Instrument *find(std::string_view symbol) const;

  Quote quote(const Instrument &inst, int64_t now) const;
  // The last `count` trading days up to now; today's bar is partial while its session runs.
  std::vector<Bar> daily_bars(const Instrument &inst, int count, int64_t now) const;
  // Bars of `step` seconds inside the sessions between two moments (bars starting in [from, to]); the bar
  // running at `to` is partial, so its close is the price at `to`.
  std::vector<Bar> intraday_bars(const Instrument &inst, int64_t from, int64_t to, int64_t step) const;
  // Price at a moment (intraday path inside a session, last close outside).
  double price_at(const Instrument &inst, int64_t t) const;

  nlohmann::json market_config() const;

  const MarketCalendar &calendar() const { return calendar_; }
  uint64_t seed() const { return seed_; }
  // The model's clock: wall-clock seconds, or the moment tests froze it at (0 thaws).
  int64_t now() const;
  void freeze(int64_t t) { frozen_ = t; }
  // Whether the instrument's session runs at a moment (weekends and holidays closed).
  bool open_at(const Instrument &inst, int64_t t) const;
  // The trading day whose session began last at a moment, and the opening and closing prices of a day.
  int64_t trading_day(const Instrument &inst, int64_t t) const { return current_day(inst, t); }
  int64_t day_before(const Instrument &inst, int64_t day) const { return previous_trading_day(inst, day); }
  double opening_price(const Instrument &inst, int64_t day) const;
  double closing_price(const Instrument &inst, int64_t day) const;

 private:
  bool trades_on(const Instrument &inst, int64_t day) const;
  int64_t previous_trading_day(const Instrument &inst, int64_t day) const;
  // The trading day whose session began last at `now` (east of UTC a session opens before its UTC day).
  int64_t current_day(const Instrument &inst, int64_t now) const;
  void session(const Instrument &inst, int64_t day, int64_t &open_s, int64_t &close_s) const;
  double close_of(const Instrument &inst, int64_t day) const;
  double open_of(const Instrument &inst, int64_t day) const;
  struct DayPath {
    double lo, lc, vol, z[4];
    double at(double f) const;  // price at session fraction f
  };
  DayPath day_path(const Instrument &inst, int64_t day) const;
  Bar bar_of(const Instrument &inst, int64_t day, int64_t now) const;
  double gauss(const Instrument &inst, int64_t day, int salt) const;

  uint64_t seed_;
  std::atomic<int64_t> frozen_{0};
  MarketCalendar calendar_;
  mutable std::mutex cache_mutex_;
  mutable std::unordered_map<uint64_t, double> close_cache_;  // (instrument, day) -> close
  struct YearStats {
    double prev_close, high, low, avg_volume;
  };
  // The 251 completed sessions before a trading day: they never change, so a quote only adds today's bar.
  YearStats year_stats(const Instrument &inst, int64_t day) const;
  mutable std::unordered_map<uint64_t, YearStats> stats_cache_;  // (instrument, day) -> stats
  std::vector<Instrument> instruments_;
  std::unordered_map<std::string, size_t> by_key_;
};

}  // namespace veko::dev
