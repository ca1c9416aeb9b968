// Scheduled and reported market events: earnings, economic releases, news and disclosed trades. Each list is
// drawn from the seed and the day, so repeated calls within a day agree; prices come from the market model.
#include <algorithm>
#include <cmath>
#include <map>

#include <chrono>
#include <thread>

#include "connections.hpp"
#include "crypto.hpp"
#include "dashboard.hpp"
#include "routes.hpp"

namespace veko::dev {

namespace {

// Day numbers in this code are whole UTC days since the epoch, obtained as `now / kDay`;
// multiplying one by kDay gives its midnight in seconds.
constexpr int64_t kDay = 86400;

// The seed and text fully decide the result. Each list puts its own prefix in the text, and adds
// the date only where the draw should change from day to day.
uint64_t hash_of(const MarketModel &m, const std::string &text) { return crypto::hash64(m.seed(), text); }

// Saturday and Sunday move to the Monday after.
int64_t weekday_on_or_after(int64_t day) {
  // weekday_of counts from Sunday as 0 to Saturday as 6, the numbering that nth_in_month and the
  // release rules also use.
  int wd = weekday_of(day);
  return wd == 6 ? day + 2 : wd == 0 ? day + 1 : day;
}

// The n-th given weekday of the month that holds `day` (n = -1: the last).
int64_t nth_in_month(int64_t day, int wd, int n) {
  int y;
  unsigned mo, d;
  civil_from_days(day, y, mo, d);
  if (n < 0) {
    // The last day is the one before the first of the next month, so leap years need no special
    // case. December has to roll over into January of the next year.
    int64_t last = (mo == 12 ? days_from_civil(y + 1, 1, 1) : days_from_civil(y, mo + 1, 1)) - 1;
    // Steps back 0 to 6 days. If the month ends on a Sunday (0) and Friday (5) is wanted, (0 - 5 +
    // 7) % 7 = 2 days back.
    return last - ((weekday_of(last) - wd + 7) % 7);
  }
  int64_t first = days_from_civil(y, mo, 1);
  // Adding 7 before the modulo keeps the offset in 0 to 6. In a month starting on Wednesday (3),
  // the first Friday (5) is 2 days on, the 3rd, and n = 2 gives the 10th. With n = 5 the result
  // can fall in the following month, which the caller has to check.
  return first + (wd - weekday_of(first) + 7) % 7 + 7 * (n - 1);
}

// Keeps the year and month of `day` and replaces the day of the month. With 1 it gives the month's
// start, which the calendar loop steps by.
int64_t month_day(int64_t day, unsigned dom) {
  int y;
  unsigned mo, d;
  civil_from_days(day, y, mo, d);
  return days_from_civil(y, mo, dom);
}

// `base` and `spread` are the centre and half-width of the drawn figures, in the units that `unit`
// prints; `decimals` sets how they are rounded for display.
struct Release {
  const char *name;
  const char *importance;
  int rule;  // how its day in a month is found (below)
  double base, spread;
  int decimals;
  const char *unit;
};

// 0 first Friday, 1 second Wednesday, 2 second Thursday, 3 the 16th (next weekday), 4 every Thursday,
// 5 first weekday, 6 last Tuesday, 7 last Thursday, 8 last Friday, 9 second Friday, 10 third Thursday
const Release kReleases[] = {
    {"Nonfarm Payrolls", "high", 0, 150, 80, 0, "K"},
    {"Unemployment Rate", "high", 0, 4.2, 0.2, 1, "%"},
    {"CPI (MoM)", "high", 1, 0.3, 0.15, 1, "%"},
    {"Core CPI (YoY)", "high", 1, 3.1, 0.2, 1, "%"},
    {"PPI (MoM)", "high", 2, 0.2, 0.2, 1, "%"},
    {"Retail Sales (MoM)", "high", 3, 0.4, 0.5, 1, "%"},
    {"Initial Jobless Claims", "medium", 4, 225, 15, 0, "K"},
    {"ISM Manufacturing PMI", "high", 5, 49.5, 1.8, 1, ""},
    {"Consumer Confidence", "medium", 6, 100, 5, 1, ""},
    {"GDP Growth Rate (QoQ)", "high", 7, 2.2, 0.9, 1, "%"},
    {"PCE Price Index (MoM)", "high", 8, 0.2, 0.12, 1, "%"},
    {"Michigan Consumer Sentiment", "medium", 9, 70, 4, 1, ""},
    {"Existing Home Sales", "medium", 10, 4.0, 0.25, 2, "M"},
};

// `month_of` may be any day of the month wanted. The result is a list because the weekly rule
// gives four or five dates where the others give one. Weekends are handled here, market holidays
// by economic_calendar.
std::vector<int64_t> release_days(int rule, int64_t month_of) {
  switch (rule) {
    case 0: return {nth_in_month(month_of, 5, 1)};
    case 1: return {nth_in_month(month_of, 3, 2)};
    case 2: return {nth_in_month(month_of, 4, 2)};
    case 3: return {weekday_on_or_after(month_day(month_of, 16))};
    case 4: {
      std::vector<int64_t> out;
      // A month has four or five Thursdays, so five are tried and one that spills over is dropped.
      for (int n = 1; n <= 5; ++n) {
        int64_t d = nth_in_month(month_of, 4, n);
        // Comparing the year and month at the front of the date text rejects a fifth Thursday in
        // the next month. If a 30-day month starts on a Friday, its first Thursday is the 7th and
        // the fifth try would be day 35.
        if (d - month_day(month_of, 1) < 31 && date_text(d).substr(0, 7) == date_text(month_of).substr(0, 7))
          out.push_back(d);
      }
      return out;
    }
    case 5: return {weekday_on_or_after(month_day(month_of, 1))};
    case 6: return {nth_in_month(month_of, 2, -1)};
    case 7: return {nth_in_month(month_of, 4, -1)};
    case 8: return {nth_in_month(month_of, 5, -1)};
    case 9: return {nth_in_month(month_of, 5, 2)};
    // Rule 10 lands here, and so would a new rule number without a case of its own.
    default: return {nth_in_month(month_of, 4, 3)};
  }
}

// Figures leave as display text with the unit attached, so 4.2 with one decimal and "%" becomes
// "4.2%". snprintf cuts off anything that would overrun the buffer.
std::string value_text(double v, int decimals, const char *unit) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f%s", decimals, v, unit);
  return buf;
}

// A value drawn around `base`, in [base - spread, base + spread].
double drawn(uint64_t h, double base, double spread) {
  // The remainder runs from 0 to 2000, which maps to -1 to 1 in steps of 0.001. For base 150 and
  // spread 80, a remainder of 500 gives 150 - 40 = 110.
  return base + spread * (static_cast<double>(h % 2001) / 1000.0 - 1.0);
}

struct Person {
  const char *name, *chamber, *party;
};
// Invented members: the stand-in names nobody real.
const Person kPeople[] = {
    {"Dana Whitfield", "House", "Democrat"},   {"Marcus Hale", "Senate", "Republican"},
    {"Priya Natarajan", "House", "Democrat"},  {"Colin Ashby", "Senate", "Republican"},
    {"Teresa Okafor", "House", "Independent"}, {"Glenn Marsh", "House", "Republican"},
    {"Lorraine Pike", "Senate", "Democrat"},   {"Owen Castillo", "House", "Republican"},
};
const char *const kAmounts[] = {"$1,001 - $15,000", "$15,001 - $50,000", "$50,001 - $100,000", "$100,001 - $250,000",
                                "$250,001 - $500,000"};

// Builds the whole row from one hash, so the same hash and dates repeat the same trade. The type
// and amount come from higher bits than the person, and three remainders in five make a purchase.
json trade_row(const Instrument &inst, uint64_t h, int64_t day, int64_t disclosed) {
  const auto &p = kPeople[h % std::size(kPeople)];
  const char *type = (h >> 12) % 5 < 3 ? "Purchase" : "Sale";
  return {{"id", "pt-" + std::to_string(h % 1000000007)},
          {"politician", p.name},
          {"officialName", p.name},
          {"chamber", p.chamber},
          {"party", p.party},
          {"ticker", inst.symbol},
          {"symbol", inst.symbol},
          {"assetName", inst.name},
          {"type", type},
          {"transactionType", type},
          {"amount", kAmounts[(h >> 20) % std::size(kAmounts)]},
          {"transactionDate", date_text(day)},
          {"disclosureDate", date_text(disclosed)}};
}

}  // namespace

// Gives each US stock at most one report, in a window from 7 days back to 21 days ahead. Reports
// from before today carry an actual figure; the others carry null.
json earnings_calendar(const MarketModel &m, int64_t now) {
  int64_t today = now / kDay, from = today - 7, to = today + 21;
  json out = json::array();
  for (const auto *inst : us_stocks(m)) {
    // The key holds no date, so a stock's phase stays put for a given seed and its reports keep
    // their 91-day rhythm as time passes.
    uint64_t h = hash_of(m, "earnings#" + inst->symbol);
    // Quarterly: every 91 days from the stock's own phase.
    int64_t phase = static_cast<int64_t>(h % 91);
    // Finds the first day at or after `from` that matches the phase modulo 91. C++ gives a
    // negative remainder for a negative left side, hence the added 91 and second modulo. With from
    // = 20000 and phase = 10, -19990 % 91 is -61, which becomes 30, so the day is 20030.
    int64_t day = from + ((phase - from) % 91 + 91) % 91;
    // The window is tested before the weekend shift, so a report due on a Saturday at the very end
    // is listed two days beyond `to`.
    if (day > to) continue;
    day = weekday_on_or_after(day);
    // A past report is priced at midnight of its own day, so its estimate stays fixed. A future
    // one has no price yet and uses the current one.
    double price = m.price_at(*inst, std::min<int64_t>(now, day * kDay));
    // The estimate is 0.80% to 1.19% of the price. At a price of 200 and a remainder of 20 it is
    // 200 * 0.01 * 1.00 = 2.00.
    double estimate = round_to(price * 0.01 * (0.8 + static_cast<double>((h >> 16) % 40) / 100.0), 2);
    json actual = nullptr;
    // The actual lands between 8.0% below and 11.9% above the estimate, so beats are more common
    // than misses. It stays null through the report day itself.
    if (day < today) actual = round_to(estimate * (1 + (static_cast<double>((h >> 24) % 200) - 80) / 1000.0), 2);
    out.push_back({{"symbol", inst->symbol},
                   {"name", inst->name},
                   {"date", date_text(day)},
                   {"time", (h >> 8) % 2 ? "After Market Close" : "Before Market Open"},
                   {"epsEstimate", estimate},
                   {"epsActual", actual}});
  }
  // Date text puts the year first, so comparing strings gives date order; the symbol settles ties.
  std::stable_sort(out.begin(), out.end(), [](const json &a, const json &b) {
    return a["date"] != b["date"] ? a["date"] < b["date"] : a["symbol"] < b["symbol"];
  });
  return out;
}

// Walks every month that touches the window, places each release by its rule, shifts it off
// holidays and then keeps those within 7 days back and 30 ahead.
json economic_calendar(const MarketModel &m, int64_t now) {
  int64_t today = now / kDay, from = today - 7, to = today + 30;
  // The result is dereferenced at once, so the calendar must contain an exchange called NYSE.
  const auto &nyse = *m.calendar().find("NYSE");
  json out = json::array();
  // Starts at the first of the month because the window may open in the middle of one. Adding 32
  // to the first of a month always reaches the next month and never skips one: January 1 gives
  // February 2, which month_day turns into February 1.
  for (int64_t month = month_day(from, 1); month <= to; month = month_day(month + 32, 1)) {
    for (const auto &r : kReleases) {
      for (int64_t day : release_days(r.rule, month)) {
        // A release due on a market holiday comes out the next trading day.
        while (!m.calendar().trades_on(nyse, day)) ++day;
        // Tested after the holiday shift, so the published day decides whether the release is in
        // the window.
        if (day < from || day > to) continue;
        // The final date is part of the key, so each occurrence of a release has its own figures
        // and repeats them on later calls.
        uint64_t h = hash_of(m, std::string(r.name) + "#" + date_text(day));
        // Shifting the hash gives the previous, forecast and actual values different bits, so they
        // don't simply move together.
        double previous = drawn(h, r.base, r.spread), forecast = drawn(h >> 21, r.base, r.spread);
        int64_t release_time = day * kDay + 13 * 3600 + 1800;  // 08:30 New York
        json actual = nullptr;
        // The actual stays null until the release time passes. It is drawn around the forecast
        // with half the spread, so a forecast of 4.2 and spread of 0.2 gives 4.1 to 4.3.
        if (now >= release_time) actual = value_text(drawn(h >> 42, forecast, r.spread / 2), r.decimals, r.unit);
        out.push_back({{"date", date_text(day)},
                       {"time", iso_from_seconds(release_time)},
                       {"name", r.name},
                       {"country", "US"},
                       {"importance", r.importance},
                       {"previous", value_text(previous, r.decimals, r.unit)},
                       {"forecast", value_text(forecast, r.decimals, r.unit)},
                       {"actual", actual}});
      }
    }
  }
  // Every release has the same time of day, so this orders by day. The stable sort keeps releases
  // of one day in the order of kReleases, with payrolls ahead of unemployment.
  std::stable_sort(out.begin(), out.end(), [](const json &a, const json &b) { return a["time"] < b["time"]; });
  return out;
}

// Turns the largest current price moves into headlines, one per instrument, until `limit` is
// reached. A limit of zero or less gives an empty array.
json news_items(const MarketModel &m, int64_t now, int limit) {
  struct Item {
    const Instrument *inst;
    Quote q;
  };
  std::vector<Item> items;
  for (const auto *inst : us_stocks(m)) items.push_back({inst, m.quote(*inst, now)});
  // These symbols are dereferenced without a check, so they must stay in the market model's
  // universe.
  for (const char *sym : {"BTC-USD", "ETH-USD", "GC=F", "CL=F"})
    items.push_back({m.find(sym), m.quote(*m.find(sym), now)});
  // Sorts by the size of the move whatever its direction, so a 5% fall comes before a 3% rise and
  // a short list holds the biggest movers.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item &a, const Item &b) { return std::fabs(a.q.change_pct) > std::fabs(b.q.change_pct); });
  // `{n}` becomes the short name and `{p}` the size of the move. The picks below use h % 3, so the
  // `up` and `down` lists need three entries each.
  static const char *const up[] = {"{n} climbs {p}% as investors cheer upbeat guidance",
                                   "{n} rises {p}% after analysts lift price targets",
                                   "{n} gains {p}% on strong demand outlook"};
  static const char *const down[] = {"{n} slides {p}% as margin worries weigh",
                                     "{n} falls {p}% after a cautious outlook",
                                     "{n} drops {p}% amid sector-wide selling"};
  static const char *const flat[] = {"{n} holds steady as traders await fresh catalysts"};
  static const struct {
    const char *name;
    int tier;
  } sources[] = {{"Market Wire", 1}, {"Finance Daily", 2}, {"The Ledger", 2}, {"Street Brief", 3}};
  json out = json::array();
  // Rounds down to the half hour so that timestamps hold still between calls: 10:47 counts as
  // 10:30. Item i is then dated i * 40 minutes earlier, so the fourth headline is two hours older
  // than the first.
  int64_t slot = now / 1800 * 1800;
  for (size_t i = 0; i < items.size() && static_cast<int>(out.size()) < limit; ++i) {
    const auto &[inst, q] = items[i];
    // Keyed by symbol and day, so an item's id and source hold all day, while the headline's
    // direction and percentage follow the live quote.
    uint64_t h = hash_of(m, "news#" + inst->symbol + "#" + date_text(now / kDay));
    // Moves within 0.3% either way count as flat.
    const char *tmpl = q.change_pct > 0.3 ? up[h % 3] : q.change_pct < -0.3 ? down[h % 3] : flat[0];
    std::string text = tmpl;
    char pct[16];
    // The sign is dropped because the verb already gives the direction: -2.3 reads "falls 2.3%".
    std::snprintf(pct, sizeof pct, "%.1f", std::fabs(q.change_pct));
    // Every template must contain `{n}`, since its position is used without a check. `{p}` is
    // looked for first because the flat template has none.
    text.replace(text.find("{n}"), 3, inst->short_name);
    if (auto at = text.find("{p}"); at != std::string::npos) text.replace(at, 3, pct);
    // A move of 4% or more reaches the limit of 1 or -1. The band needs a score beyond 0.3, about
    // a 1.2% move, so a 1% gain has a "climbs" style headline but scores 0.25 and is neutral.
    double score = round_to(std::clamp(q.change_pct / 4.0, -1.0, 1.0), 2);
    std::string band = score > 0.3 ? "positive" : score < -0.3 ? "negative" : "neutral";
    const auto &src = sources[(h >> 8) % std::size(sources)];
    std::string id = "news-" + date_text(now / kDay) + "-" + std::to_string(h % 1000000);
    out.push_back({{"id", id},
                   {"headline", text},
                   {"summary", text + "."},
                   {"source", src.name},
                   {"source_tier", src.tier},
                   {"created_at", iso_from_seconds(slot - static_cast<int64_t>(i) * 2400)},
                   {"url", "https://www.example.com/markets/" + id},
                   {"symbols", {inst->symbol}},
                   {"sentiment_band", band},
                   {"sentiment_score", score},
                   {"insights", {{{"symbol", inst->symbol}, {"sentiment", band}}}}});
  }
  return out;
}

// Searches back from today over 400 days and stops at `limit`. Rows are ordered by transaction
// date, not by disclosure date.
json politician_trades(const MarketModel &m, int64_t now, const std::string &symbol, int limit) {
  int64_t today = now / kDay;
  auto stocks = us_stocks(m);
  // Null selects the market-wide feed. find also gives null for an unknown symbol, so a caller
  // that wants one stock has to check it first, as the stock route does.
  const Instrument *only = symbol.empty() ? nullptr : m.find(symbol);
  json out = json::array();
  // Newest transactions first; a trade shows once it has been disclosed.
  for (int64_t day = today; day > today - 400 && static_cast<int>(out.size()) < limit; --day) {
    if (weekday_of(day) == 0 || weekday_of(day) == 6) continue;
    // Each weekday has three slots that may hold a trade; `k` in the key gives each slot its own
    // draw.
    for (int k = 0; k < 3 && static_cast<int>(out.size()) < limit; ++k) {
      if (only) {
        uint64_t h = hash_of(m, "trade#" + only->symbol + "#" + date_text(day) + "#" + std::to_string(k));
        // About one slot in 40 holds a trade for a given stock, roughly 20 over the whole search,
        // so a larger limit may not be filled.
        if (h % 40 != 0) continue;
        // Disclosure follows 3 to 30 days after the trade. Nothing from the last two days or today
        // can therefore appear, and older trades surface as their disclosure day arrives.
        int64_t disclosed = day + 3 + static_cast<int64_t>((h >> 32) % 28);
        if (disclosed <= today) out.push_back(trade_row(*only, h, day, disclosed));
        continue;
      }
      uint64_t h = hash_of(m, "trade#" + date_text(day) + "#" + std::to_string(k));
      // One slot in three is used, which averages about one trade per weekday across the market.
      if (h % 3 != 0) continue;
      int64_t disclosed = day + 3 + static_cast<int64_t>((h >> 32) % 28);
      // Higher bits pick the stock, apart from those that set the delay. The modulo requires a
      // non-empty stock list.
      if (disclosed <= today) out.push_back(trade_row(*stocks[(h >> 40) % stocks.size()], h, day, disclosed));
    }
  }
  return out;
}

namespace {

// Scheduled FOMC meetings: first and last day; the ones ending a quarter publish projections.
const std::pair<const char *, const char *> kFomc[] = {
    {"2026-01-27", "2026-01-28"}, {"2026-03-17", "2026-03-18"}, {"2026-04-28", "2026-04-29"},
    {"2026-06-16", "2026-06-17"}, {"2026-07-28", "2026-07-29"}, {"2026-09-15", "2026-09-16"},
    {"2026-10-27", "2026-10-28"}, {"2026-12-08", "2026-12-09"}, {"2027-01-26", "2027-01-27"},
    {"2027-03-16", "2027-03-17"}, {"2027-04-27", "2027-04-28"}, {"2027-06-15", "2027-06-16"},
    {"2027-07-27", "2027-07-28"}, {"2027-09-21", "2027-09-22"}, {"2027-10-26", "2027-10-27"},
    {"2027-12-07", "2027-12-08"},
};

// Invented listings for the IPO calendar.
const struct {
  // `low` is the starting point for the bottom of the price range; the IPO route scales it and
  // adds 2 for the top.
  const char *symbol, *company, *exchange;
  double low;
} kIpos[] = {
    {"NWRB", "Northwind Robotics Inc.", "NASDAQ", 18},   {"BLGT", "Bluegate Therapeutics, Inc.", "NASDAQ", 14},
    {"CRSL", "Carrousel Payments Corp.", "NYSE", 24},    {"HLVX", "Helvex Energy Storage Ltd.", "NASDAQ", 11},
    {"MRDN", "Meridian Cloud Systems Inc.", "NYSE", 30}, {"QLPA", "Quillpath Learning Inc.", "NASDAQ", 9},
    {"TRNQ", "Tranquil Home Brands Co.", "NYSE", 16},    {"VYGR", "Voyager Orbital Services Inc.", "NASDAQ", 21},
};

// Annual dividend yields (percent) of the payers in the universe.
const std::pair<const char *, double> kDividendYields[] = {
    {"KO", 3.0},   {"PEP", 3.1}, {"PG", 2.4},  {"JNJ", 3.1}, {"XOM", 3.3}, {"CVX", 4.1}, {"JPM", 2.2}, {"MSFT", 0.8},
    {"AAPL", 0.5}, {"PFE", 6.0}, {"MRK", 2.7}, {"T", 5.5},   {"VZ", 6.2},  {"HD", 2.4},  {"MCD", 2.3}, {"WMT", 1.2},
    {"NEE", 2.8},  {"DUK", 4.0}, {"PLD", 3.4}, {"AMT", 3.1}, {"CAT", 1.6}, {"BAC", 2.5}, {"GS", 2.4},  {"V", 0.8}};

// Adds no percent sign, which is why prices and probabilities can use it as well as percentages.
std::string pct_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Gathers the gauges that the outlook stream sends as its first event. outlook_summary reads the
// same object, so a renamed key has to change in both.
json macro_indicators(const MarketModel &m, int64_t now) {
  auto q = [&](const char *sym) { return m.quote(*m.find(sym), now); };
  auto vix = q("^VIX"), dxy = q("DX-Y.NYB"), two = q("US2Y"), ten = q("^TNX");
  // Ten-year minus two-year yield, so a negative value means an inverted curve: 4.10 - 4.35 =
  // -0.25.
  double spread = round_to(ten.price - two.price, 3);
  // Breadth and sectors as the overview reports them.
  int adv = 0, dec = 0, above50 = 0, above200 = 0;
  std::map<std::string, std::pair<double, int>> sectors;
  auto stocks = us_stocks(m);
  for (const auto *inst : stocks) {
    auto sq = m.quote(*inst, now);
    // Each comparison adds 1 or 0. An unchanged stock counts as neither an advancer nor a
    // decliner.
    adv += sq.change_pct > 0;
    dec += sq.change_pct < 0;
    // Bars run from oldest to newest. The 200-day average divides by the number of bars received,
    // whereas the 50-day one divides by a fixed 50 and so relies on at least that many.
    auto bars = m.daily_bars(*inst, 200, now);
    double s50 = 0, s200 = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
      s200 += bars[i].close;
      // Picks the newest 50 bars: with 200 of them, indexes 150 to 199.
      if (i + 50 >= bars.size()) s50 += bars[i].close;
    }
    above50 += sq.price > s50 / 50;
    above200 += sq.price > s200 / static_cast<double>(bars.size());
    // A sector seen for the first time starts at a sum of 0 and a count of 0, because the map
    // creates the entry here.
    auto &sec = sectors[dashboard_sector(inst->sector)];
    sec.first += sq.change_pct;
    sec.second++;
  }
  // Treats zero decliners as one to avoid dividing by zero, so 30 up and none down gives 30.
  double ratio = round_to(static_cast<double>(adv) / std::max(dec, 1), 2);
  json perf = json::array();
  for (const auto &[name, v] : sectors)
    perf.push_back({{"sector", name}, {"avgChange", round_to(v.first / v.second, 2)}});
  // Best sector first, with ties left in the map's alphabetical order. The summary relies on this
  // when it names the first as leader and the last as laggard.
  std::stable_sort(perf.begin(), perf.end(),
                   [](const json &a, const json &b) { return a["avgChange"] > b["avgChange"]; });
  // A double, so the percentages below keep their fraction: 27 of 40 stocks gives 67.5.
  double n = static_cast<double>(stocks.size());
  return {{"vix", {{"level", vix.price}, {"changePercent", vix.change_pct}}},
          {"dxy", {{"level", dxy.price}, {"changePercent", dxy.change_pct}}},
          {"treasuryYields",
           {{"spread2Y10Y", spread}, {"isInverted", spread < 0}, {"tenYear", ten.price}, {"twoYear", two.price}}},
          {"breadth",
           {{"advanceDeclineRatio", ratio},
            {"signal", ratio >= 1.5    ? "BULLISH"
                       : ratio <= 0.67 ? "BEARISH"
                                       : "NEUTRAL"},
            {"percentAbove50dma", round_to(100 * above50 / n, 1)},
            {"percentAbove200dma", round_to(100 * above200 / n, 1)},
            {"advancers", adv},
            {"decliners", dec}}},
          {"sectorPerformance", perf}};
}

// The outlook's Markdown, in the pieces it streams in.
std::vector<std::string> outlook_summary(const json &d, const MarketModel &m, int64_t now) {
  // Each string pushed below becomes one stream event, and the pieces form valid Markdown only
  // when joined in this order.
  auto spx = m.quote(*m.find("^GSPC"), now), ndx = m.quote(*m.find("^NDX"), now);
  const auto &b = d["breadth"];
  const auto &sectors = d["sectorPerformance"];
  std::vector<std::string> out;
  out.push_back("## Daily market outlook\n\n");
  // The plus sign is added by hand because pct_text writes only a minus. An unchanged index shows
  // as +0.00.
  out.push_back("The S&P 500 is at **" + pct_text(spx.price) + "** (" + (spx.change_pct >= 0 ? "+" : "") +
                pct_text(spx.change_pct) + "%) and the Nasdaq-100 at **" + pct_text(ndx.price) + "** (" +
                (ndx.change_pct >= 0 ? "+" : "") + pct_text(ndx.change_pct) + "%).\n\n");
  out.push_back("### Risk gauges\n\n");
  out.push_back("- **VIX** " + pct_text(d["vix"]["level"].get<double>()) + " (" +
                pct_text(d["vix"]["changePercent"].get<double>()) + "%)\n");
  out.push_back("- **Dollar index** " + pct_text(d["dxy"]["level"].get<double>()) + "\n");
  out.push_back("- **2Y/10Y spread** " + pct_text(d["treasuryYields"]["spread2Y10Y"].get<double>()) + " pp" +
                (d["treasuryYields"]["isInverted"].get<bool>() ? ", inverted" : "") + "\n");
  out.push_back("- **Breadth** " + std::to_string(b["advancers"].get<int>()) + " up, " +
                std::to_string(b["decliners"].get<int>()) + " down (" + b["signal"].get<std::string>() + ")\n\n");
  // The header and rows travel as separate pieces. The newline that starts the closing piece
  // leaves the blank line that ends the table.
  out.push_back("### Sectors\n\n| Sector | Change |\n|---|---|\n");
  for (const auto &s : sectors)
    out.push_back("| " + s["sector"].get<std::string>() + " | " + pct_text(s["avgChange"].get<double>()) + "% |\n");
  // front and back need at least one sector in the array.
  out.push_back("\nLeaders: **" + sectors.front()["sector"].get<std::string>() + "**; laggards: **" +
                sectors.back()["sector"].get<std::string>() + "**.\n");
  return out;
}

}  // namespace

// Handlers keep a reference to the context and run after this function has returned, so the
// context must outlive the Api. Each handler reads the market clock once or passes it on, so its
// results share one moment.
void register_schedule_routes(Api &api) {
  auto &ctx = api.ctx();

  api.get("/dashboard/economic-calendar", Access::Public,
          [&ctx](Call &c) { c.reply(economic_calendar(*ctx.market, ctx.market->now())); });

  api.get("/dashboard/fomc-schedule", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto today = date_text(m.now() / kDay);
    json next = nullptr, upcoming = json::array();
    for (const auto &[first, last] : kFomc) {
      // Compares the last day, so a meeting in progress is still listed: on 2026-03-18 the one
      // that began on 2026-03-17 is still next.
      if (last < today) continue;
      // No current date in the key, so a meeting's forecast doesn't change as it draws near.
      uint64_t h = hash_of(m, std::string("fomc#") + first);
      std::string month = std::string(first).substr(5, 2);
      bool projections = month == "03" || month == "06" || month == "09" || month == "12";
      json meeting = {{"date", first},
                      {"endDate", last},
                      {"type", projections ? "Two-day meeting with projections" : "Two-day meeting"},
                      {"forecast", h % 5 == 0 ? "cut" : "hold"}};
      // kFomc is in date order, so the first meeting that isn't skipped is the next one.
      if (next.is_null()) next = meeting;
      upcoming.push_back(meeting);
    }
    json out = {{"upcoming", upcoming}, {"currentRate", "3.25% - 3.50%"}};
    // Once the table runs out, the reply leaves out `nextMeeting` and `upcoming` is an empty
    // array.
    if (!next.is_null()) out["nextMeeting"] = next;
    c.reply(out);
  });

  api.get("/dashboard/ipos", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    int64_t today = m.now() / kDay, week = today / 7;
    json ipos = json::array();
    for (const auto &ipo : kIpos) {
      // The week number is in the key, so offsets, prices and share counts are redrawn every seven
      // days.
      uint64_t h = hash_of(m, std::string("ipo#") + ipo.symbol + "#" + std::to_string(week));
      // The offset of 0 to 27 places the listing from 3 days ago to 24 days ahead, before any
      // weekend shift; that is how some come out already priced.
      int64_t day = weekday_on_or_after(today - 3 + static_cast<int64_t>(h % 28));
      // Scales the base by 0.90 to 1.09 and rounds to whole dollars: 18 * 0.95 = 17.1 becomes 17,
      // for a range of 17 to 19.
      double low = round_to(ipo.low * (0.9 + static_cast<double>((h >> 8) % 20) / 100.0), 0);
      json entry = {
          {"symbol", ipo.symbol},           {"company", ipo.company},
          {"expectedDate", date_text(day)}, {"priceRangeLow", low},
          {"priceRangeHigh", low + 2},      {"shares", 5'000'000 + static_cast<int64_t>((h >> 16) % 20) * 1'000'000},
          {"exchange", ipo.exchange},       {"status", day < today ? "priced" : "expected"}};
      if ((h >> 40) % 6 == 0) entry["expectedDate"] = nullptr;  // date not set yet
      ipos.push_back(std::move(entry));
    }
    c.reply({{"ipos", ipos}});
  });

  api.get("/dashboard/dividends", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    int64_t today = now / kDay, from = today - 7;
    std::vector<json> rows;
    for (const auto &[sym, yield] : kDividendYields) {
      const auto *inst = m.find(sym);
      // A payer that the market model doesn't have is left out of the list.
      if (!inst) continue;
      uint64_t h = hash_of(m, std::string("dividend#") + sym);
      int64_t phase = static_cast<int64_t>(h % 91);
      // The same 91-day rhythm as the earnings dates, but with no upper limit, so every known
      // payer gets one row within about 13 weeks of `from`.
      int64_t ex = weekday_on_or_after(from + ((phase - from) % 91 + 91) % 91);
      double price = m.price_at(*inst, now);
      // Payment follows the ex-date by 14 to 27 days, then moves off a weekend. The amount is a
      // quarter of the annual yield at the current price: 60 at 3.0% pays 60 * 3 / 100 / 4 = 0.45.
      rows.push_back({{"symbol", inst->symbol},
                      {"companyName", inst->name},
                      {"exDate", date_text(ex)},
                      {"payDate", date_text(weekday_on_or_after(ex + 14 + static_cast<int64_t>((h >> 8) % 14)))},
                      {"amount", round_to(price * yield / 100 / 4, 2)},
                      {"yield", yield},
                      {"frequency", "Quarterly"}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const json &a, const json &b) { return a["exDate"] < b["exDate"]; });
    c.reply({{"dividends", rows}});
  });

  api.get("/dashboard/crypto-sentiment", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    const auto &btc = *m.find("BTC-USD");
    // Eight daily bars span seven day-to-day changes, hence one week from first close to last.
    auto bars = m.daily_bars(btc, 8, now);
    double week = (bars.back().close - bars.front().close) / bars.front().close * 100;
    // Each percent of weekly change moves the index 4 points from 50, so a 5% gain gives 70,
    // "Greed". The clamp takes hold at moves of 11.75% either way.
    int value = static_cast<int>(std::lround(std::clamp(50 + week * 4, 3.0, 97.0)));
    // Neutral includes both 45 and 55, and 75 still counts as greed.
    const char *label = value < 25    ? "Extreme Fear"
                        : value < 45  ? "Fear"
                        : value <= 55 ? "Neutral"
                        : value <= 75 ? "Greed"
                                      : "Extreme Greed";
    double dominance = round_to(std::clamp(55 + week * 0.3, 45.0, 65.0), 2);
    double btc_cap = bars.back().close * 19.9e6;
    auto stamp = iso_from_seconds(now);
    // The total is worked back from Bitcoin's value and its share, so the two figures agree: at a
    // 50% share the total is twice Bitcoin's value.
    c.reply({{"fearGreedIndex", {{"value", value}, {"valueClassification", label}, {"timestamp", stamp}}},
             {"btcDominance", dominance},
             {"totalMarketCap", std::round(btc_cap / (dominance / 100))},
             {"timestamp", stamp}});
  });

  api.get("/dashboard/prediction-markets", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    int limit = c.query_count("limit", 40, 100);
    int64_t today = now / kDay;
    // Rounds the current price to the nearest multiple of `step`, so a question asks about a round
    // figure close to the market: 67,300 with a step of 5,000 gives 65,000.
    auto level = [&](const char *sym, double step) { return std::round(m.price_at(*m.find(sym), now) / step) * step; };
    // Built on each request because some questions quote current price levels.
    const struct {
      std::string question, category;
      int64_t days;
    } questions[] = {
        {"Will the Fed cut rates at its next meeting?", "economics", 30},
        {"Will Bitcoin close above $" + std::to_string(static_cast<int64_t>(level("BTC-USD", 5000))) + " this month?",
         "crypto", 20},
        {"Will Ethereum trade above $" + std::to_string(static_cast<int64_t>(level("ETH-USD", 250))) +
             " by the end of the week?",
         "crypto", 6},
        {"Will the S&P 500 finish the year higher than it started?", "finance", 45},
        {"Will US CPI inflation come in above 3% year over year?", "economics", 25},
        {"Will gold reach a new all-time high this quarter?", "finance", 60},
        {"Will US unemployment rise above 4.5%?", "economics", 90},
        {"Will WTI crude close above $" + std::to_string(static_cast<int64_t>(level("CL=F", 5))) + " next Friday?",
         "finance", 10},
        {"Will a US recession be declared next year?", "economics", 365},
        {"Will NVIDIA be the largest company by market value at month end?", "finance", 28},
    };
    json out = json::array();
    for (size_t i = 0; i < std::size(questions) && static_cast<int>(out.size()) < limit; ++i) {
      const auto &q = questions[i];
      // The position in the list is part of the key, and of the id and slug below. Inserting or
      // reordering questions therefore changes the odds and ids of those that move.
      uint64_t h = hash_of(m, "prediction#" + std::to_string(i) + "#" + date_text(today));
      // Keeps the probability between 0.050 and 0.949, so no question looks settled.
      double yes = round_to(0.05 + static_cast<double>(h % 900) / 1000.0, 3);
      std::string slug = "veko-market-" + std::to_string(i + 1);
      // `outcomes` and `outcomePrices` are strings that themselves hold JSON arrays, and their
      // entries pair up by position, Yes first. `volume` is text too.
      out.push_back(
          {{"id", std::to_string(100000 + i)},
           {"question", q.question},
           {"slug", slug},
           {"events", {{{"slug", slug + "-event"}}}},
           {"outcomes", "[\"Yes\", \"No\"]"},
           {"outcomePrices", "[\"" + pct_text(yes).substr(0, 5) + "\", \"" + pct_text(1 - yes).substr(0, 5) + "\"]"},
           {"volume", std::to_string(100000 + (h >> 20) % 9000000)},
           {"endDate", iso_from_seconds((today + q.days) * kDay)},
           {"_category", q.category}});
    }
    c.reply(out);
  });

  api.get(R"(/stocks/([^/]+)/politician-trades)", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    const auto *inst = m.find(c.param(1));
    // Must come before the call below, which would answer an unknown symbol with trades from the
    // whole market.
    if (!inst) throw HttpError(404, "Unknown symbol " + c.param(1));
    c.reply({{"data", politician_trades(m, m.now(), inst->symbol, c.query_count("limit", 10, 100))}});
  });

  // Server-sent events without a token: the indicators first, then the summary in pieces, then done.
  api.get("/market-outlook/daily/stream", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    auto indicators = macro_indicators(m, now);
    // All events are built before any are sent, so the indicators and summary describe the same
    // moment and an error here arises before the stream has begun.
    std::vector<std::string> events = {
        sse_block({{"type", "data"}, {"section", "macro_indicators"}, {"data", indicators}})};
    // Only the exact text "false" leaves out the summary; a missing parameter includes it.
    if (c.query("includeAiSummary") != "false")
      for (const auto &piece : outlook_summary(indicators, m, now))
        events.push_back(sse_block({{"type", "summary_chunk"}, {"content", piece}}));
    events.push_back(sse_block({{"type", "done"}, {"generatedAt", iso_from_seconds(now)}}));
    // A closing marker that is not JSON, so a client has to recognise it before parsing.
    events.push_back("data: [DONE]\n\n");
    // Copied because the provider may run after this handler has returned, when `c` can no longer
    // be used. A negative value means no forced break.
    int break_after = c.fault.break_after;
    c.res.status = 200;
    c.res.set_header("Cache-Control", "no-cache");
    // Asks an nginx proxy to pass events on as they arrive instead of holding them back.
    c.res.set_header("X-Accel-Buffering", "no");
    c.res.set_header("Connection", "close");
    close_connection_after_response();
    // Holds the events and the index of the next one. Shared ownership keeps them alive after the
    // handler returns, for as long as the provider exists.
    auto state = std::make_shared<std::pair<std::vector<std::string>, size_t>>(std::move(events), 0);
    Context *context = &ctx;
    // The library calls this repeatedly, and each call sends one event, until it signals the end
    // or returns false.
    c.res.set_chunked_content_provider(
        "text/event-stream", [state, context, break_after](size_t, httplib::DataSink &sink) {
          // Bound by reference, so advancing `next` carries over to the following call.
          auto &[list, next] = *state;
          // No wait before the first event. Later waits are cut into slices of at most 20 ms, such
          // as 20, 20 and 10 for a pace of 50, so a shutdown is noticed quickly.
          if (next > 0 && context->options.pace_ms > 0)
            for (int left = context->options.pace_ms; left > 0 && !context->stopping; left -= 20)
              std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
          // Returning false drops the connection without a proper end. A break_after of 3 lets
          // three events through first, and 0 fails before any are sent.
          if (context->stopping || (break_after >= 0 && static_cast<int>(next) >= break_after)) return false;
          // done() ends the chunked body properly, which a client can tell apart from the broken
          // stream above.
          if (next >= list.size()) {
            sink.done();
            return true;
          }
          const auto &block = list[next++];
          return sink.write(block.data(), block.size());
        });
  });
}

}  // namespace veko::dev
