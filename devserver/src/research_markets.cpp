// Crypto, forex and commodity reads of the asset panel, and the per-ticker options bundle. Order books
// and trades are drawn around the model's price at the moment asked, so they move with the quote.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "dashboard.hpp"
#include "indicators.hpp"
#include "research.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

// Seconds in a day. Dividing epoch seconds by it gives the UTC day number that the date helpers
// here take.
constexpr int64_t kDay = 86400;

// The value is trimmed before the test, so a parameter holding only spaces fails with the same 400
// as an absent one.
std::string required(Call &c, const std::string &key) {
  auto v = trim(c.query(key));
  if (v.empty()) throw HttpError(400, key + " is required", "validation");
  return v;
}

// The symbols of a list query, each resolved; 404 when none is known, unknown ones otherwise left out.
std::vector<std::pair<std::string, const Instrument *>> resolve_list(const MarketModel &m, const std::string &text) {
  std::vector<std::pair<std::string, const Instrument *>> out;
  std::string first_error;
  // The cap of 50 counts resolved symbols, so unknown ones do not use it up. When no comma is
  // left, start becomes size + 1 and the loop ends. The <= lets a trailing comma or an empty text
  // produce one last empty piece, which is skipped.
  for (size_t start = 0; start <= text.size() && out.size() < 50;) {
    auto comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    auto s = trim(text.substr(start, comma - start));
    start = comma + 1;
    if (s.empty()) continue;
    try {
      // Keeps the text as asked beside a pointer to the instrument, because callers key their
      // reply by that text. A symbol asked twice appears twice here. The pointer refers to the
      // object behind the returned reference and must not outlive it.
      out.push_back({s, &research_instrument(m, s)});
    } catch (const HttpError &e) {
      // Only the first failure is kept. It becomes the message of the 404 when nothing resolves,
      // and is dropped as soon as one symbol does.
      if (first_error.empty()) first_error = e.what();
    }
  }
  if (out.empty()) throw HttpError(404, first_error.empty() ? "Symbol is required" : first_error, "unknown_symbol");
  return out;
}

// Resolves the text first, so an unknown symbol fails with the lookup's own 404. A known
// instrument of another type then gets a 404 with code wrong_kind. The word passed as what only
// shapes the message.
const Instrument &require_kind(const MarketModel &m, const std::string &raw, const std::string &type,
                               const char *what) {
  const auto &inst = research_instrument(m, raw);
  if (inst.type != type) throw HttpError(404, std::string("No ") + what + " for " + inst.symbol, "wrong_kind");
  return inst;
}

// ---- Crypto ----

struct Coin {
  // Must match the model's symbol exactly, since both coin_of and the market summary look coins up
  // by it.
  const char *symbol;
  // Counts of coins, not money: a market cap is one of these times the price. The order of the
  // table rows matters too, as crypto_market_data derives the rank from it.
  double circulating, total, max;  // max 0: no cap
};
// clang-format off
const Coin kCoins[] = {
  {"BTC-USD", 19.8e6, 19.8e6, 21e6}, {"ETH-USD", 120.3e6, 120.3e6, 0}, {"BNB-USD", 145.9e6, 145.9e6, 200e6},
  {"SOL-USD", 468e6, 589e6, 0}, {"XRP-USD", 56.9e9, 99.98e9, 100e9}, {"DOGE-USD", 146e9, 146e9, 0},
  {"ADA-USD", 35.9e9, 45e9, 45e9}, {"AVAX-USD", 409e6, 447e6, 720e6}, {"LINK-USD", 627e6, 1e9, 1e9},
  {"DOT-USD", 1.52e9, 1.52e9, 0},
};
// clang-format on

const Coin *coin_of(const Instrument &inst) {
  // Returns the address of the table row itself, not of a copy. crypto_market_data depends on that
  // when it finds the rank by comparing addresses. A coin outside the table gives nullptr.
  for (const auto &c : kCoins)
    if (inst.symbol == c.symbol) return &c;
  return nullptr;
}

// The tick follows the size of the price. At 65000 the logarithm floors to 4, so the tick is 10^0
// = 1; at 0.15 it floors to -1, so the tick is 0.00001. Zero and negative prices return early
// because they have no usable logarithm.
double tick_of(double price) {
  if (price <= 0) return 0.0001;
  return std::pow(10.0, std::floor(std::log10(price)) - 4);  // five significant digits
}

// Snaps to the nearest multiple of tick, which must not be zero; tick_of returns a positive one.
// The product can carry binary noise, which is why callers round the result to 8 decimals.
double on_tick(double p, double tick) { return std::round(p / tick) * tick; }

json crypto_price_entry(const MarketModel &m, const Instrument &inst, int64_t now) {
  auto q = m.quote(inst, now);
  return {{"symbol", inst.symbol},
          {"name", inst.name},
          {"price", q.price},
          {"todaysChange", q.change},
          {"todaysChangePerc", q.change_pct},
          {"dailyChange", q.change_pct},
          {"dailyBar", {{"o", q.open}, {"h", q.high}, {"l", q.low}, {"c", q.price}, {"v", q.volume}}},
          {"prevDailyBar", {{"c", q.prev_close}}},
          {"currency", "USD"},
          {"timestamp", now * 1000},
          {"source", "model"}};
}

json order_book(const MarketModel &m, const Instrument &inst, int64_t now, int limit) {
  double mid = m.price_at(inst, now);
  double tick = tick_of(mid);
  // The gap between levels is 0.004 % of the price, but at least one tick. At 10000 the tick is 1
  // and the raw gap 0.4 would snap to 0, leaving every level at one price; the max keeps it at 1.
  // At 65000 the raw 2.6 snaps to 3.
  double step = std::max(tick, on_tick(mid * 0.00004, tick));
  // The ask is built from the snapped bid and not from mid, so the spread is exactly one step. At
  // 65000 with step 3, 64998.5 rounds to a bid of 64999 and the ask is 65002. The reported
  // midPrice is therefore 65000.5, slightly off the model's price.
  double bid0 = on_tick(mid - step / 2, tick), ask0 = bid0 + step;
  // Dividing by the price turns the volume into a number of coins. The floor of 1e6 keeps
  // quantities above zero for an instrument with little or no base volume.
  double level_qty = std::max(inst.base_volume, 1e6) / mid / 8640;
  int64_t bucket = now / 5;  // the book is redrawn every five seconds
  json bids = json::array(), asks = json::array();
  auto qty = [&](const char *side, int i) {
    // The random part depends on the symbol, the five-second bucket, the side and the level, so
    // repeated calls within a bucket get the same draw. It scales the base quantity by 0.15 to
    // just under 1.95, and depth adds 6 % per level, so level 10 is 1.6 times as deep on average
    // as level 0.
    double u = research_unit(m, "book#" + inst.symbol + "#" + std::to_string(bucket) + side + std::to_string(i));
    double q = level_qty * (0.15 + 1.8 * u) * (1 + 0.06 * i);
    return q >= 100 ? std::round(q) : round_to(q, 4);
  };
  // Both sides run outward from the spread, so the best price comes first: bids fall and asks
  // rise.
  for (int i = 0; i < limit; ++i) {
    bids.push_back({{"price", round_to(bid0 - i * step, 8)}, {"quantity", qty("b", i)}});
    asks.push_back({{"price", round_to(ask0 + i * step, 8)}, {"quantity", qty("a", i)}});
  }
  double spread = round_to(ask0 - bid0, 8);
  return {{"symbol", inst.symbol},
          {"bids", bids},
          {"asks", asks},
          {"spread", spread},
          {"spreadPercent", round_to(spread / mid * 100, 5)},
          {"midPrice", round_to((ask0 + bid0) / 2, 8)},
          {"timestamp", now * 1000}};
}

// Trades sit on a fixed grid of seconds, so a trade seen once keeps its id, time, price and size.
json recent_trades(const MarketModel &m, const Instrument &inst, int64_t now, int limit) {
  json out = json::array();
  // Walks back one second at a time, so trades come out newest first. It stops at the limit or
  // after an hour, and may return fewer than asked.
  for (int64_t s = now; s > now - 3600 && static_cast<int>(out.size()) < limit; --s) {
    // One hash per second decides everything about that second's trade: whether it exists (about
    // one second in three), then its side, size, id digit and milliseconds, taken from different
    // bit positions. Changing the key text or a shift changes trades that clients have already
    // seen.
    uint64_t h = research_hash(m, "trade#" + inst.symbol + "#" + std::to_string(s));
    if (h % 3 != 0) continue;
    double price = m.price_at(inst, s);
    double level_qty = std::max(inst.base_volume, 1e6) / price / 86400;  // from the trade's own moment only
    double tick = tick_of(price);
    double side = (h >> 8) % 2 ? 1 : -1;  // the buyer took the ask (+) or the seller hit the bid (-)
    // Scales the per-second volume by 0.05 to 4.046, since the remainder runs from 0 to 999.
    double q = level_qty * (0.05 + 4 * static_cast<double>((h >> 16) % 1000) / 1000.0);
    // A second holds at most one trade, so second * 10 plus a digit is unique per symbol, and ids
    // grow with time.
    out.push_back({{"id", static_cast<int64_t>(s * 10 + static_cast<int64_t>((h >> 40) % 10))},
                   {"time", s * 1000 + static_cast<int64_t>((h >> 28) % 1000)},
                   {"price", round_to(on_tick(price + side * tick, tick), 8)},
                   {"qty", q >= 100 ? std::round(q) : round_to(q, 5)},
                   {"isBuyerMaker", side < 0}});
  }
  return out;
}

json crypto_market_data(const MarketModel &m, const Instrument &inst, int64_t now) {
  const Coin *coin = coin_of(inst);
  // The rank is the position in kCoins, counted from 1. For a coin outside the table, coin is null
  // and never matches, so the loop runs through all ten rows and the rank is 11.
  int rank = 1;
  for (const auto &c : kCoins) {
    if (&c == coin) break;
    ++rank;
  }
  auto q = m.quote(inst, now);
  double price = q.price;
  auto change_since = [&](int64_t seconds) {
    double then = m.price_at(inst, now - seconds);
    // A past price of zero gives null instead of a division by zero.
    return then ? json(round_to((price - then) / then * 100, 2)) : json(nullptr);
  };
  // The reported ath and atl are the extremes of these bars only, about five years of them, not of
  // the coin's whole history. The strict comparisons below keep the earliest bar when several
  // share the same extreme.
  auto bars = m.daily_bars(inst, 5 * 365, now);
  const Bar *ath = &bars.front(), *atl = &bars.front();
  for (const auto &b : bars) {
    if (b.high > ath->high) ath = &b;
    if (b.low < atl->low) atl = &b;
  }
  // A coin outside the table is given a supply of one billion and no cap. The fully diluted value
  // uses the cap when there is one and the total supply otherwise.
  double circulating = coin ? coin->circulating : 1e9, total = coin ? coin->total : 1e9, max = coin ? coin->max : 0;
  return {{"symbol", inst.symbol},
          {"name", inst.name},
          {"marketCapRank", rank},
          {"marketCap", std::round(price * circulating)},
          {"fullyDilutedValuation", std::round(price * (max > 0 ? max : total))},
          {"totalVolume24h", q.volume},
          {"circulatingSupply", circulating},
          {"totalSupply", total},
          {"maxSupply", max > 0 ? json(max) : json(nullptr)},
          {"priceChange24h", research_price(inst, price - m.price_at(inst, now - kDay))},
          {"priceChangePercent24h", change_since(kDay)},
          {"priceChangePercent7d", change_since(7 * kDay)},
          {"priceChangePercent30d", change_since(30 * kDay)},
          {"ath",
           {{"price", ath->high},
            {"changePercent", round_to((price - ath->high) / ath->high * 100, 2)},
            {"date", ath->date}}},
          {"atl",
           {{"price", atl->low},
            {"changePercent", round_to((price - atl->low) / atl->low * 100, 2)},
            {"date", atl->date}}}};
}

json crypto_market_summary(const MarketModel &m, int64_t now) {
  // The same fear-and-greed reading and dominance as the dashboard's crypto sentiment.
  const auto &btc = *m.find("BTC-USD");
  // Eight daily bars give seven day-to-day steps, so the move runs from the first close to the
  // last.
  auto week = m.daily_bars(btc, 8, now);
  double move = (week.back().close - week.front().close) / week.front().close * 100;
  // Each percent of weekly movement shifts the index by 4 points from 50, held within 3 to 97. A
  // rise of 5 % gives 70, which is labelled Greed; a fall of 10 % gives 10, Extreme Fear.
  int index = static_cast<int>(std::lround(std::clamp(50 + move * 4, 3.0, 97.0)));
  const char *label = index < 25    ? "Extreme Fear"
                      : index < 45  ? "Fear"
                      : index <= 55 ? "Neutral"
                      : index <= 75 ? "Greed"
                                    : "Extreme Greed";
  double dominance = round_to(std::clamp(55 + move * 0.3, 45.0, 65.0), 2);
  double btc_cap = week.back().close * 19.9e6;
  // The total is worked back from bitcoin's cap and the dominance instead of being summed over
  // coins, so the two reported figures agree. With a move of +5 % the dominance is 56.5, and the
  // total is the bitcoin cap divided by 0.565.
  double total = std::round(btc_cap / (dominance / 100));
  // The two cap sums cover only the coins in the table and serve just the 24-hour change in
  // percent. The volume sum is reported divided by 0.8, which treats the table as 80 % of the
  // market: 80 billion becomes 100 billion.
  double cap_now = 0, cap_before = 0, volume = 0;
  for (const auto &c : kCoins) {
    // The lookup result is dereferenced at once, so every symbol in kCoins must exist in the
    // model. Adding a row there means adding the instrument too.
    const auto &inst = *m.find(c.symbol);
    auto q = m.quote(inst, now);
    cap_now += q.price * c.circulating;
    cap_before += m.price_at(inst, now - kDay) * c.circulating;
    volume += q.volume;
  }
  const auto &eth = *m.find("ETH-USD");
  double eth_cap = m.price_at(eth, now) * coin_of(eth)->circulating;
  return {{"totalMarketCap", total},
          {"marketCapChange24h", cap_before ? round_to((cap_now - cap_before) / cap_before * 100, 2) : 0.0},
          {"btcDominance", dominance},
          {"ethDominance", round_to(eth_cap / total * 100, 2)},
          {"totalVolume24h", std::round(volume / 0.8)},
          {"fearGreedIndex", index},
          {"fearGreedLabel", label},
          {"activeCryptocurrencies", 9800 + static_cast<int>(research_hash(m, "coins#" + date_text(now / kDay)) % 400)},
          {"timestamp", now * 1000}};
}

// ---- Forex ----

json forex_entry(const MarketModel &m, const Instrument &inst, int64_t now) {
  auto q = m.quote(inst, now);
  auto [base, quote] = forex_currencies(inst);
  double mid = q.price;
  // Pairs quoted at 20 or more, such as those against the yen, use a pip of 0.01; the rest use
  // 0.0001.
  double pip = mid >= 20 ? 0.01 : 0.0001;
  // The full spread is 0.4 to 1 pip. The key holds no time, so each pair keeps its own width from
  // call to call. A draw of 0.5 at a 0.0001 pip gives 0.7 pip, so bid and ask each start 0.000035
  // from mid before rounding.
  double half = pip * (0.4 + 0.6 * research_unit(m, "fxspread#" + inst.symbol)) / 2;
  return {{"symbol", inst.symbol},
          {"pair", base + "/" + quote},
          {"mid", mid},
          {"bid", research_price(inst, mid - half)},
          {"ask", research_price(inst, mid + half)},
          {"base_currency", base},
          {"quote_currency", quote},
          {"change", q.change},
          {"changePercent", q.change_pct},
          {"previousClose", q.prev_close},
          {"open", q.open},
          {"high", q.high},
          {"low", q.low},
          {"time", now * 1000},
          {"source", "model"}};
}

// ---- Commodities ----

const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Any symbol not named here falls through to barrel, so a commodity sold in another unit needs its
// own line.
const char *unit_of(const Instrument &inst) {
  if (inst.symbol == "GC=F" || inst.symbol == "SI=F") return "troy ounce";
  if (inst.symbol == "HG=F") return "pound";
  if (inst.symbol == "NG=F") return "MMBtu";
  return "barrel";
}

json commodity_entry(const MarketModel &m, const Instrument &inst, int64_t now) {
  auto q = m.quote(inst, now);
  return {{"symbol", inst.symbol},
          {"name", inst.name},
          {"price", q.price},
          {"change", q.change},
          {"changePercent", q.change_pct},
          {"previousClose", q.prev_close},
          {"open", q.open},
          {"high", q.high},
          {"low", q.low},
          {"volume", q.volume},
          {"date", iso_from_seconds(now)},
          {"timestamp", now * 1000},
          {"currency", inst.currency},
          {"unit", unit_of(inst)},
          {"category", inst.sector},
          {"source", "model"}};
}

json commodity_statistics(const MarketModel &m, const Instrument &inst, int64_t now) {
  // Asks for 1310 bars, enough for the longest return below, which looks back 1260 bars and so
  // needs 1261.
  auto bars = m.daily_bars(inst, 5 * 262, now);
  const size_t n = bars.size();
  // Every figure here is measured from the last daily close, not from a live quote as in
  // commodity_entry.
  double price = bars.back().close;
  auto back = [&](size_t k) {
    // Counts bars, not calendar days: back(21) compares the last close with the one 21 bars
    // earlier. It gives null when the history is too short, which also keeps the index from going
    // below zero.
    return k < n ? json(round_to((price - bars[n - 1 - k].close) / bars[n - 1 - k].close * 100, 2)) : json(nullptr);
  };
  size_t year = std::min<size_t>(252, n);
  const Bar *hi = &bars[n - year], *lo = &bars[n - year];
  for (size_t i = n - year; i < n; ++i) {
    // The >= and <= let a later bar win a tie, so the reported date is the most recent one on
    // which the extreme was touched.
    if (bars[i].high >= hi->high) hi = &bars[i];
    if (bars[i].low <= lo->low) lo = &bars[i];
  }
  std::vector<double> closes;
  for (const auto &b : bars) closes.push_back(b.close);
  auto last = [&](size_t k) {
    return std::vector<double>(closes.end() - static_cast<long>(std::min(k, n)), closes.end());
  };
  double max_dd = indicators::max_drawdown(last(year)) * 100;
  // Over the last k returns, so k + 1 closes.
  auto vol = [&](size_t k) {
    auto v = indicators::annualised_volatility(last(k + 1), 252.0);
    return v ? json(round_to(*v * 100, 2)) : json(nullptr);
  };
  // Year to date: against the last close of the previous calendar year.
  int y;
  unsigned mo, d;
  civil_from_days(bars.back().time / kDay, y, mo, d);
  // The year comes from the last bar and not from the clock, so until the first bar of a new year
  // exists the figure still covers the old one.
  int64_t jan1 = days_from_civil(y, 1, 1);
  json ytd = nullptr;
  // Searches back from the newest bar. The decrement inside the test lets the unsigned index reach
  // 0 without wrapping. The value stays null when no bar is older than January 1.
  for (size_t i = n; i-- > 0;)
    if (bars[i].time / kDay < jan1) {
      ytd = round_to((price - bars[i].close) / bars[i].close * 100, 2);
      break;
    }
  double volume20 = 0;
  for (size_t i = n - 20; i < n; ++i) volume20 += bars[i].volume;
  return {{"symbol", inst.symbol},
          {"category", inst.sector},
          {"price", price},
          {"week52High", hi->high},
          {"week52HighDate", hi->date},
          {"week52Low", lo->low},
          {"week52LowDate", lo->date},
          {"currentDrawdown", round_to((hi->high - price) / hi->high * 100, 2)},
          {"return1M", back(21)},
          {"return3M", back(63)},
          {"return6M", back(126)},
          {"ytdReturn", ytd},
          {"return1Y", back(252)},
          {"return3Y", back(756)},
          {"return5Y", back(1260)},
          {"volatility30d", vol(30)},
          {"volatility90d", vol(90)},
          {"volatility1Y", vol(252)},
          {"avgVolume20d", std::round(volume20 / 20)},
          {"maxDrawdown1Y", round_to(max_dd, 2)}};
}

json commodity_related(const MarketModel &m, const Instrument &inst, int64_t now) {
  json related = json::array();
  std::vector<const Instrument *> same, other;
  for (const auto &i : m.universe())
    if (i.type == "COMMODITY" && i.symbol != inst.symbol) (i.sector == inst.sector ? same : other).push_back(&i);
  // Other sectors only top the list up to four. With one match in the same sector, three others
  // are added; a sector with more than four matches is still returned whole.
  for (const auto *i : other)
    if (same.size() < 4) same.push_back(i);
  for (const auto *i : same) {
    auto q = m.quote(*i, now);
    related.push_back({{"symbol", i->symbol},
                       {"name", i->name},
                       {"price", q.price},
                       {"change", q.change},
                       {"changePercent", q.change_pct},
                       {"category", i->sector}});
  }
  return {{"symbol", inst.symbol}, {"category", inst.sector}, {"related", related}};
}

json commodity_seasonality(const MarketModel &m, const Instrument &inst, int64_t now, int years) {
  // Reads a year and some days more than asked, because each monthly return also needs the close
  // of the month before it.
  auto bars = m.daily_bars(inst, (years + 1) * 262 + 30, now);
  // The last close of every completed month, oldest first.
  std::vector<std::pair<int, double>> month_close;  // (year * 12 + month - 1, close)
  for (size_t i = 0; i + 1 < bars.size(); ++i) {
    int y1, y2;
    unsigned m1, m2, d;
    civil_from_days(bars[i].time / kDay, y1, m1, d);
    civil_from_days(bars[i + 1].time / kDay, y2, m2, d);
    // A month counts as complete once the next bar falls in another month. The month of the very
    // last bar is therefore left out, as it may still be running.
    if (m1 != m2) month_close.push_back({y1 * 12 + static_cast<int>(m1) - 1, bars[i].close});
  }
  std::vector<std::vector<double>> by_month(12);
  for (size_t i = 1; i < month_close.size(); ++i) {
    // Keys are consecutive month numbers: March 2024 is 2024 * 12 + 2 = 24290, and % 12 gives back
    // 2. A jump larger than one means a month without bars, and a return across it would cover
    // more than one month, so it is skipped.
    if (month_close[i].first != month_close[i - 1].first + 1) continue;
    int month = month_close[i].first % 12;
    by_month[month].push_back((month_close[i].second - month_close[i - 1].second) / month_close[i - 1].second * 100);
  }
  json rows = json::array();
  for (int k = 0; k < 12; ++k) {
    auto r = by_month[k];
    // The spare history can yield more than the wanted number of samples. They are stored oldest
    // first, so cutting from the front keeps the newest.
    if (static_cast<int>(r.size()) > years) r.erase(r.begin(), r.end() - years);  // the latest `years` of them
    json avg = nullptr, median = nullptr;
    int up = 0, down = 0;
    if (!r.empty()) {
      avg = round_to(std::accumulate(r.begin(), r.end(), 0.0) / static_cast<double>(r.size()), 2);
      auto sorted = r;
      std::sort(sorted.begin(), sorted.end());
      size_t h = sorted.size() / 2;
      median = round_to(sorted.size() % 2 ? sorted[h] : (sorted[h - 1] + sorted[h]) / 2, 2);
      // A month that closed exactly unchanged counts as negative, so the two counts always add up
      // to the number of samples.
      for (double v : r) (v > 0 ? up : down)++;
    }
    rows.push_back({{"month", k + 1},
                    {"monthName", kMonths[k]},
                    {"avgReturn", avg},
                    {"medianReturn", median},
                    {"positiveCount", up},
                    {"negativeCount", down},
                    {"samples", r.size()}});
  }
  return {{"symbol", inst.symbol}, {"years", years}, {"monthlyReturns", rows}};
}

// ---- Options bundle ----

json available(json data) { return {{"available", true}, {"data", std::move(data)}, {"reason", nullptr}}; }

// Friday expiries from the coming one on.
std::vector<int64_t> expiries(int64_t today, int count) {
  std::vector<int64_t> out;
  // Days to the next Friday, with 0 on a Friday itself, so that day's own expiry is included. On a
  // Saturday (5 - 6 + 7) % 7 gives 6.
  int64_t day = today + (5 - weekday_of(today) + 7) % 7;
  // The first four expiries are weekly and later ones lie four weeks apart: for six of them the
  // offsets are 0, 1, 2, 3, 8 and 12 weeks.
  for (int i = 0; i < count; ++i) out.push_back(day + 7 * (i < 4 ? i : 4 * (i - 2)));
  return out;
}

double strike_step(double price) { return price >= 500 ? 10 : price >= 100 ? 5 : price >= 25 ? 1 : 0.5; }

json options_bundle(const MarketModel &m, const Instrument &inst, int64_t now, int limit) {
  auto q = m.quote(inst, now);
  double price = q.price, step = strike_step(price);
  int64_t today = now / kDay;
  auto exp = expiries(today, 6);
  // Each figure in the bundle gets its own salt, so adding or removing one leaves the others'
  // draws unchanged.
  auto unit = [&](const std::string &salt) { return research_unit(m, "uw#" + inst.symbol + "#" + salt); };
  // Prints of today's session up to now (the last session's when the market is shut).
  int64_t day = m.trading_day(inst, now);
  // The session is fixed at 13:30 to 20:00 UTC. Before the opening, until is not later than
  // session_start, so both print loops are skipped and their lists are returned empty.
  int64_t session_start = day * kDay + 13 * 3600 + 1800;
  int64_t until = std::min(now, day * kDay + 20 * 3600);
  double activity = std::max(inst.base_volume, 1e6);

  json flow = json::array();
  static const char *const rules[] = {"RepeatedHits", "FloorTradeLargeCap", "SweepsFollowedByFloor", "OtmEarnings",
                                      "LowHistoricVolume"};
  for (int i = 0; i < limit && until > session_start; ++i) {
    std::string salt = "flow#" + date_text(day) + "#" + std::to_string(i);
    // The draw is a fraction of the session so far, counted back from until. With 4 hours elapsed
    // and a draw of 0.25 the print lies 1 hour back. The fraction is fixed per day and index, so
    // the time moves forward while the session runs.
    int64_t t = until - static_cast<int64_t>(unit(salt + "t") * static_cast<double>(until - session_start));
    bool call = unit(salt + "side") < 0.56;
    // Ranges from -7 % to +13 %, where positive means out of the money: above the price for a
    // call, below it for a put. At a price of 200 with step 5, a draw of 0.85 gives 0.1, so a call
    // strike of 220 or a put strike of 180.
    double moneyness = (unit(salt + "k") - 0.35) * 0.2;
    double strike = std::round(price * (1 + (call ? moneyness : -moneyness)) / step) * step;
    double size = std::round(50 + unit(salt + "size") * activity / 2e4);
    // Contracts times 100 shares times an option price of 1 to 5 % of the stock. Here 100
    // contracts at a stock price of 200 and a draw of 0.5 (3 %) make 60000.
    double premium = std::round(size * 100 * price * (0.01 + 0.04 * unit(salt + "prem")));
    // A single draw split into ranges, so at most one of the three flags is set: 45 % sweep, 15 %
    // floor, 15 % multileg and 25 % none.
    double kind = unit(salt + "kind");
    flow.push_back({{"ticker", inst.symbol},
                    {"type", call ? "call" : "put"},
                    {"strike", strike},
                    {"expiry", date_text(exp[static_cast<size_t>(unit(salt + "exp") * 5)])},
                    {"total_premium", premium},
                    {"total_size", size},
                    {"has_sweep", kind < 0.45},
                    {"has_floor", kind >= 0.45 && kind < 0.6},
                    {"has_multileg", kind >= 0.6 && kind < 0.75},
                    {"rule_name", rules[static_cast<size_t>(unit(salt + "rule") * 5)]},
                    {"created_at", iso_from_seconds(t)}});
  }
  // Newest first. The times are compared as text, which works because ISO timestamps of one format
  // sort in time order.
  std::stable_sort(flow.begin(), flow.end(),
                   [](const json &a, const json &b) { return a["created_at"] > b["created_at"]; });

  // Seeded by the day, so the volumes hold all day. Calls land at 0.6 to 1.4 times activity / 80,
  // the same figure reported as their 30-day average, and puts at 0.5 to 1.2 times the calls.
  double calls = std::round(activity / 80 * (0.6 + 0.8 * unit("cv#" + date_text(day))));
  double puts = std::round(calls * (0.5 + 0.7 * unit("pv#" + date_text(day))));
  json volume = {{"date", date_text(day)},
                 {"call_volume", calls},
                 {"put_volume", puts},
                 {"call_premium", std::round(calls * price * 100 * 0.02)},
                 {"put_premium", std::round(puts * price * 100 * 0.022)},
                 {"call_open_interest", std::round(calls * 9.5)},
                 {"put_open_interest", std::round(puts * 10.5)},
                 {"avg_30_day_call_volume", std::round(activity / 80)},
                 {"avg_30_day_put_volume", std::round(activity / 80 * 0.8)}};

  static const char *const venues[] = {"D", "L", "N", "Q", "K", "J", "Z", "Y", "P", "A"};
  json darkpool = json::array();
  for (int i = 0; i < limit && until > session_start; ++i) {
    std::string salt = "dp#" + date_text(day) + "#" + std::to_string(i);
    int64_t t = until - static_cast<int64_t>(unit(salt + "t") * static_cast<double>(until - session_start));
    // The price is the model's at the moment of the print, so it agrees with the price history at
    // that time.
    double at = research_price(inst, m.price_at(inst, t));
    // Rounded to whole hundreds of shares, and never below 5000.
    double size = std::round((5000 + unit(salt + "size") * activity / 200) / 100) * 100;
    darkpool.push_back({{"ticker", inst.symbol},
                        {"executed_at", iso_from_seconds(t)},
                        {"size", size},
                        {"price", at},
                        {"premium", round_to(size * at, 2)},
                        {"market_center", venues[static_cast<size_t>(unit(salt + "venue") * 10)]}});
  }
  std::stable_sort(darkpool.begin(), darkpool.end(),
                   [](const json &a, const json &b) { return a["executed_at"] > b["executed_at"]; });

  json gex = json::array();
  int64_t d = day;
  // Walks back over five trading days, newest first. The random factors are fixed per date, but
  // the scale uses the current price, so the earlier days' figures move with it as well. Put
  // values are stored as negatives.
  for (int i = 0; i < 5; ++i, d = m.day_before(inst, d)) {
    std::string salt = "gex#" + date_text(d);
    double scale = activity * price / 50;
    gex.push_back({{"date", date_text(d)},
                   {"call_gamma", std::round(scale * (0.5 + unit(salt + "cg")))},
                   {"put_gamma", -std::round(scale * (0.3 + unit(salt + "pg")))},
                   {"call_delta", std::round(scale * 40 * (0.5 + unit(salt + "cd")))},
                   {"put_delta", -std::round(scale * 40 * (0.4 + unit(salt + "pd")))}});
  }

  json pain = json::array();
  for (size_t i = 0; i < 4; ++i) {
    // Within 3 % of the price, then snapped to a strike. At 200 with step 5, a draw of 0.9 gives
    // 204.8, which snaps to 205 with neighbours 210 and 200.
    double mp = std::round(price * (1 + (unit("pain#" + date_text(exp[i])) - 0.5) * 0.06) / step) * step;
    pain.push_back({{"expiry", date_text(exp[i])},
                    {"max_pain", mp},
                    {"next_upper_strike", mp + step},
                    {"next_lower_strike", mp - step},
                    {"close", price}});
  }
  return {{"symbol", inst.symbol},           {"flow", available(flow)}, {"optionsVolume", available(volume)},
          {"darkpool", available(darkpool)}, {"gex", available(gex)},   {"maxPain", available(pain)}};
}

}  // namespace

void register_research_market_routes(Api &api) {
  // The handlers keep a reference to this context and read the market through it on each call, so
  // it must outlive the registered routes.
  auto &ctx = api.ctx();

  // Quote containers are keyed by the symbol exactly as it was asked for.
  api.get("/crypto/prices", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    json out = json::object();
    for (const auto &[asked, inst] : resolve_list(m, required(c, "symbols")))
      out[asked] = crypto_price_entry(m, *inst, m.now());
    c.reply(out);
  });
  api.get("/forex/quotes", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    json out = json::object();
    for (const auto &[asked, inst] : resolve_list(m, required(c, "pairs"))) {
      // One instrument of another type fails the whole request, whereas an unknown symbol in the
      // list is merely left out by resolve_list.
      if (inst->type != "FOREX") throw HttpError(404, "Not a currency pair: " + inst->symbol, "wrong_kind");
      out[asked] = forex_entry(m, *inst, m.now());
    }
    c.reply(out);
  });
  api.get("/commodities/quotes", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    json out = json::object();
    for (const auto &[asked, inst] : resolve_list(m, required(c, "symbols")))
      out[asked] = commodity_entry(m, *inst, m.now());
    c.reply(out);
  });

  api.get("/crypto/market-summary", Access::Public,
          [&ctx](Call &c) { c.reply(crypto_market_summary(*ctx.market, ctx.market->now())); });
  api.get(R"(/crypto/(.+)/orderbook)", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    c.reply(
        order_book(m, require_kind(m, c.param(1), "CRYPTO", "order book"), m.now(), c.query_count("limit", 20, 100)));
  });
  api.get(R"(/crypto/(.+)/market-data)", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    c.reply(crypto_market_data(m, require_kind(m, c.param(1), "CRYPTO", "coin data"), m.now()));
  });
  api.get(R"(/crypto/(.+)/trades)", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    const auto &inst = require_kind(m, c.param(1), "CRYPTO", "trades");
    c.reply({{"symbol", inst.symbol}, {"trades", recent_trades(m, inst, m.now(), c.query_count("limit", 15, 100))}});
  });

  api.get("/forex/status", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    auto now = m.now();
    // The state of the whole forex market is taken from this one pair, which the model must
    // therefore contain.
    bool open = m.open_at(*m.find("EURUSD=X"), now);
    c.reply({{"market", open ? "open" : "closed"}, {"isOpen", open}, {"serverTime", iso_from_seconds(now)}});
  });

  api.get("/commodities/statistics", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    c.reply(
        commodity_statistics(m, require_kind(m, required(c, "symbol"), "COMMODITY", "commodity statistics"), m.now()));
  });
  api.get("/commodities/related", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    c.reply(commodity_related(m, require_kind(m, required(c, "symbol"), "COMMODITY", "related commodities"), m.now()));
  });
  api.get("/commodities/seasonality", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    const auto &inst = require_kind(m, required(c, "symbol"), "COMMODITY", "seasonality");
    c.reply(commodity_seasonality(m, inst, m.now(), c.query_count("years", 5, 20)));
  });

  api.get(R"(/uw/ticker/(.+)/bundle)", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    const auto &inst = require_kind(m, c.param(1), "STOCK", "listed options");
    c.reply(options_bundle(m, inst, m.now(), c.query_count("limit", 25, 100)));
  });
}

}  // namespace veko::dev
