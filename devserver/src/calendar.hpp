#pragma once
// Exchange hours, daylight saving and holidays: the trading calendar the market model and the
// market-calendar route share, so a price stops moving exactly when its exchange closes.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veko::dev {

// Days since 1970-01-01 of a civil date, and back.
int64_t days_from_civil(int y, unsigned m, unsigned d);
void civil_from_days(int64_t z, int &y, unsigned &m, unsigned &d);
inline int weekday_of(int64_t day) { return static_cast<int>(((day % 7) + 11) % 7); }  // 0 = Sunday

enum class DstRule { None, US, EU, AU };

struct Holiday {
  std::string name;
  int early_close = -1;  // local minutes of an early close; -1 when closed all day
};

struct Exchange {
  std::string code, short_label, label, region, timezone;
  int std_offset = 0;  // minutes east of UTC outside daylight saving
  DstRule dst = DstRule::None;
  int open_local = 0, close_local = 0;            // minutes after local midnight
  std::unordered_map<int64_t, Holiday> holidays;  // local day -> holiday or early close
};

struct Region {
  std::string code, timezone;
  std::vector<size_t> exchanges;
};

class MarketCalendar {
 public:
  MarketCalendar();

  const std::vector<Exchange> &exchanges() const { return exchanges_; }
  const Exchange *find(std::string_view code) const;

  // Minutes east of UTC at a moment.
  int utc_offset(const Exchange &x, int64_t t) const;
  // The exchange's local date at a moment, as days since the epoch.
  int64_t local_day(const Exchange &x, int64_t t) const;
  // Full-day closure (weekend or holiday) on a local day.
  bool trades_on(const Exchange &x, int64_t day) const;
  // Open and close of a local day's session, UTC seconds relative to that day's UTC midnight
  // (the open may be negative east of UTC); the close honours early closes.
  void session(const Exchange &x, int64_t day, int64_t &open_s, int64_t &close_s) const;
  // Holiday or early close on a local day; nullptr when an ordinary day.
  const Holiday *holiday(const Exchange &x, int64_t day) const;

  // The GET /market-calendar/regions answer at a moment.
  nlohmann::json regions(int64_t now) const;

 private:
  nlohmann::json exchange_entry(const Exchange &x, int64_t now) const;
  std::vector<Exchange> exchanges_;
  std::vector<Region> regions_;
};

}  // namespace veko::dev
