// The asset panel's reads for any instrument (quotes, technical summary, market structure, news) and
// the stock company data (fundamentals, earnings, ratings, filings, market status). Everything is a
// function of (seed, symbol, clock): the same answer on every call at one instant, and the quote's
// price is always the last daily bar's close.
#include "research.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>

#include "crypto.hpp"
#include "dashboard.hpp"
#include "indicators.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

constexpr int64_t kDay = 86400;

// The caller's text as it may appear in a message: short and printable.
std::string shown(const std::string &raw) {
  std::string out;
  for (char ch : raw.substr(0, 40)) out += std::isprint(static_cast<unsigned char>(ch)) ? ch : '?';
  return out;
}

// A parameter holding nothing but blanks counts as missing, and the message names the key so that
// routes asking for "pair" or "symbol" can share this.
std::string required(Call &c, const std::string &key) {
  auto v = trim(c.query(key));
  if (v.empty()) throw HttpError(400, key + " is required", "validation");
  return v;
}

// Comma-separated symbols of a query, trimmed, empty ones dropped.
std::vector<std::string> symbol_list(const std::string &text) {
  std::vector<std::string> out;
  // Stops at 50 symbols and silently ignores the rest. "a,,b," gives a and b: the empty pieces are
  // dropped, and a last piece without a comma runs to the end of the text.
  for (size_t start = 0; start <= text.size() && out.size() < 50;) {
    auto comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    auto s = trim(text.substr(start, comma - start));
    if (!s.empty()) out.push_back(s);
    start = comma + 1;
  }
  return out;
}

// The etf flag is not looked at, so a fund typed STOCK passes; fundamentals() and earnings()
// branch on the flag themselves.
bool is_company(const Instrument &i) { return i.type == "STOCK" && !i.index; }

// Two different 404s leave here: "unknown_symbol" from research_instrument when nothing matches,
// and "not_a_stock" when the instrument exists but has no company behind it, such as an index or a
// currency pair.
const Instrument &require_stock(const MarketModel &m, const std::string &raw) {
  const auto &inst = research_instrument(m, raw);
  if (!is_company(inst)) throw HttpError(404, "No company data for " + inst.symbol, "not_a_stock");
  return inst;
}

// Decimals for indicator values that are differences of prices (MACD): finer for cheap quotes.
double round_diff(double v, double price) { return round_to(v, price < 10 ? 6 : 4); }

json technical_summary(const MarketModel &m, const Instrument &inst, int64_t now) {
  // 300 bars cover the longest average, 200 days, with a margin. The bars run oldest to newest and
  // the last may be today's partial one, so each indicator moves with the live price during a
  // session.
  auto bars = m.daily_bars(inst, 300, now);
  std::vector<double> c;
  for (const auto &b : bars) c.push_back(b.close);
  double price = c.back();
  // A value the bars cannot give is null, never a made-up number.
  auto price_or_null = [&](std::optional<double> v) { return v ? json(research_price(inst, *v)) : json(nullptr); };
  json rsi = nullptr;
  const char *rsi_read = nullptr;
  if (auto v = indicators::rsi(c, 14)) {
    double r = round_to(*v, 2);
    rsi = r;
    // The tests run in order, so 72 is overbought, 60 bullish, 50 neutral, 40 bearish and 30
    // oversold; exactly 55 or 45 is neutral. The rounded value is tested, so the label cannot
    // disagree with the number shown beside it.
    rsi_read = r >= 70 ? "overbought" : r <= 30 ? "oversold" : r > 55 ? "bullish" : r < 45 ? "bearish" : "neutral";
  }
  // The null object is the answer when there are too few bars, so clients find the same keys
  // either way. The same goes for the bands below.
  json macd = {{"value", nullptr}, {"signal", nullptr}, {"histogram", nullptr}, {"interpretation", nullptr}};
  // The histogram's sign tells the direction of momentum and the line's sign the side of zero:
  // histogram above 0 with a line below 0 reads "recovering", the reverse "weakening". A histogram
  // of exactly 0 counts as not positive.
  if (auto v = indicators::macd(c, 12, 26, 9)) {
    macd = {{"value", round_diff(v->line, price)},
            {"signal", round_diff(v->signal, price)},
            {"histogram", round_diff(v->histogram, price)},
            {"interpretation",
             v->histogram > 0 ? (v->line > 0 ? "bullish" : "recovering") : (v->line > 0 ? "weakening" : "bearish")}};
  }
  json bbands = {{"upper", nullptr}, {"middle", nullptr}, {"lower", nullptr}, {"position", nullptr}};
  // The position compares the price with the unrounded bands. A price exactly on the upper band is
  // still "upper_half", since only a price beyond a band counts as outside it.
  if (auto b = indicators::bollinger(c, 20, 2)) {
    bbands = {{"upper", research_price(inst, b->upper)},
              {"middle", research_price(inst, b->middle)},
              {"lower", research_price(inst, b->lower)},
              {"position", price > b->upper     ? "above_upper"
                           : price < b->lower   ? "below_lower"
                           : price >= b->middle ? "upper_half"
                                                : "lower_half"}};
  }
  return {{"symbol", inst.symbol},
          {"price", price},
          {"timestamp", now * 1000},
          {"rsi", {{"value", rsi}, {"period", 14}, {"interpretation", rsi_read ? json(rsi_read) : json(nullptr)}}},
          {"sma",
           {{"sma20", price_or_null(indicators::sma_last(c, 20))},
            {"sma50", price_or_null(indicators::sma_last(c, 50))},
            {"sma200", price_or_null(indicators::sma_last(c, 200))}}},
          {"macd", macd},
          {"bbands", bbands}};
}

// ---- Market structure from daily bars ----

struct Pivot {
  // An index into the bar vector the pivots were computed from, so a pivot has meaning only
  // together with that same vector.
  size_t i;
  double price;
  bool major;
};

// Finds bars whose high (or low) is strictly beyond the two bars on either side. Because the
// comparison is strict, a flat top cancels itself: highs of 10, 11, 12, 12, 11, 10 give no pivot.
std::vector<Pivot> pivots(const std::vector<Bar> &b, bool highs) {
  auto beyond = [&](size_t i, size_t j) { return highs ? b[i].high > b[j].high : b[i].low < b[j].low; };
  auto level = [&](size_t i) { return highs ? b[i].high : b[i].low; };
  std::vector<Pivot> out;
  for (size_t i = 2; i + 2 < b.size(); ++i) {
    bool minor = true, major = true;
    for (size_t d = 1; d <= 5; ++d) {
      // Neighbours outside the window count as beaten, which keeps the index in range. This cannot
      // create a false major pivot, because the push below also demands five real bars on both
      // sides.
      bool left = i >= d ? beyond(i, i - d) : true, right = i + d < b.size() ? beyond(i, i + d) : true;
      if (d <= 2 && (!left || !right)) minor = false;
      if (!left || !right) major = false;
    }
    if (minor) out.push_back({i, level(i), major && i >= 5 && i + 5 < b.size()});
  }
  return out;
}

std::string price_text(double v) {
  // Two decimals from 20 upwards and five below, so 151.234 prints as "151.23" and 1.0854 as
  // "1.08540". Used for the sentence in biasReason, not for the numeric fields.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", v >= 20 ? 2 : 5, v);
  return buf;
}

// weekday_of gives Sunday 0 to Saturday 6, so adding 6 modulo 7 gives the days since Monday:
// Wednesday 3 becomes 2, Sunday 0 becomes 6.
int64_t week_start(int64_t day) { return day - (weekday_of(day) + 6) % 7; }  // the Monday

json market_structure(const MarketModel &m, const Instrument &inst, int64_t now) {
  // Needs at least two bars, since the last one gives the price and the one before it the previous
  // day's levels.
  auto b = m.daily_bars(inst, 120, now);
  const size_t n = b.size();
  double price = b.back().close;
  auto px = [&](double v) { return research_price(inst, v); };
  auto highs = pivots(b, true), lows = pivots(b, false);

  json swing_highs = json::array(), swing_lows = json::array();
  for (const auto &p : highs)
    swing_highs.push_back({{"price", px(p.price)}, {"date", b[p.i].date}, {"strength", p.major ? "major" : "minor"}});
  for (const auto &p : lows)
    swing_lows.push_back({{"price", px(p.price)}, {"date", b[p.i].date}, {"strength", p.major ? "major" : "minor"}});

  // A close beyond the last unbroken swing breaks structure; against the running trend it is a change of character.
  json breaks = json::array(), blocks = json::array();
  int trend = 0;
  // The latest confirmed swing on each side that no close has broken yet, or null. They point into
  // highs and lows, so those vectors must not change while the loop runs.
  const Pivot *open_high = nullptr, *open_low = nullptr;
  size_t hi = 0, lo = 0;
  // A swing becomes usable two bars after it formed, when its right-hand neighbours are known, so
  // no break is judged with knowledge of later bars. A newer swing replaces the older one even if
  // that was never broken.
  for (size_t i = 0; i < n; ++i) {
    while (hi < highs.size() && highs[hi].i + 2 <= i) open_high = &highs[hi++];
    while (lo < lows.size() && lows[lo].i + 2 <= i) open_low = &lows[lo++];
    // The label has to be chosen before trend is updated. While trend is still 0 it equals neither
    // direction, so the first break in the window is labelled CHoCH.
    auto record = [&](const Pivot *p, int dir) {
      breaks.push_back({{"type", trend == dir ? "BOS" : "CHoCH"},
                        {"direction", dir > 0 ? "bullish" : "bearish"},
                        {"price", px(p->price)},
                        {"date", b[i].date}});
      trend = dir;
      // The last opposite candle before the break is the order block it leaves behind.
      for (size_t j = i; j-- > 0 && j + 10 > i;) {
        // The search goes back at most nine bars from the break and stops at the first bar that
        // closed against it; if there is none, the break leaves no block. A bar that closed where
        // it opened does not qualify.
        bool opposite = dir > 0 ? b[j].close < b[j].open : b[j].close > b[j].open;
        if (!opposite) continue;
        // A block counts as mitigated once any bar after the break trades back into it: for a
        // bullish block, a low at or under the block's top is enough.
        bool mitigated = false;
        for (size_t k = i + 1; k < n; ++k)
          if (dir > 0 ? b[k].low <= b[j].high : b[k].high >= b[j].low) mitigated = true;
        blocks.push_back({{"type", dir > 0 ? "bullish" : "bearish"},
                          {"top", px(b[j].high)},
                          {"bottom", px(b[j].low)},
                          {"date", b[j].date},
                          {"mitigated", mitigated}});
        break;
      }
    };
    if (open_high && b[i].close > open_high->price) {
      record(open_high, 1);
      // Cleared so that one level is broken once. Without this, each later close above the same
      // high would add another break, and the next one now has to wait for a new swing.
      open_high = nullptr;
    }
    if (open_low && b[i].close < open_low->price) {
      record(open_low, -1);
      open_low = nullptr;
    }
  }

  // Three-bar imbalances: the first bar's range and the third's do not overlap.
  json gaps = json::array();
  // Ignores gaps that are small for this instrument: at a price of 100 and a daily volatility of
  // 0.016 a gap must exceed 0.24.
  double min_gap = price * inst.daily_vol * 0.15;
  for (size_t i = 1; i + 1 < n; ++i) {
    for (int dir : {1, -1}) {
      // A bullish gap lies between the first bar's high and the third's low, a bearish one between
      // the third's high and the first's low. With a first high of 100 and a third low of 101 the
      // bullish gap is 100 to 101. Overlapping bars give a negative size, which the next test
      // drops too.
      double low = dir > 0 ? b[i - 1].high : b[i + 1].high, high = dir > 0 ? b[i + 1].low : b[i - 1].low;
      if (high - low <= min_gap) continue;
      // Filled means price crossed the whole gap to its far edge; for the gap from 100 to 101 a
      // later low of 100.4 leaves it open. The scan starts at i + 2 because bar i + 1 is the third
      // bar and forms the gap.
      bool filled = false;
      for (size_t k = i + 2; k < n; ++k)
        if (dir > 0 ? b[k].low <= low : b[k].high >= high) filled = true;
      double mid = (low + high) / 2;
      gaps.push_back({{"type", dir > 0 ? "bullish" : "bearish"},
                      {"lowPrice", px(low)},
                      {"highPrice", px(high)},
                      {"midpoint", px(mid)},
                      {"percentFromCurrent", round_to((mid - price) / price * 100, 2)},
                      {"filled", filled},
                      {"date", b[i].date}});
    }
  }

  json liquidity = json::array();
  auto pools = [&](const std::vector<Pivot> &ps, bool above) {
    // Takes the last three pivots of a side. The size is tested before subtracting because size_t
    // would wrap around with fewer than three.
    for (size_t k = ps.size() > 3 ? ps.size() - 3 : 0; k < ps.size(); ++k) {
      bool swept = false;
      // Sweeps are judged by highs and lows, structure breaks by closes, so a level can be swept
      // by a wick without any break being recorded.
      for (size_t j = ps[k].i + 1; j < n; ++j)
        if (above ? b[j].high > ps[k].price : b[j].low < ps[k].price) swept = true;
      liquidity.push_back({{"type", above ? "buy-side" : "sell-side"}, {"level", px(ps[k].price)}, {"swept", swept}});
    }
  };
  pools(highs, true);
  pools(lows, false);

  int64_t last_week = week_start(b.back().time / kDay);
  // Zero stands for "not set yet", so the first bar of the week is taken as it is; otherwise the
  // minimum would stay at 0. If the window has no bar in the week before the last bar's, both
  // levels are reported as 0.
  double week_high = 0, week_low = 0;
  for (const auto &bar : b) {
    if (week_start(bar.time / kDay) != last_week - 7) continue;
    week_high = week_high ? std::max(week_high, bar.high) : bar.high;
    week_low = week_low ? std::min(week_low, bar.low) : bar.low;
  }
  const auto &prev = b[n - 2];

  std::string bias = trend > 0 ? "bullish" : trend < 0 ? "bearish" : "neutral";
  std::string reason;
  if (!breaks.empty()) {
    // trend and the last entry of breaks are written together in record(), so the side named in
    // the sentence agrees with the level and date taken from that entry.
    const auto &last = breaks.back();
    reason = std::string(last["type"] == "CHoCH" ? "Change of character" : "Break of structure") + " to the " +
             (trend > 0 ? "upside" : "downside") + " on " + last["date"].get<std::string>() + ", through " +
             (trend > 0 ? "the swing high at " : "the swing low at ") + price_text(last["price"].get<double>()) + ".";
  } else {
    reason = "No swing level has been broken in the window; price is ranging.";
  }
  return {{"symbol", inst.symbol},
          {"currentPrice", price},
          {"bias", bias},
          {"biasReason", reason},
          {"structureBreaks", breaks},
          {"swingHighs", swing_highs},
          {"swingLows", swing_lows},
          {"fairValueGaps", gaps},
          {"orderBlocks", blocks},
          {"liquidityLevels", liquidity},
          {"previousLevels",
           {{"previousDayHigh", prev.high},
            {"previousDayLow", prev.low},
            {"previousWeekHigh", week_high},
            {"previousWeekLow", week_low}}}};
}

// ---- News about one instrument ----

json asset_news(const MarketModel &m, const std::vector<const Instrument *> &insts, int64_t now, int limit) {
  static const char *const up[] = {
      "{n} climbs {p}% as buyers return", "{n} rises {p}% after an upbeat note from analysts",
      "{n} gains {p}% as momentum traders pile in", "{n} extends gains, up {p}% on the session"};
  static const char *const down[] = {
      "{n} slides {p}% as sellers take control", "{n} falls {p}% after a cautious outlook",
      "{n} drops {p}% amid broad risk-off moves", "{n} under pressure, down {p}% on the session"};
  static const char *const flat[] = {"{n} holds steady as traders await fresh catalysts",
                                     "{n} trades in a tight range ahead of key data",
                                     "What is next for {n}? Analysts weigh the setup"};
  static const struct {
    const char *name;
    int tier;
  } sources[] = {
      {"Market Wire", 1}, {"Finance Daily", 2}, {"The Ledger", 2}, {"Street Brief", 3}, {"Global Markets Report", 1}};
  std::vector<std::pair<int64_t, json>> items;
  // Rounded down to the half hour, so 10:47 and 10:31 both start at 10:30. Item times feed the
  // hash, so without this the headlines and ids would change with every second of the clock.
  int64_t slot = now / 1800 * 1800;
  for (const auto *inst : insts) {
    int64_t t = slot;
    // Each instrument produces up to `limit` items because any one of them might fill the page
    // alone; the merged list is cut to `limit` after sorting.
    for (int k = 0; k < limit; ++k) {
      uint64_t h = research_hash(m, "asset-news#" + inst->symbol + "#" + std::to_string(t));
      int64_t day = m.trading_day(*inst, t);
      double prev = m.closing_price(*inst, m.day_before(*inst, day));
      // The move is measured from the close before the session t belongs to, so a headline's
      // percentage fits the model's prices at its own timestamp. A previous close of 0 gives no
      // change instead of a division by zero.
      double chg = prev ? (m.price_at(*inst, t) - prev) / prev * 100 : 0;
      double scale = std::max(inst->daily_vol * 100, 0.1);
      // The score is the move relative to what is usual for the instrument. With a daily
      // volatility of 1.6% the full score is reached at 2.4%, so a rise of 1.2% scores 0.5 and
      // reads as positive. The floor of 0.1 on the scale keeps the divisor above zero.
      double score = round_to(std::clamp(chg / (1.5 * scale), -1.0, 1.0), 2);
      std::string band = score > 0.3 ? "positive" : score < -0.3 ? "negative" : "neutral";
      std::string text = band == "positive" ? up[h % 4] : band == "negative" ? down[h % 4] : flat[h % 3];
      char pct[16];
      std::snprintf(pct, sizeof pct, "%.1f", std::fabs(chg));
      // This replacement is unchecked, so every template must contain {n}. The flat ones have no
      // {p}, hence the test on the next line.
      text.replace(text.find("{n}"), 3, inst->short_name);
      if (auto at = text.find("{p}"); at != std::string::npos) text.replace(at, 3, pct);
      const auto &src = sources[(h >> 8) % std::size(sources)];
      std::string id = "anews-" + std::to_string(h % 1000000007);
      std::string reasoning = band == "positive"   ? "The move and the tone of the coverage point higher."
                              : band == "negative" ? "The move and the tone of the coverage point lower."
                                                   : "Coverage is balanced; no clear direction.";
      json item = {{"id", id},
                   {"headline", text},
                   {"summary", text + "."},
                   {"source", src.name},
                   {"source_tier", src.tier},
                   {"created_at", iso_from_seconds(t)},
                   {"url", "https://www.example.com/markets/" + id},
                   {"symbols", {inst->symbol}},
                   {"sentiment_band", band},
                   {"sentiment_score", score},
                   {"insights", {{{"symbol", inst->symbol}, {"sentiment", band}, {"sentiment_reasoning", reasoning}}}}};
      items.emplace_back(t, std::move(item));
      // Moves 3 to just under 9 hours back. The gap comes from this item's own hash, so the whole
      // chain of times can be rebuilt from the starting slot.
      t -= 3 * 3600 + static_cast<int64_t>((h >> 20) % (6 * 3600));
    }
  }
  // Every instrument's first item carries the same slot time, so ties are certain with several
  // tickers. The stable sort keeps them in the order the caller named them.
  std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
  json out = json::array();
  for (size_t i = 0; i < items.size() && static_cast<int>(i) < limit; ++i) out.push_back(items[i].second);
  return out;
}

// ---- Stock company model ----

struct SectorShape {
  // Each lo and hi pair bounds a value company_of draws. ps and pb divide the market value to give
  // revenue and equity; net and gross are fractions of revenue. The rows below are positional, so
  // their order must follow these fields.
  const char *sector;
  double ps_lo, ps_hi, net_lo, net_hi, gross_lo, gross_hi, pb_lo, pb_hi;
};
// clang-format off
const SectorShape kSectors[] = {
  {"Technology", 5, 12, 0.15, 0.35, 0.55, 0.80, 6, 18},
  {"Communication Services", 3, 7, 0.12, 0.30, 0.45, 0.70, 3, 8},
  {"Consumer Discretionary", 1.2, 4, 0.04, 0.12, 0.30, 0.45, 4, 12},
  {"Consumer Staples", 1, 3, 0.05, 0.12, 0.25, 0.55, 4, 9},
  {"Financials", 2, 4, 0.15, 0.30, 0.55, 0.70, 1, 2.5},
  {"Health Care", 2.5, 6, 0.08, 0.22, 0.55, 0.80, 3, 8},
  {"Energy", 0.8, 2, 0.06, 0.12, 0.25, 0.40, 1.5, 3},
  {"Industrials", 1.5, 3.5, 0.06, 0.14, 0.25, 0.40, 3, 8},
  {"Utilities", 2, 3.5, 0.10, 0.16, 0.35, 0.50, 1.5, 2.5},
  {"Real Estate", 6, 11, 0.20, 0.40, 0.60, 0.75, 1.5, 3},
  {"Materials", 1.2, 3, 0.08, 0.16, 0.25, 0.45, 2, 4},
};
// Stocks that pay no dividend.
const char *const kNoDividend[] = {"TSLA", "AMZN", "NFLX", "PLTR", "UBER", "COIN", "ADBE", "BRK.B", "AMD", "BA", "VIXY"};
// Exchange names of the universe as market identifier codes.
const std::pair<const char *, const char *> kMics[] = {
  {"NASDAQ","XNAS"},{"NYSE","XNYS"},{"NYSE Arca","ARCX"},{"CBOE","BATS"},{"BME","XMAD"},{"Euronext Paris","XPAR"},
  {"Euronext Amsterdam","XAMS"},{"XETRA","XETR"},{"LSE","XLON"},{"SIX","XSWX"},{"TWSE","XTAI"},{"KRX","XKRX"},
  {"HKEX","XHKG"},{"ASX","XASX"},{"B3","BVMF"},{"BMV","XMEX"},
};
const struct { const char *region, *city, *state; } kCities[] = {
  {"US","Cupertino","CA"},{"US","Redmond","WA"},{"US","Santa Clara","CA"},{"US","New York","NY"},{"US","Austin","TX"},
  {"US","Seattle","WA"},{"US","Chicago","IL"},{"US","Boston","MA"},{"US","Atlanta","GA"},{"US","Dallas","TX"},
  {"US","Charlotte","NC"},{"US","San Francisco","CA"},{"US","Menlo Park","CA"},{"US","Houston","TX"},
  {"EU","Madrid","Madrid"},{"EU","Paris","Île-de-France"},{"EU","Munich","Bavaria"},{"EU","London","England"},
  {"EU","Amsterdam","North Holland"},{"EU","Zurich","Zurich"},{"EU","Arteixo","Galicia"},
  {"ASIA","Hsinchu","Taiwan"},{"ASIA","Suwon","Gyeonggi"},{"ASIA","Shenzhen","Guangdong"},{"ASIA","Hangzhou","Zhejiang"},
  {"ASIA","Melbourne","VIC"},{"LATAM","Rio de Janeiro","RJ"},{"LATAM","Mexico City","CDMX"},{"LATAM","São Paulo","SP"},
};
// clang-format on

// Lower-case letters and digits; anything else becomes "-".
std::string slug_of(const std::string &symbol) {
  // "BRK.B" becomes "brk-b", which suits the path of the homepage link.
  std::string slug;
  for (char ch : symbol)
    slug += std::isalnum(static_cast<unsigned char>(ch))
                ? static_cast<char>(std::tolower(static_cast<unsigned char>(ch)))
                : '-';
  return slug;
}

// An exchange missing from kMics is returned under its own name, so the field is filled even for a
// venue added to the universe later.
std::string mic_of(const Instrument &inst) {
  for (const auto &[name, mic] : kMics)
    if (inst.exchange == name) return mic;
  return inst.exchange;
}

// Saturday and Sunday move to the Monday after.
int64_t weekday_on_or_after(int64_t day) {
  int wd = weekday_of(day);
  return wd == 6 ? day + 2 : wd == 0 ? day + 1 : day;
}

// One reported quarter. Amounts are whole currency units and the two per-share values have two
// decimals. Assets are computed as equity plus liabilities, so the balance sheet adds up.
struct Quarter {
  std::string period;  // "Q3 2026"
  int64_t end_day;     // last day of the quarter
  double revenue, gross, operating, ebitda, net, eps, diluted, assets, liabilities, equity, debt, cash, op_cf, fcf;
};

// The lasting traits of a company, in terms of base price and not the live quote. frequency is
// dividend payments a year and stays 0 for a stock that pays none, so check annual_dividend before
// dividing by it.
struct Company {
  double shares = 0, revenue_ttm = 0, net_margin = 0, gross_margin = 0, op_margin = 0, pb = 0, growth = 0;
  double annual_dividend = 0, debt_to_equity = 0, current_ratio = 0;
  int frequency = 0, employees = 0;
  int64_t cik = 0;
  std::string city, state, list_date;
};

// Takes no clock, so a company keeps the same traits for as long as the seed and its instrument
// data stay the same; quarters() adds the movement over time.
Company company_of(const MarketModel &m, const Instrument &inst) {
  // The salt names the draw: the same salt repeats the same number, so each new trait needs its
  // own, and adding one leaves the existing traits unchanged.
  auto u = [&](const char *salt) { return research_unit(m, "company#" + inst.symbol + "#" + salt); };
  auto between = [&](double lo, double hi, const char *salt) { return lo + (hi - lo) * u(salt); };
  // The first row, Technology, is the fallback for a sector the table does not list.
  const SectorShape *shape = &kSectors[0];
  for (const auto &s : kSectors)
    if (inst.sector == s.sector) shape = &s;
  Company c;
  double volume = inst.base_volume > 0 ? inst.base_volume : 5e6;
  // Market value is derived from trading turnover: a volume of 1,000,000 at a base price of 50
  // with a factor of 80 gives 4 billion, hence 80 million shares. Shares are rounded to the
  // thousand.
  double cap = volume * inst.base_price * between(40, 120, "turnover");
  c.shares = std::round(cap / inst.base_price / 1000) * 1000;
  c.revenue_ttm = cap / between(shape->ps_lo, shape->ps_hi, "ps");
  c.net_margin = between(shape->net_lo, shape->net_hi, "net");
  // Keeping gross at least ten points above net leaves room for the operating margin between them:
  // net 0.20, gross 0.60 and a factor of 0.5 give 0.40.
  c.gross_margin = std::max(between(shape->gross_lo, shape->gross_hi, "gross"), c.net_margin + 0.1);
  c.op_margin = c.net_margin + (c.gross_margin - c.net_margin) * between(0.25, 0.5, "op");
  c.pb = between(shape->pb_lo, shape->pb_hi, "pb");
  c.growth = between(-0.04, 0.25, "growth");
  c.debt_to_equity = between(0.1, 1.8, "de");
  c.current_ratio = between(0.8, 2.8, "cr");
  bool pays = !inst.index && std::none_of(std::begin(kNoDividend), std::end(kNoDividend),
                                          [&](const char *s) { return inst.symbol == s; });
  if (pays) {
    // A percentage of the base price: 2.5 on a price of 100 is 2.50 a year. The sector is tested
    // before the fund flag, so a fund filed under Technology gets the low range.
    double yield = inst.sector == "Technology" || inst.sector == "Communication Services" ? between(0.3, 1.2, "yield")
                   : inst.etf                                                             ? between(0.8, 2.5, "yield")
                                                                                          : between(1.2, 4.2, "yield");
    c.annual_dividend = round_to(inst.base_price * yield / 100, 4);
    // US payers pay quarterly; elsewhere a draw decides between twice a year and once.
    c.frequency = inst.region == "US" ? 4 : u("freq") < 0.5 ? 2 : 1;
  }
  // Revenue divided by a drawn revenue per employee, rounded to the nearest ten: 1 billion at
  // 500,000 each gives 2,000 people.
  c.employees = static_cast<int>(std::round(c.revenue_ttm / between(250e3, 900e3, "rpe") / 10) * 10);
  c.cik = 100000 + static_cast<int64_t>(research_hash(m, "cik#" + inst.symbol) % 1800000);
  std::vector<size_t> here;
  // The hash picks among the cities of the instrument's region by position, so adding or
  // reordering rows of kCities can move companies to another city. A region without rows leaves
  // city and state empty, and avoids a modulo by zero.
  for (size_t i = 0; i < std::size(kCities); ++i)
    if (inst.region == kCities[i].region) here.push_back(i);
  if (!here.empty()) {
    const auto &city = kCities[here[research_hash(m, "city#" + inst.symbol) % here.size()]];
    c.city = city.city;
    c.state = city.state;
  }
  char listed[32];  // room for any int the format could be given, so the compiler sees no truncation
  // Years run from 1980 to 2021. Days stop at 28 so that the date exists in every month, February
  // included.
  std::snprintf(listed, sizeof listed, "%04d-%02d-%02d",
                1980 + static_cast<int>(research_hash(m, "listed#" + inst.symbol) % 42),
                1 + static_cast<int>(u("lm") * 12), 1 + static_cast<int>(u("ld") * 28));
  c.list_date = listed;
  return c;
}

// The last `count` completed calendar quarters, newest first.
std::vector<Quarter> quarters(const MarketModel &m, const Instrument &inst, const Company &c, int64_t now, int count) {
  int y;
  unsigned mo, d;
  civil_from_days(now / kDay, y, mo, d);
  int q = static_cast<int>((mo - 1) / 3);  // the running quarter, 0-based; the last completed one is before it
  std::vector<Quarter> out;
  for (int i = 0; i < count; ++i) {
    // Steps back before use, so the running quarter is left out: in August 2026 q starts at 2 and
    // the first result is Q2 2026. Going below 0 wraps to the fourth quarter of the year before.
    if (--q < 0) q = 3, --y;
    int end_month = q * 3 + 3;
    // The day before the first of the following month, which spares a table of month lengths.
    // December needs the year to roll over: Q4 2025 ends one day before 1 January 2026.
    int64_t end_day = days_from_civil(end_month == 12 ? y + 1 : y, end_month == 12 ? 1 : end_month + 1, 1) - 1;
    std::string salt = inst.symbol + "#" + std::to_string(y) + "Q" + std::to_string(q + 1);
    // Turns a draw from 0 to 1 into a factor around 1, so 0.04 means 0.96 to 1.04. The salt names
    // the calendar quarter and not i, so a quarter keeps its wobble when newer ones push it down
    // the list.
    auto wobble = [&](const char *what, double amount) {
      return 1 + amount * (research_unit(m, "quarter#" + salt + "#" + what) * 2 - 1);
    };
    Quarter r;
    r.period = "Q" + std::to_string(q + 1) + " " + std::to_string(y);
    r.end_day = end_day;
    // Discounts the yearly figure back in time, measured at the middle of each quarter. With 400 a
    // year and growth of 0.10 the newest quarter is about 98.8 and the one a year earlier about
    // 89.8, before the wobble.
    r.revenue = std::round(c.revenue_ttm / 4 * std::pow(1 + c.growth, -(i + 0.5) / 4.0) * wobble("rev", 0.04));
    r.gross = std::round(r.revenue * c.gross_margin * wobble("gross", 0.03));
    r.operating = std::round(r.revenue * c.op_margin * wobble("op", 0.08));
    r.net = std::round(r.revenue * c.net_margin * wobble("net", 0.12));
    r.ebitda = std::round(r.operating * 1.12 + r.revenue * 0.03);
    r.eps = round_to(r.net / c.shares, 2);
    // Diluted earnings assume one percent more shares than basic ones.
    r.diluted = round_to(r.net / (c.shares * 1.01), 2);
    double cap = c.shares * inst.base_price;
    // Equity comes from the base price, so past balance sheets do not move with today's quote. It
    // shrinks going back at half the revenue growth rate.
    r.equity = std::round(cap / c.pb * std::pow(1 + c.growth / 2, -i / 4.0));
    r.debt = std::round(r.equity * c.debt_to_equity * 0.8);
    // With equity of 100 and a debt_to_equity of 1, debt is 80, liabilities 145 and assets 245.
    // Debt stays below liabilities for any ratio company_of can draw.
    r.liabilities = std::round(r.equity * (c.debt_to_equity + 0.45));
    r.assets = r.equity + r.liabilities;
    r.cash = std::round(r.assets * 0.08 * wobble("cash", 0.2));
    r.op_cf = std::round(r.net * 1.25 * wobble("ocf", 0.15));
    r.fcf = std::round(r.op_cf * 0.72 * wobble("fcf", 0.1));
    out.push_back(r);
  }
  return out;
}

json fundamentals(const MarketModel &m, const Instrument &inst, int64_t now) {
  auto c = company_of(m, inst);
  // Market value and the price ratios use the live quote while the statements do not, so the P/E
  // moves during a session and the earnings per share stay put.
  double price = m.quote(inst, now).price;
  double cap = std::round(c.shares * price);
  json company = {{"name", inst.name},
                  {"symbol", inst.symbol},
                  {"sector", inst.sector},
                  {"exchange", mic_of(inst)},
                  {"exchangeName", inst.exchange},
                  {"currency", inst.currency},
                  {"listDate", c.list_date},
                  {"homepage", "https://www.example.com/" + slug_of(inst.symbol)},
                  {"address", {{"city", c.city}, {"state", c.state}}}};
  json key = {{"marketCap", cap}, {"sharesOutstanding", c.shares}, {"currency", inst.currency}};
  json dividends = json::array();
  if (c.annual_dividend > 0) {
    key["annualDividend"] = c.annual_dividend;
    key["dividendYield"] = round_to(c.annual_dividend / price * 100, 2);  // percent
    // Days between payments: 91, 182 or 365. The phase spreads companies over that interval, so
    // they do not all go ex-dividend on the same day.
    int64_t step = 365 / c.frequency, phase = static_cast<int64_t>(research_hash(m, "div#" + inst.symbol) % step);
    int64_t today = now / kDay;
    // The second modulo keeps the remainder from going negative when today is before the phase.
    // With a step of 91, a phase of 10 and today at day 20000 the remainder is 61, so the latest
    // date is day 19939.
    int64_t ex = today - ((today - phase) % step + step) % step;  // the latest ex-date on or before today
    for (int k = 0; k < 8; ++k, ex -= step) {
      // Older payments are smaller by 5% growth a year: 4.00 a year paid quarterly gives 1.00 for
      // the newest and 0.9524 for the one four payments back.
      double amount =
          round_to(c.annual_dividend / c.frequency / std::pow(1.05, k / static_cast<double>(c.frequency)), 4);
      int64_t ex_day = weekday_on_or_after(ex);
      // When the newest date falls on the current weekend, moving it to Monday puts it in the
      // future. It is then left out and the list has seven entries.
      if (ex_day > today) continue;
      dividends.push_back(
          {{"exDate", date_text(ex_day)},
           {"payDate", date_text(weekday_on_or_after(
                           ex_day + 14 + static_cast<int64_t>(research_hash(m, "pay#" + inst.symbol) % 16)))},
           {"amount", amount},
           {"frequency", c.frequency},
           {"currency", inst.currency}});
    }
  }
  json financials = json::array();
  if (inst.etf) {
    company["description"] =
        inst.name + " is an exchange-traded fund listed on " + inst.exchange + " (" + inst.sector + ").";
    key["marketCap"] = cap;  // assets under management
  } else {
    company["totalEmployees"] = c.employees;
    company["description"] = inst.name + " is a " + inst.sector + " company listed on " + inst.exchange +
                             ". Headquartered in " + c.city + ", it reports quarterly results in " + inst.currency +
                             " and employs about " + std::to_string(c.employees) + " people.";
    auto qs = quarters(m, inst, c, now, 8);
    double rev = 0, net = 0, eps = 0, ebitda = 0, op = 0, fcf = 0;
    // The list is newest first, so its first four entries make up the trailing year. The other
    // four appear only in the financials.
    for (size_t i = 0; i < 4; ++i)
      rev += qs[i].revenue, net += qs[i].net, eps += qs[i].eps, ebitda += qs[i].ebitda, op += qs[i].operating,
          fcf += qs[i].fcf;
    const auto &last = qs.front();
    // A ratio over zero or a negative amount means nothing to a reader, so it is sent as null.
    auto ratio = [](double a, double b) { return b > 0 ? json(round_to(a / b, 2)) : json(nullptr); };
    key["revenue"] = rev;
    key["netIncome"] = net;
    key["basicEps"] = round_to(eps, 2);
    key["peRatio"] = eps > 0 ? json(round_to(price / eps, 2)) : json(nullptr);
    key["pbRatio"] = ratio(cap, last.equity);
    key["priceToSales"] = ratio(cap, rev);
    // Enterprise value: market value plus debt minus cash, with both balance sheet figures from
    // the newest quarter.
    key["evToEbitda"] = ratio(cap + last.debt - last.cash, ebitda);
    key["roe"] = round_to(net / last.equity * 100, 2);
    key["roic"] = round_to(op * 0.79 / (last.equity + last.debt) * 100, 2);
    key["debtToEquity"] = round_to(last.debt / last.equity, 2);
    key["currentRatio"] = round_to(c.current_ratio, 2);
    key["fcfPerShare"] = round_to(fcf / c.shares, 2);
    for (const auto &q : qs)
      financials.push_back({{"period", q.period},
                            {"endDate", date_text(q.end_day)},
                            {"revenue", q.revenue},
                            {"grossProfit", q.gross},
                            {"operatingIncome", q.operating},
                            {"ebitda", q.ebitda},
                            {"netIncome", q.net},
                            {"basicEps", q.eps},
                            {"dilutedEps", q.diluted},
                            {"totalAssets", q.assets},
                            {"totalLiabilities", q.liabilities},
                            {"totalEquity", q.equity},
                            {"longTermDebt", q.debt},
                            {"cashAndEquivalents", q.cash},
                            {"operatingCashFlow", q.op_cf},
                            {"freeCashFlow", q.fcf}});
  }
  return {{"symbol", inst.symbol}, {"currency", inst.currency}, {"keyStats", key},
          {"company", company},    {"financials", financials},  {"dividends", dividends}};
}

// Report days follow the same quarterly phase as the dashboard's earnings calendar.
int64_t report_day(const MarketModel &m, const Instrument &inst, int64_t k) {
  // Report k falls on phase + 91 * k, counted in days since 1970 and moved off weekends. With a
  // phase of 10, report 219 lands on day 19939, a Sunday, and so moves to 19940.
  int64_t phase = static_cast<int64_t>(research_hash(m, "earnings#" + inst.symbol) % 91);
  return weekday_on_or_after(phase + 91 * k);
}

json earnings(const MarketModel &m, const Instrument &inst, int64_t now) {
  json out = {
      {"symbol", inst.symbol}, {"currency", inst.currency}, {"nextEarnings", nullptr}, {"history", json::array()}};
  // A fund reports no earnings, so it gets the same shape with a null next date and an empty
  // history, not an error.
  if (inst.etf) return out;
  auto c = company_of(m, inst);
  auto qs = quarters(m, inst, c, now, 8);
  int64_t today = now / kDay;
  int64_t phase = static_cast<int64_t>(research_hash(m, "earnings#" + inst.symbol) % 91);
  // A first guess that ignores weekend shifts; the two loops correct it to the earliest report on
  // or after today. With a phase of 10 and today at 19940 the guess is 220, but report 219 was
  // moved to that very day, so k steps back to 219. A report due today is still the next one.
  int64_t k = (today - phase) / 91 + 1;
  while (k > 0 && report_day(m, inst, k - 1) >= today) --k;
  while (report_day(m, inst, k) < today) ++k;
  uint64_t h = research_hash(m, "earnings#" + inst.symbol);
  double growth_eps = qs.front().eps * (1 + c.growth / 4);
  out["nextEarnings"] = {{"date", date_text(report_day(m, inst, k))},
                         {"time", (h >> 8) % 2 ? "After Market Close" : "Before Market Open"},
                         {"epsEstimate", round_to(growth_eps, 2)}};
  // Each past report publishes the quarter before it.
  for (size_t i = 0; i < qs.size(); ++i) {
    int64_t day = report_day(m, inst, k - 1 - static_cast<int64_t>(i));
    // Ranges from -7% to +13%, so companies beat their estimates more often than they miss. Keyed
    // by the report's date, which keeps a past surprise the same on later calls.
    double surprise = (research_unit(m, "surprise#" + inst.symbol + "#" + std::to_string(day)) - 0.35) * 0.2;
    double estimate = round_to(qs[i].eps / (1 + surprise), 2);
    // Computed again from the rounded estimate, so it matches the two figures shown: 1.10 against
    // 1.00 is 10%. Dividing by the absolute value keeps a beat positive when the estimate is a
    // loss.
    json pct = estimate != 0 ? json(round_to((qs[i].eps - estimate) / std::fabs(estimate) * 100, 2)) : json(nullptr);
    out["history"].push_back({{"date", date_text(day)},
                              {"period", qs[i].period},
                              {"epsActual", qs[i].eps},
                              {"epsEstimate", estimate},
                              {"epsSurprisePercent", pct},
                              {"revenueActual", qs[i].revenue}});
  }
  return out;
}

json ratings(const MarketModel &m, const Instrument &inst, int64_t now) {
  double tilt = research_unit(m, "ratings#" + inst.symbol) * 1.2 - 0.3;  // -0.3 (cautious) .. 0.9 (enthusiastic)
  int total = inst.region == "US" ? 12 + static_cast<int>(research_hash(m, "analysts#" + inst.symbol) % 38)
                                  : 5 + static_cast<int>(research_hash(m, "analysts#" + inst.symbol) % 20);
  double w[5] = {0.5 + 2.5 * tilt, 1.5 + 1.5 * tilt, 1.8, std::max(0.1, 0.6 - 0.5 * tilt),
                 std::max(0.05, 0.3 - 0.3 * tilt)};
  double sum = w[0] + w[1] + w[2] + w[3] + w[4];
  int n[5], given = 0;
  for (int i = 0; i < 5; ++i) given += n[i] = static_cast<int>(std::floor(std::max(0.0, w[i]) / sum * total));
  // Rounding down leaves some analysts unassigned, and they go to hold so that the five counts add
  // up to the total. At a tilt of 0.5 with 20 analysts the counts are 5, 7, 5, 1 and 0, so hold
  // becomes 7.
  n[2] += total - given;
  // The average on a scale where 1 is strong buy and 5 strong sell, so lower is more favourable.
  // The counts 5, 7, 7, 1 and 0 average 2.2, a "Buy".
  double score = (1.0 * n[0] + 2.0 * n[1] + 3.0 * n[2] + 4.0 * n[3] + 5.0 * n[4]) / total;
  const char *consensus = score < 1.5   ? "Strong Buy"
                          : score < 2.5 ? "Buy"
                          : score < 3.5 ? "Hold"
                          : score < 4.5 ? "Sell"
                                        : "Strong Sell";
  // Targets follow the price of a month ago: analysts revise slowly.
  double anchor = m.price_at(inst, now - 30 * kDay);
  // Over the range of tilt the target runs from 3.4% below the month-old price to 18.2% above it.
  double target = anchor * (1.02 + 0.18 * tilt);
  auto px = [&](double v) { return round_to(v, 2); };
  return {{"symbol", inst.symbol},
          {"consensus", consensus},
          {"ratings",
           {{"strongBuy", n[0]},
            {"buy", n[1]},
            {"hold", n[2]},
            {"sell", n[3]},
            {"strongSell", n[4]},
            {"totalAnalysts", total}}},
          {"priceTarget",
           {{"high", px(target * 1.28)},
            {"low", px(target * 0.72)},
            {"consensus", px(target)},
            {"median", px(target * 1.01)}}},
          {"currency", inst.currency}};
}

json filings(const MarketModel &m, const Instrument &inst, int64_t now, int limit) {
  json out = json::array();
  if (inst.region != "US") return out;  // only US listings file with the SEC
  auto c = company_of(m, inst);
  char cik10[16];
  std::snprintf(cik10, sizeof cik10, "%010lld", static_cast<long long>(c.cik));
  // Goes into the accession hash, so several filings of one form on the same day do not all get
  // the same number.
  int serial = 0;
  // Appends without looking at the limit, so callers check the size themselves before each further
  // filing of a day.
  auto add = [&](const std::string &form, const std::string &description, int64_t filed, int64_t report) {
    int y;
    unsigned mo, d;
    civil_from_days(filed, y, mo, d);
    char accession[32];
    uint64_t h =
        research_hash(m, "accession#" + inst.symbol + "#" + std::to_string(filed) + "#" + std::to_string(serial++));
    // Ten-digit company number, two-digit filing year and six-digit sequence, joined by dashes.
    // The archive path uses the same number without the dashes, which the loop below strips.
    std::snprintf(accession, sizeof accession, "%s-%02d-%06llu", cik10, y % 100,
                  static_cast<unsigned long long>(h % 999999));
    std::string folder;
    for (char ch : std::string(accession))
      if (ch != '-') folder += ch;
    std::string doc = form == "4" ? "xslF345X05/form4.xml" : "filing-" + std::to_string(h % 100000) + ".htm";
    out.push_back(
        {{"form", form},
         {"description", description},
         {"filedDate", date_text(filed)},
         {"reportDate", date_text(report)},
         {"accessionNo", accession},
         {"cik", std::to_string(c.cik)},
         {"fileUrl", "https://www.sec.gov/Archives/edgar/data/" + std::to_string(c.cik) + "/" + folder + "/" + doc}});
  };
  int64_t today = now / kDay;
  // Periodic reports follow the earnings dates; insider and event filings come from the day's hash.
  std::vector<int64_t> reports;
  // Ten report dates, from beyond today back past the 500 days scanned below, whatever the
  // company's phase. Each is filed on the first weekday after the earnings date.
  for (int64_t k = today / 91 + 2; k > today / 91 - 8; --k)
    reports.push_back(weekday_on_or_after(report_day(m, inst, k) + 1));
  // Walks from today into the past, so a small limit returns the newest days and costs few hashes.
  // A company with few filings ends at the 500-day mark.
  for (int64_t day = today; day > today - 500 && static_cast<int>(out.size()) < limit; --day) {
    if (weekday_of(day) == 0 || weekday_of(day) == 6) continue;
    if (std::find(reports.begin(), reports.end(), day) != reports.end()) {
      int y;
      unsigned mo, d;
      civil_from_days(day, y, mo, d);
      bool annual = mo <= 3;  // reports in the first quarter of a year cover the year before
      // The last day of the quarter before the filing: a report filed in May covers up to the day
      // before 1 April, 31 March.
      int64_t quarter_end = days_from_civil(y, ((mo - 1) / 3) * 3 + 1, 1) - 1;
      add("8-K", "Results of Operations and Financial Condition", day, day);
      if (static_cast<int>(out.size()) < limit)
        add(annual ? "10-K" : "10-Q", annual ? "Annual report" : "Quarterly report", day, quarter_end);
      // The proxy statement is dated 40 days after the annual report and is left out until that
      // date has come.
      if (annual && static_cast<int>(out.size()) < limit && day + 40 <= today)
        add("DEF 14A", "Proxy statement", day + 40, day + 40);
      // A report day carries just the periodic filings; the hash-driven ones below are for the
      // other weekdays.
      continue;
    }
    uint64_t h = research_hash(m, "filing#" + inst.symbol + "#" + std::to_string(day));
    double u = static_cast<double>(h % 10000) / 10000;
    // The thresholds are cumulative: 10% of days bring insider forms, 1.5% a current report, 0.5%
    // an ownership report and 0.5% a sale notice. The remaining 87.5% have no filing.
    if (u < 0.10) {
      int count = 1 + static_cast<int>((h >> 16) % 4);
      for (int k = 0; k < count && static_cast<int>(out.size()) < limit; ++k)
        add("4", "Statement of changes in beneficial ownership", day, day - 2);
    } else if (u < 0.115) {
      add("8-K", "Current report", day, day - 1);
    } else if (u < 0.12) {
      add((h >> 20) % 2 ? "SC 13G" : "SC 13G/A", "Beneficial ownership report", day, day - 10);
    } else if (u < 0.125) {
      add("144", "Notice of proposed sale of securities", day, day);
    }
  }
  if (static_cast<int>(out.size()) > limit) out.erase(out.begin() + limit, out.end());
  return out;
}

}  // namespace

// The one source of variation for the figures in this namespace. Callers start the text with a
// purpose such as "company#" or "quarter#", so that two uses of one symbol do not share a value.
uint64_t research_hash(const MarketModel &m, const std::string &text) { return crypto::hash64(m.seed(), text); }

double research_unit(const MarketModel &m, const std::string &text) {
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result can
  // be 0 but not 1, which is why 1 + int(u * 12) stays within 1 to 12.
  return static_cast<double>(research_hash(m, text) >> 11) / 9007199254740992.0;
}

double research_price(const Instrument &inst, double p) {
  // Currency pairs get five decimals below 20 and three from there on: 1.08537 but 151.234. Other
  // instruments get more decimals as they get cheaper, so that a coin worth a fraction of a cent
  // does not round to 0.
  if (inst.type == "FOREX") return round_to(p, p >= 20 ? 3 : 5);
  int decimals = p >= 1 ? 2 : p >= 0.01 ? 4 : 6;
  return round_to(p, decimals);
}

std::pair<std::string, std::string> forex_currencies(const Instrument &inst) {
  // Expects a six-letter pair: "EURUSD" splits into EUR and USD. A symbol shorter than three
  // characters would make substr throw.
  return {inst.symbol.substr(0, 3), inst.symbol.substr(3, 3)};
}

const Instrument &research_instrument(const MarketModel &m, const std::string &raw) {
  auto s = trim(raw);
  // Provider prefixes: "X:" crypto, "C:" currencies, "I:" indices.
  if (s.size() > 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) s = s.substr(2);
  // Overlong text is refused before the lookup, and the error repeats it through shown(), so the
  // message stays short and printable.
  const Instrument *inst = s.empty() || s.size() > 32 ? nullptr : m.find(s);
  if (!inst) throw HttpError(404, s.empty() ? "Symbol is required" : "Unknown symbol: " + shown(raw), "unknown_symbol");
  return *inst;
}

void register_research_routes(Api &api) {
  auto &ctx = api.ctx();

  // The pattern takes slashes too, so a pair written with one reaches the lookup whole. The clock
  // is read once, so the quote and its timestamp describe the same moment.
  api.get(R"(/stocks/quote/(.+))", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    const auto &inst = research_instrument(m, c.param(1));
    auto now = m.now();
    auto q = m.quote(inst, now);
    c.reply({{"symbol", inst.symbol},
             {"name", inst.name},
             {"price", q.price},
             {"change", q.change},
             {"changePercent", q.change_pct},
             {"volume", q.volume},
             {"open", q.open},
             {"high", q.high},
             {"low", q.low},
             {"previousClose", q.prev_close},
             {"week52High", q.week52_high},
             {"week52Low", q.week52_low},
             {"avgVolume", q.avg_volume},
             {"marketOpen", q.market_open},
             {"timestamp", now * 1000},
             {"currency", inst.currency},
             {"exchange", inst.exchange},
             {"source", "model"}});
  });

  for (auto [path, key] :
       {std::pair{"/stocks/technical-summary", "symbol"}, std::pair{"/crypto/technical-summary", "symbol"},
        std::pair{"/forex/technical-summary", "pair"}, std::pair{"/commodities/technical-summary", "symbol"}}) {
    // The key is copied into a string of the handler's own, because the handler runs long after
    // this loop has ended. The path's asset class is not checked: any known instrument is answered
    // on all four.
    api.get(path, Access::Public, [&ctx, key = std::string(key)](Call &c) {
      const auto &m = *ctx.market;
      c.reply(technical_summary(m, research_instrument(m, required(c, key)), m.now()));
    });
  }

  api.get(R"(/stocks/market-structure/(.+))", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    const auto &inst = research_instrument(m, c.param(1));
    auto out = market_structure(m, inst, m.now());
    // The caller's type is echoed back, or null if absent; it has no influence on the analysis.
    out["type"] = c.query("type").empty() ? json(nullptr) : json(c.query("type"));
    c.reply(out);
  });

  // News about the named instruments; 404 only when none of them is known.
  api.get("/news", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    std::vector<const Instrument *> insts;
    std::string unknown;
    for (const auto &s : symbol_list(required(c, "tickers"))) {
      // An unknown ticker is skipped so that the others still get their news; the first one is
      // remembered for the message in case none is known.
      try {
        const auto *inst = &research_instrument(m, s);
        // Compares addresses, so two spellings that resolve to the same instrument produce its
        // news once.
        if (std::find(insts.begin(), insts.end(), inst) == insts.end()) insts.push_back(inst);
      } catch (const HttpError &) {
        if (unknown.empty()) unknown = s;
      }
    }
    if (insts.empty()) throw HttpError(404, "Unknown symbol: " + shown(unknown), "unknown_symbol");
    c.reply({{"news", asset_news(m, insts, m.now(), c.query_count("limit", 10, 50))}});
  });

  api.get("/stocks/market-status", Access::Public, [&ctx](Call &c) {
    auto out = us_market_status(*ctx.market, ctx.market->now());
    // `market` in the exchange's own words ("open", "extended-hours", "closed"); `status` names the phase.
    out["market"] = out["exchanges"]["nyse"];
    c.reply(out);
  });

  api.get(R"(/stocks/fundamentals/(.+))", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    c.reply(fundamentals(m, require_stock(m, c.param(1)), m.now()));
  });
  api.get(R"(/stocks/(.+)/earnings)", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    c.reply(earnings(m, require_stock(m, c.param(1)), m.now()));
  });
  api.get(R"(/stocks/(.+)/ratings)", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    c.reply(ratings(m, require_stock(m, c.param(1)), m.now()));
  });
  api.get(R"(/stocks/(.+)/filings)", Access::Public, [&ctx](Call &c) {
    const auto &m = *ctx.market;
    const auto &inst = require_stock(m, c.param(1));
    // A company listed outside the US passes the stock check and gets an empty list here, not a
    // 404.
    c.reply({{"symbol", inst.symbol}, {"filings", filings(m, inst, m.now(), c.query_count("limit", 20, 100))}});
  });
}

}  // namespace veko::dev
