/*
 * Writes the analyst's reply to a chat turn from the market model, using rules and templates.
 * compose_answer drives it: parse_question strips the context, compare and persona tags,
 * find_instruments picks the instruments, and read_intent decides which tools run. The tool
 * callbacks fill a shared list of Facts, from which the tables, charts, prose and the recorded
 * decision are then built, so the price or overview tools have to run first. Stream sends tool
 * steps, text chunks and closing events in order, to a callback or into the Answer. Text comes in
 * English or Spanish, chosen per request through Lang.
 */
#include "analyst.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "crypto.hpp"
#include "indicators.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

// Works byte by byte, so the length and the offsets stay those of the input; find_instruments
// relies on that to compare positions in both texts.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool contains_any(const std::string &haystack, std::initializer_list<const char *> needles) {
  for (auto n : needles)
    if (haystack.find(n) != std::string::npos) return true;
  return false;
}

std::string fmt(const char *f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// Smaller prices get more decimals so that cheap assets keep visible digits: 182.5 gives "182.50",
// 0.5 gives "0.5000" and 0.005 gives "0.005000".
std::string price_text(double p) {
  if (p >= 1000) return fmt("%.2f", p);
  if (p >= 1) return fmt("%.2f", p);
  if (p >= 0.01) return fmt("%.4f", p);
  return fmt("%.6f", p);
}

// Zero counts as a gain and prints as "+0.00%"; a minus sign comes from the number itself.
std::string pct_text(double p) { return (p >= 0 ? "+" : "") + fmt("%.2f", p) + "%"; }

// Each step divides by its own unit: 2500000 gives "2.50M" and 1500 gives "1.5K". Below a thousand
// the value is rounded to a whole number.
std::string compact(double v) {
  if (v >= 1e12) return fmt("%.2fT", v / 1e12);
  if (v >= 1e9) return fmt("%.2fB", v / 1e9);
  if (v >= 1e6) return fmt("%.2fM", v / 1e6);
  if (v >= 1e3) return fmt("%.1fK", v / 1e3);
  return fmt("%.0f", v);
}

double round2(double v) { return std::round(v * 100) / 100; }
double round4(double v) { return std::round(v * 10000) / 10000; }

std::vector<double> closes_of(const std::vector<Bar> &bars) {
  std::vector<double> c;
  for (const auto &b : bars) c.push_back(b.close);
  return c;
}

// Series of different length are lined up at their ends, so the latest values pair with each other
// and older extras are ignored. Fewer than three pairs, or a series that does not vary, gives 0
// instead of a division by zero.
double pearson(const std::vector<double> &a, const std::vector<double> &b) {
  size_t n = std::min(a.size(), b.size());
  if (n < 3) return 0;
  double ma = 0, mb = 0;
  for (size_t i = 0; i < n; ++i) ma += a[a.size() - n + i], mb += b[b.size() - n + i];
  ma /= n, mb /= n;
  double sab = 0, saa = 0, sbb = 0;
  for (size_t i = 0; i < n; ++i) {
    double x = a[a.size() - n + i] - ma, y = b[b.size() - n + i] - mb;
    sab += x * y, saa += x * x, sbb += y * y;
  }
  return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// Pairs values with bars by index, so both must have the same length. Points that are not finite,
// such as those before an average has enough bars, are left out, not sent as null.
json series(const std::vector<Bar> &bars, const std::vector<double> &values, size_t from) {
  json out = json::array();
  for (size_t i = from; i < bars.size(); ++i)
    if (std::isfinite(values[i])) out.push_back({{"time", bars[i].time}, {"value", round4(values[i])}});
  return out;
}

// ---- per-instrument facts the tools report ----

struct Facts {
  // Not owned: it points at an instrument of the market model, which has to outlive these facts.
  const Instrument *inst;
  Quote q;
  std::vector<Bar> bars;  // 180 daily bars
  // Computed from the closes, in the price's own units where they are prices. Volatility, drawdown
  // and the returns differ in scale: the first two are fractions (0.25 is 25%), the returns are
  // already percentages.
  double sma20, sma50, rsi, macd, signal, bb_up, bb_low, vol_ann, ret1m, ret3m, drawdown;
  // fundamentals (stocks only)
  bool has_fundamentals = false;
  double market_cap = 0, pe = 0, eps = 0, revenue_growth = 0, margin = 0, dividend = 0;
};

// Gathers what the tools and texts say about one instrument: the quote and bars come from the
// market model, the indicators from the closes, and the fundamentals from a hash. The same model
// state, time and seed give the same facts.
Facts facts_for(const MarketModel &m, const Instrument &inst, int64_t now, uint64_t seed) {
  // The values follow the order of the members, so a field inserted in the middle of Facts shifts
  // the ones after it.
  Facts f{&inst, m.quote(inst, now), m.daily_bars(inst, 180, now), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  auto c = closes_of(f.bars);
  // 180 bars cover every period below; NaN would only stand for a value the bars cannot give.
  f.sma20 = indicators::sma_last(c, 20).value_or(NAN);
  f.sma50 = indicators::sma_last(c, 50).value_or(NAN);
  f.rsi = indicators::rsi(c).value_or(NAN);
  auto macd = indicators::macd(c).value_or(indicators::Macd{NAN, NAN, NAN});
  f.macd = macd.line;
  f.signal = macd.signal;
  auto bands = indicators::bollinger(c).value_or(indicators::Bands{NAN, NAN, NAN});
  f.bb_up = bands.upper;
  f.bb_low = bands.lower;
  // Crypto trades every day of the year, stocks on about 252 days, hence the two annualising
  // factors.
  f.vol_ann = indicators::annualised_volatility(c, inst.type == "CRYPTO" ? 365.0 : 252.0).value_or(0);
  // A month is counted as 21 bars and three months as 63. With 180 closes, the last one (index
  // 179) is compared with index 158 and with index 116. A close of 110 against 100 gives 10.
  f.ret1m = c.size() > 21 ? (c.back() / c[c.size() - 22] - 1) * 100 : 0;
  f.ret3m = c.size() > 63 ? (c.back() / c[c.size() - 64] - 1) * 100 : 0;
  // Looks at the last 126 closes, about six months of trading days, and stores the result with its
  // sign flipped.
  f.drawdown = -indicators::max_drawdown(std::vector<double>(c.end() - std::min<size_t>(c.size(), 126), c.end()));
  if (inst.type == "STOCK" && !inst.etf && !inst.index) {
    // Each figure takes a different slice of one hash, so they vary separately yet repeat for the
    // same seed and symbol. Shifted bits modulo 380 give a P/E from 11.0 to 48.9; growth runs from
    // -4.0 to 25.9, margin from 4.0 to 33.9 and dividend from 0.0 to 3.4.
    uint64_t h = crypto::hash64(seed, "fundamentals:" + inst.symbol);
    f.has_fundamentals = true;
    // A base volume of 10 million gives (10 * 45 + 50) million = 500 million shares, times a
    // factor from 1 to 40.
    double shares = (inst.base_volume / 1e6 * 45 + 50) * 1e6 * (1 + (h % 40));
    f.market_cap = shares * f.q.price;
    f.pe = 11 + static_cast<double>((h >> 8) % 380) / 10.0;
    // Derived from the price and the P/E so that the three figures agree: a price of 200 at a P/E
    // of 25 gives 8 per share.
    f.eps = f.q.price / f.pe;
    f.revenue_growth = -4 + static_cast<double>((h >> 20) % 300) / 10.0;
    f.margin = 4 + static_cast<double>((h >> 32) % 300) / 10.0;
    f.dividend = static_cast<double>((h >> 44) % 35) / 10.0;
  }
  return f;
}

// ---- the question ----

struct Intent {
  // Several flags can be set at once, and each can add tools or paragraphs of its own. The agent
  // is a single label, chosen from them by precedence.
  bool price = false, technical = false, fundamentals = false, news = false, compare = false, correlation = false,
       overview = false, macro = false, insider = false, sec = false, portfolio = false;
  std::string agent;
};

// Flags come from plain substring tests in both languages, are then widened by the forced agent,
// and are finally corrected for the number of instruments found. The order matters, because the
// last corrections override a forced comparison too.
Intent read_intent(const std::string &question, const std::string &force_agent, size_t symbol_count,
                   bool compare_prefix) {
  Intent in;
  // Padding with spaces lets needles such as " pe " or " vs " match at either end of the question
  // while still refusing them inside a longer word.
  auto q = " " + lower(question) + " ";
  // Stems such as "tecnic" cover several endings, and the accented and unaccented spellings are
  // listed separately because lower does not fold accents.
  in.technical =
      contains_any(q, {"technical",      "técnic",      "tecnic",    "rsi",      "macd",    "support", "soporte",
                       "resistance",     "resistencia", "chart",     "gráfico",  "grafico", "trend",   "tendencia",
                       "moving average", "media móvil", "bollinger", "momentum", "entry",   "entrada", "stop"});
  in.fundamentals =
      contains_any(q, {"fundamental", "valuation", "valoraci", "p/e", " pe ", "earnings", "ganancias", "resultados",
                       "revenue", "ingresos", "margin", "margen", "dividend", "cash flow", " eps", "beneficio"});
  in.news = contains_any(q, {"news", "noticia", "headline", "titular", "happened", "pasó", "why is", "why did",
                             "por qué", "today", "hoy", "catalyst", "catalizador"});
  in.compare =
      compare_prefix || contains_any(q, {"compare", "comparison", "compara", "versus", " vs ", " vs.", " or "});
  in.correlation = contains_any(q, {"correlat", "correlación", "correlacion", "diversif"});
  in.price = contains_any(q, {"price", "precio", "quote", "cotiza", "trading at", "how much", "cuánto", "cuanto"});
  in.macro =
      contains_any(q, {" fed ", "fomc", "inflation", "inflación", "inflacion", "interest rate", "tipos de interés",
                       "macro", " cpi", " gdp", " pib", "jobs report", "empleo", "recession", "recesión"});
  in.insider = contains_any(q, {"insider"});
  in.sec = contains_any(q, {"10-k", "10-q", "8-k", "filing", " sec "});
  in.portfolio = contains_any(q, {"portfolio", "cartera", "allocation", "asignación", "position size", "rebalanc"});
  in.overview = contains_any(q, {"market", "mercado", "overview", "resumen", "how are stocks", "indices", "índices"});

  // A forced agent adds its flag to what the words already asked for; nothing detected above is
  // cleared by it.
  const std::string &a = force_agent;
  if (a == "comparison") in.compare = true;
  else if (a == "earnings_analyst") in.fundamentals = in.news = true;
  else if (a == "fundamentals_investor") in.fundamentals = true;
  else if (a == "insider") in.insider = true;
  else if (a == "macro_fomc") in.macro = true;
  else if (a == "market_overview") in.overview = true;
  else if (a == "news" || a == "politics") in.news = true;
  else if (a == "portfolio") in.portfolio = true;
  else if (a == "sec") in.sec = true;
  else if (a == "technical_analysis") in.technical = true;

  // Comparing needs two instruments. A forced "comparison" with one symbol therefore keeps the
  // agent name but takes the single-instrument route.
  if (symbol_count < 2) in.compare = in.correlation = false;
  // The first match names the agent. A question on one stock's earnings news sets both
  // fundamentals and news, and becomes "fundamentals_investor"; "How is AAPL doing?" sets neither
  // and becomes "research".
  if (!a.empty()) in.agent = a;
  else if (in.compare || in.correlation) in.agent = "comparison";
  else if (symbol_count == 0 && in.macro) in.agent = "macro_fomc";
  else if (symbol_count == 0) in.agent = "market_overview";
  else if (in.technical) in.agent = "technical_analysis";
  else if (in.fundamentals) in.agent = "fundamentals_investor";
  else if (in.news) in.agent = "news";
  else in.agent = "research";
  // With no instrument named and neither macro nor portfolio asked for, the market overview is the
  // default answer.
  if (symbol_count == 0 && !in.macro && !in.portfolio) in.overview = true;
  return in;
}

// Capitalised words that find_instruments does not look up as tickers. A leading dollar sign skips
// the list, so "$ALL" is still looked up while "ALL" is not.
const std::set<std::string> &stop_tokens() {
  static const std::set<std::string> s = {
      "I",    "A",   "AI",     "US",  "USA", "UK",   "EU",   "CEO", "CFO", "ETF", "ETFS", "EPS", "PE",  "GDP",
      "CPI",  "FED", "FOMC",   "IPO", "SEC", "RSI",  "MACD", "SMA", "EMA", "ATH", "YTD",  "USD", "EUR", "GBP",
      "JPY",  "OK",  "VS",     "ES",  "EN",  "DE",   "LA",   "EL",  "Y",   "O",   "UN",   "THE", "AND", "OR",
      "FOR",  "IS",  "IT",     "ON",  "AT",  "TO",   "IN",   "OF",  "BE",  "ALL", "NOW",  "NEW", "BUY", "SELL",
      "HOLD", "DD",  "Q1",     "Q2",  "Q3",  "Q4",   "FY",   "TTM", "API", "PM",  "AM",   "ROI", "ROE", "CAGR",
      "DCF",  "EV",  "EBITDA", "P",   "GAS", "WHAT", "HOW",  "WHY", "MY",  "ME",  "WE",   "DO",  "AN",  "IF",
      "SO",   "NO",  "QUE",    "LOS", "LAS", "DEL",  "CON",  "POR", "MAS", "HOY"};
  return s;
}

// The counterpart for words containing a lower-case letter: "meta" or "Open" is taken as ordinary
// language. "META" in capitals is checked against the other list and passes. The keyword search
// uses neither list.
const std::set<std::string> &stop_lower() {
  static const std::set<std::string> s = {"cost", "coin", "gas",  "dia",  "para", "what", "with", "the",
                                          "this", "that", "from", "ford", "link", "dot",  "open", "meta"};
  return s;
}

// The first name found wins, in the order analyst, trader, pm. Other personas give an empty
// string, which compose_answer treats as no persona.
std::string persona_from_line(const std::string &line) {
  auto l = lower(line);
  if (l.find("analyst") != std::string::npos) return "analyst";
  if (l.find("trader") != std::string::npos) return "trader";
  if (l.find("pm") != std::string::npos) return "pm";
  return {};
}

// ---- text ----

struct Lang {
  // Picks one of two texts given side by side, English first. Both are evaluated at the call, so
  // they have to be cheap and valid whatever the language.
  bool es;
  const char *operator()(const char *en, const char *es_text) const { return es ? es_text : en; }
};

// Sends the parts of an answer in the order they are produced, and at the same time records the
// text and the completed tool steps in the Answer. It keeps references to both the Answer and the
// callback, so it must not outlive the compose_answer call that made it.
class Stream {
 public:
  Stream(Answer &a, const EmitFn &emit, std::string call_prefix)
      : a_(a), emit_(emit), prefix_(std::move(call_prefix)) {}
  // Announces the tool, then does its work: the "running" step leaves before the output exists.
  template <class Work>
  std::string tool(const std::string &name, const std::string &display, const json &args, Work &&work) {
    // Ids count up within one answer: the prefix "c7" gives "c7_1", then "c7_2". The running and
    // completed steps carry the same id, and record_turn_activity uses it to find when the call
    // finished.
    std::string id = prefix_ + "_" + std::to_string(++n_);
    json running = {
        {"tool", name}, {"displayName", display}, {"status", "running"}, {"args", args}, {"toolCallId", id}};
    push({{{"toolStep", running}}, 6});
    json done = running;
    done["status"] = "completed";
    // The work runs here, synchronously. Callers rely on that: their callbacks fill facts, news or
    // the correlation matrix, which the code after the call reads at once.
    done["output_preview"] = tool_preview(work());
    push({{{"toolStep", done}}, 1});
    // Only the completed form is kept in the Answer; the running one exists in the stream alone.
    a_.tool_steps.push_back(done);
    return id;
  }
  void text(const std::string &markdown) {
    a_.text += markdown;
    // Small chunks at word boundaries, like a model streaming tokens.
    size_t i = 0;
    // A chunk takes 18 bytes, then grows to the next space or newline, or to 40 bytes. "The market
    // is open today." goes out as "The market is open" and " today."; the space opens the next
    // chunk, so joining the chunks restores the text exactly.
    while (i < markdown.size()) {
      size_t end = std::min(markdown.size(), i + 18);
      while (end < markdown.size() && markdown[end] != ' ' && markdown[end] != '\n' && end - i < 40) ++end;
      // never split inside a UTF-8 sequence
      while (end < markdown.size() && (static_cast<unsigned char>(markdown[end]) & 0xC0) == 0x80) ++end;
      push({{{"content", markdown.substr(i, end - i)}}, 1});
      i = end;
    }
  }
  void event(const json &e) { push({e, 0}); }

 private:
  // With a callback each step leaves at once and Answer.steps stays empty; without one the steps
  // collect there for the caller to send later.
  void push(StreamStep step) {
    if (emit_) emit_(step);
    else a_.steps.push_back(std::move(step));
  }
  Answer &a_;
  const EmitFn &emit_;
  std::string prefix_;
  int n_ = 0;
};

json price_output(const Facts &f) {
  return {{"symbol", f.inst->symbol},
          {"name", f.inst->name},
          {"price", f.q.price},
          {"change", f.q.change},
          {"changePercent", f.q.change_pct},
          {"open", f.q.open},
          {"high", f.q.high},
          {"low", f.q.low},
          {"volume", f.q.volume},
          {"currency", f.inst->currency},
          {"marketOpen", f.q.market_open}};
}

// The histogram is computed before rounding, so it can differ in the last digit from the
// difference of the two rounded values beside it.
json technical_output(const Facts &f) {
  return {{"symbol", f.inst->symbol},
          {"rsi14", round2(f.rsi)},
          {"sma20", round4(f.sma20)},
          {"sma50", round4(f.sma50)},
          {"macd", round4(f.macd)},
          {"signal", round4(f.signal)},
          {"histogram", round4(f.macd - f.signal)},
          {"bbUpper", round4(f.bb_up)},
          {"bbLower", round4(f.bb_low)},
          {"trend", f.q.price > f.sma50 ? "up" : "down"}};
}

json fundamentals_output(const Facts &f) {
  return {{"symbol", f.inst->symbol},
          {"marketCap", std::round(f.market_cap)},
          {"peRatio", round2(f.pe)},
          {"eps", round2(f.eps)},
          {"revenueGrowthPct", round2(f.revenue_growth)},
          {"netMarginPct", round2(f.margin)},
          {"dividendYieldPct", round2(f.dividend)},
          {"sector", f.inst->sector}};
}

// Makes three headlines from templates, not from a feed. The first follows the sign of the day's
// change and is the one single_answer quotes, so it has to stay first. Dates come from the last
// bar, which must exist.
json news_items(const Facts &f, const Lang &L, uint64_t seed) {
  const auto &s = f.inst->short_name;
  bool up = f.q.change_pct >= 0;
  std::vector<std::string> titles = {
      s + L(up ? " gains as investors weigh momentum" : " slips as investors take profits",
            up ? " sube mientras los inversores valoran el impulso" : " cae por la toma de beneficios"),
      L("Analysts revisit targets for ", "Los analistas revisan los objetivos de ") + s,
      s + L(": what to watch into the next session", ": qué vigilar en la próxima sesión")};
  json items = json::array();
  uint64_t h = crypto::hash64(seed, "news:" + f.inst->symbol);
  std::string slug = lower(f.inst->symbol);
  // Keeps letters and digits only, so "BTC-USD" gives the path part "btcusd".
  slug.erase(
      std::remove_if(slug.begin(), slug.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
      slug.end());
  // Each headline takes its number from the hash shifted by another 8 bits. The hours run 12, 13
  // and 14 on the date of the last bar.
  for (size_t i = 0; i < titles.size(); ++i)
    items.push_back({{"title", titles[i]},
                     {"url", "https://news.veko.example/" + slug + "/" + f.bars.back().date + "-" +
                                 std::to_string((h >> (i * 8)) % 1000)},
                     {"source", i == 1 ? "Veko Wire" : "Market Desk"},
                     {"publishedAt", f.bars.back().date + "T1" + std::to_string(2 + i) + ":00:00Z"}});
  return items;
}

// Draws the last 120 bars but computes the indicators over all of them, so the lines are already
// settled where the chart begins. The technical form puts its lines under "indicators", the plain
// one under "indicatorSeries".
json price_chart(const Facts &f, bool technical) {
  auto c = closes_of(f.bars);
  // Needs at least 120 bars, as the unsigned subtraction would wrap around below that. With 180
  // bars the chart starts at index 60, past the 50 closes that the longer average needs.
  const size_t from = f.bars.size() - 120;
  json bars = json::array();
  for (size_t i = from; i < f.bars.size(); ++i) {
    const auto &b = f.bars[i];
    bars.push_back({{"time", b.time},
                    {"open", b.open},
                    {"high", b.high},
                    {"low", b.low},
                    {"close", b.close},
                    {"volume", b.volume}});
  }
  json chart = {{"type", "price"}, {"symbol", f.inst->symbol}, {"title", f.inst->short_name}, {"bars", bars}};
  auto s20 = indicators::sma(c, 20), s50 = indicators::sma(c, 50);
  if (!technical) {
    chart["indicatorSeries"] = {{{"name", "SMA 20"}, {"data", series(f.bars, s20, from)}, {"color", "#F59E0B"}},
                                {{"name", "SMA 50"}, {"data", series(f.bars, s50, from)}, {"color", "#8B5CF6"}}};
    return chart;
  }
  auto bands = indicators::bollinger_series(c, 20, 2);
  auto macd = indicators::macd_series(c, 12, 26, 9);
  chart["indicators"] = {
      {{"type", "sma"}, {"name", "SMA 50"}, {"label", "SMA 50"}, {"data", series(f.bars, s50, from)}},
      {{"type", "bbands"},
       {"name", "BBands"},
       {"label", "BBands (20, 2)"},
       {"data", series(f.bars, bands.middle, from)},
       {"upperBand", series(f.bars, bands.upper, from)},
       {"lowerBand", series(f.bars, bands.lower, from)}},
      {{"type", "macd"},
       {"name", "MACD"},
       {"label", "MACD (12, 26, 9)"},
       {"data", series(f.bars, macd.line, from)},
       {"signal", series(f.bars, macd.signal, from)},
       {"histogram", series(f.bars, macd.histogram, from)}}};
  return chart;
}

const char *kColors[] = {"#8B5CF6", "#06B6D4", "#F97316", "#22C55E", "#EF4444", "#EAB308"};

// Sends raw closes in one flat list for all symbols, with the change over the window in the
// metadata. Colours follow the position and would repeat from the seventh instrument on;
// compose_answer stops at six.
json comparison_chart(const std::vector<Facts> &fs) {
  json symbols = json::array(), meta = json::array(), data = json::array();
  for (size_t k = 0; k < fs.size(); ++k) {
    const auto &f = fs[k];
    symbols.push_back(f.inst->symbol);
    // At least 90 bars are needed here. The change is measured from the first of them: 120 against
    // a first close of 100 gives 20.
    size_t from = f.bars.size() - 90;
    double first = f.bars[from].close;
    meta.push_back({{"symbol", f.inst->symbol},
                    {"color", kColors[k % 6]},
                    {"changePct", round2((f.bars.back().close / first - 1) * 100)}});
    for (size_t i = from; i < f.bars.size(); ++i)
      data.push_back({{"symbol", f.inst->symbol}, {"time", f.bars[i].time}, {"close", f.bars[i].close}});
  }
  return {{"type", "comparison"},
          {"title", "Performance (90 bars)"},
          {"symbols", symbols},
          {"seriesMetadata", meta},
          {"data", data}};
}

// One row per instrument for the comparison table. The P/E column is declared for the whole table,
// but rows without fundamentals, such as crypto, lack the key, so the reader has to allow for a
// gap.
json asset_comparison(const std::vector<Facts> &fs) {
  json rows = json::array(), symbols = json::array();
  for (const auto &f : fs) {
    symbols.push_back(f.inst->symbol);
    json metrics = {{"price", f.q.price},
                    {"changePercent", f.q.change_pct},
                    {"return1m", round2(f.ret1m)},
                    {"return3m", round2(f.ret3m)},
                    {"volatility", round2(f.vol_ann * 100)},
                    {"maxDrawdown", round2(f.drawdown * 100)},
                    {"avgVolume", f.q.avg_volume}};
    if (f.has_fundamentals) metrics["peRatio"] = round2(f.pe);
    rows.push_back({{"symbol", f.inst->symbol}, {"metrics", metrics}});
  }
  return {{"type", "asset_comparison"},
          {"symbols", symbols},
          {"columns",
           {"price", "changePercent", "return1m", "return3m", "volatility", "maxDrawdown", "avgVolume", "peRatio"}},
          {"columnLabels",
           {{"price", "Price"},
            {"changePercent", "Day %"},
            {"return1m", "1M Return"},
            {"return3m", "3M Return"},
            {"volatility", "Volatility"},
            {"maxDrawdown", "Max Drawdown"},
            {"avgVolume", "Avg Volume"},
            {"peRatio", "P/E"}}},
          {"rows", rows}};
}

// Correlates daily log returns, not prices, since two rising prices would look related whatever
// their daily moves. The matrix keeps the order of the facts, and comparison_answer indexes it the
// same way.
json correlation_chart(const std::vector<Facts> &fs, int period_days) {
  std::vector<std::vector<double>> r;
  for (const auto &f : fs) {
    auto c = closes_of(f.bars);
    // A period of 90 days takes 91 closes, because each return needs the close before it. A
    // shorter history is used whole.
    r.push_back(
        indicators::log_returns(std::vector<double>(c.end() - std::min<size_t>(c.size(), period_days + 1), c.end())));
  }
  json symbols = json::array(), matrix = json::array();
  struct Pair {
    std::string a, b;
    double v;
  };
  std::vector<Pair> pairs;
  for (size_t i = 0; i < fs.size(); ++i) {
    symbols.push_back(fs[i].inst->symbol);
    json row = json::array();
    for (size_t j = 0; j < fs.size(); ++j) {
      // The diagonal is set to 1 outright, so a series without movement does not show 0 against
      // itself. Other values are rounded first, and the ranking below works on the rounded ones.
      double v = i == j ? 1.0 : round2(pearson(r[i], r[j]));
      row.push_back(v);
      // Only the upper triangle is listed, which gives each pair once: three instruments make
      // three pairs, four make six.
      if (j > i) pairs.push_back({fs[i].inst->symbol, fs[j].inst->symbol, v});
    }
    matrix.push_back(row);
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) { return x.v > y.v; });
  json pos = json::array(), neg = json::array();
  for (size_t i = 0; i < std::min<size_t>(3, pairs.size()); ++i)
    pos.push_back({{"a", pairs[i].a}, {"b", pairs[i].b}, {"correlation", pairs[i].v}, {"periodDays", period_days}});
  // Reads the sorted list from its end, lowest correlation first. With fewer than six pairs some
  // appear in both lists; two instruments give one pair, which is then in each. "Most negative"
  // therefore means lowest, not necessarily below zero.
  for (size_t i = 0; i < std::min<size_t>(3, pairs.size()); ++i) {
    const auto &p = pairs[pairs.size() - 1 - i];
    neg.push_back({{"a", p.a}, {"b", p.b}, {"correlation", p.v}, {"periodDays", period_days}});
  }
  return {{"type", "correlation_matrix"},
          {"symbols", symbols},
          {"matrix", matrix},
          {"notable", {{"mostPositive", pos}, {"mostNegative", neg}}},
          {"periodDays", period_days}};
}

// Produces one Markdown line: the cells "Price" and "10.00" give "| Price | 10.00 |". Cells are
// not escaped, so a bar inside one would split it.
std::string table_row(std::initializer_list<std::string> cells) {
  std::string s = "|";
  for (const auto &c : cells) s += " " + c + " |";
  return s + "\n";
}

// Builds the Markdown answer on one instrument. Question flags, persona and deep research add rows
// and bullets, while price, trend, momentum, levels and conclusion are in every version. The news
// argument may be null or empty, in which case the headline is skipped.
std::string single_answer(const Facts &f, const Intent &in, const std::string &persona, const Lang &L, const json &news,
                          bool deep) {
  const auto &i = *f.inst;
  bool up = f.q.change_pct >= 0;
  std::string s;
  s += "## " + i.name + " (" + i.symbol + ")\n\n";
  s += i.short_name + L(" trades at **", " cotiza a **") + price_text(f.q.price) + " " + i.currency + "**, " +
       L(up ? "up" : "down", up ? "sube" : "baja") + " **" + pct_text(f.q.change_pct) + "** " +
       L("on the day", "en el día") + " (" + (f.q.change >= 0 ? "+" : "") + price_text(f.q.change) + "). " +
       (f.q.market_open ? L("The market is open.", "El mercado está abierto.")
                        : L("The market is closed; figures are from the last session.",
                            "El mercado está cerrado; las cifras son de la última sesión.")) +
       "\n\n";
  s += table_row({L("Metric", "Métrica"), L("Value", "Valor")}) + "|---|---|\n";
  s += table_row({L("Price", "Precio"), price_text(f.q.price) + " " + i.currency});
  s += table_row({L("Day range", "Rango del día"), price_text(f.q.low) + " – " + price_text(f.q.high)});
  s += table_row(
      {L("52-week range", "Rango 52 semanas"), price_text(f.q.week52_low) + " – " + price_text(f.q.week52_high)});
  if (f.q.volume > 0)
    s += table_row(
        {L("Volume", "Volumen"), compact(f.q.volume) + " (" + L("avg ", "media ") + compact(f.q.avg_volume) + ")"});
  s += table_row({L("1M / 3M return", "Rentabilidad 1M / 3M"), pct_text(f.ret1m) + " / " + pct_text(f.ret3m)});
  if (in.technical || deep) {
    s += table_row({"RSI (14)", fmt("%.1f", f.rsi)});
    s += table_row({"SMA 20 / 50", price_text(f.sma20) + " / " + price_text(f.sma50)});
  }
  if (f.has_fundamentals && (in.fundamentals || deep || persona == "analyst")) {
    s += table_row({L("Market cap", "Capitalización"), compact(f.market_cap)});
    s += table_row({"P/E", fmt("%.1f", f.pe)});
    s += table_row({L("Revenue growth", "Crecimiento de ingresos"), pct_text(f.revenue_growth)});
  }
  s += "\n### " + std::string(L("Key points", "Puntos clave")) + "\n\n";
  // The same test against the 50-day average words both the first key point and the conclusion, so
  // the two cannot contradict each other.
  bool above50 = f.q.price > f.sma50;
  s += std::string("- ") + L("Price is ", "El precio está ") +
       L(above50 ? "above" : "below", above50 ? "por encima de" : "por debajo de") +
       L(" its 50-day average (", " su media de 50 días (") + price_text(f.sma50) + "), " +
       L(above50 ? "a constructive trend." : "so the trend is still weak.",
         above50 ? "una tendencia constructiva." : "así que la tendencia sigue débil.") +
       "\n";
  // The bounds are strict: readings of exactly 30 and 70 count as neutral, as they do in
  // single_decision.
  std::string rsi_read = f.rsi > 70   ? L("overbought", "sobrecompra")
                         : f.rsi < 30 ? L("oversold", "sobreventa")
                                      : L("neutral", "neutral");
  s += std::string("- ") + L("Momentum: RSI ", "Impulso: RSI ") + fmt("%.1f", f.rsi) + " (" + rsi_read + "); MACD " +
       L(f.macd > f.signal ? "above" : "below", f.macd > f.signal ? "por encima de" : "por debajo de") +
       L(" its signal line.", " su línea de señal.") + "\n";
  s += std::string("- ") + L("Annualised volatility ", "Volatilidad anualizada ") + fmt("%.1f", f.vol_ann * 100) +
       "%, " + L("max drawdown over six months ", "caída máxima en seis meses ") + pct_text(f.drawdown * 100) + ".\n";
  if (f.has_fundamentals && (in.fundamentals || deep))
    s += std::string("- ") + L("Valuation: ", "Valoración: ") + fmt("%.1f", f.pe) +
         L("x earnings with ", "x beneficios con ") + fmt("%.1f", f.margin) +
         L("% net margin and ", "% de margen neto y ") + fmt("%.1f", f.dividend) +
         L("% dividend yield.", "% de rentabilidad por dividendo.") + "\n";
  if (!news.empty())
    s += std::string("- ") + L("In the news: ", "En las noticias: ") + "*" + news[0]["title"].get<std::string>() +
         "*.\n";
  // The trader's plan reuses the averages and bands above: entry at the 20-day average, stop at
  // the lower band and target at the upper one.
  if (persona == "trader") {
    s += std::string("- ") + L("Trade plan: entry near ", "Plan: entrada cerca de ") + price_text(f.sma20) +
         L(", stop below ", ", stop bajo ") + price_text(f.bb_low) + L(", first target ", ", primer objetivo ") +
         price_text(f.bb_up) + ".\n";
  } else if (persona == "pm") {
    // Inverse volatility, held between 1 and 10 percent. A volatility of 0.25 gives 1 / 0.25 * 2 =
    // 8; 0.10 would give 20 and is held at 10. The floor of 0.05 keeps a zero volatility from
    // dividing by zero.
    double size = std::clamp(1.0 / std::max(f.vol_ann, 0.05) * 2.0, 1.0, 10.0);
    s += std::string("- ") +
         L("Sizing: at this volatility a risk-parity weight is about ",
           "Tamaño: con esta volatilidad, un peso de paridad de riesgo ronda el ") +
         fmt("%.1f", size) + L("% of the portfolio.", "% de la cartera.") + "\n";
  }
  // The mean of high, low and latest price: 110, 100 and 105 give 105.
  double pivot = (f.q.high + f.q.low + f.q.price) / 3;
  s += "\n### " + std::string(L("Levels to watch", "Niveles a vigilar")) + "\n\n```text\n";
  // Taking the higher of the upper band and the day's high keeps the level from falling inside
  // today's range; support does the same with the lower values. The labels are padded to one width
  // because the block is shown as fixed-width text.
  s += std::string(L("Resistance ", "Resistencia")) + "  " + price_text(std::max(f.bb_up, f.q.high)) + "\n";
  s += std::string("Pivot      ") + "  " + price_text(pivot) + "\n";
  s += std::string(L("Support    ", "Soporte    ")) + "  " + price_text(std::min(f.bb_low, f.q.low)) + "\n```\n\n";
  s += "### " + std::string(L("Bottom line", "Conclusión")) + "\n\n";
  s += i.short_name +
       (above50 ? L(" keeps an upward bias while it holds ", " mantiene un sesgo alcista mientras respete ")
                : L(" needs to reclaim ", " necesita recuperar ")) +
       price_text(f.sma50) +
       L("; volatility argues for sizing positions with care.",
         "; la volatilidad aconseja dimensionar las posiciones con cuidado.") +
       "\n";
  return s;
}

// Needs at least one entry, since the leaders found below are dereferenced without a test. A null
// corr means that no matrix was computed, and its section is left out.
std::string comparison_answer(const std::vector<Facts> &fs, const Lang &L, const json &corr) {
  std::string s = "## " + std::string(L("Comparison: ", "Comparativa: "));
  for (size_t i = 0; i < fs.size(); ++i) s += (i ? " vs " : "") + fs[i].inst->symbol;
  s += "\n\n";
  s += table_row({L("Symbol", "Símbolo"), L("Price", "Precio"), L("Day", "Día"), "1M", "3M",
                  L("Volatility", "Volatilidad")}) +
       "|---|---|---|---|---|---|\n";
  for (const auto &f : fs)
    s += table_row({f.inst->symbol, price_text(f.q.price), pct_text(f.q.change_pct), pct_text(f.ret1m),
                    pct_text(f.ret3m), fmt("%.1f", f.vol_ann * 100) + "%"});
  // On a tie the earlier instrument is taken, in the order of the question. Leader and calmest can
  // be the same one, in which case the conclusion names it twice.
  auto best = std::max_element(fs.begin(), fs.end(), [](auto &a, auto &b) { return a.ret3m < b.ret3m; });
  auto worst = std::min_element(fs.begin(), fs.end(), [](auto &a, auto &b) { return a.ret3m < b.ret3m; });
  auto calm = std::min_element(fs.begin(), fs.end(), [](auto &a, auto &b) { return a.vol_ann < b.vol_ann; });
  s += "\n### " + std::string(L("Key points", "Puntos clave")) + "\n\n";
  s += std::string("- ") + L("Leader over three months: **", "Líder a tres meses: **") + best->inst->symbol + "** (" +
       pct_text(best->ret3m) + ").\n";
  s += std::string("- ") + L("Laggard: **", "Rezagado: **") + worst->inst->symbol + "** (" + pct_text(worst->ret3m) +
       ").\n";
  s += std::string("- ") + L("Lowest volatility: **", "Menor volatilidad: **") + calm->inst->symbol + "** (" +
       fmt("%.1f", calm->vol_ann * 100) + "%).\n";
  if (!corr.is_null()) {
    s += "\n### " + std::string(L("Correlation", "Correlación")) + "\n\n```text\n";
    for (size_t i = 0; i < fs.size(); ++i) {
      char line[256];
      std::snprintf(line, sizeof line, "%-10s", fs[i].inst->symbol.c_str());
      s += line;
      // Rows and columns follow the order of fs, so corr has to come from the same list. Sign and
      // fixed width keep the columns aligned: 0.83 prints as "+0.83" after one space.
      for (size_t j = 0; j < fs.size(); ++j) s += fmt("%+6.2f", corr["matrix"][i][j].get<double>());
      s += "\n";
    }
    s += "```\n";
  }
  s += "\n### " + std::string(L("Bottom line", "Conclusión")) + "\n\n" +
       L("Momentum favours ", "El impulso favorece a ") + best->inst->symbol + L(", while ", ", mientras que ") +
       calm->inst->symbol + L(" offers the steadier ride.", " ofrece un recorrido más estable.") + "\n";
  return s;
}

// The stance the analyst records on one instrument: trend, momentum and RSI vote; too much volatility vetoes it.
json single_decision(const Facts &f, const Lang &L) {
  constexpr double kMaxVolatility = 0.8;  // annualised; above it the analyst takes no position
  bool above50 = f.q.price > f.sma50, macd_up = f.macd > f.signal;
  // The first two votes give +1 or -1, the RSI +1 when oversold, -1 when overbought and otherwise
  // 0. Above the average with MACD up and RSI 55 scores 2, a BUY; with RSI 75 it scores 1, a HOLD.
  // A split between trend and MACD stays within one point of zero and holds.
  int score = (above50 ? 1 : -1) + (macd_up ? 1 : -1) + (f.rsi < 30 ? 1 : f.rsi > 70 ? -1 : 0);
  std::string action = score >= 2 ? "BUY" : score <= -2 ? "SELL" : "HOLD";
  json guards = json::array();
  // Runs after the vote and replaces its result, whatever it was. A volatility of 0.85 is vetoed
  // with an "85.0%" message, while exactly 0.8 passes. The message spells out 80%, so it has to
  // change along with the constant.
  if (f.vol_ann > kMaxVolatility) {
    guards.push_back(std::string(L("Annualised volatility ", "Volatilidad anualizada ")) +
                     fmt("%.1f", f.vol_ann * 100) + L("% is above the 80% limit", "% supera el límite del 80%"));
    action = "VETOED";
  }
  std::string label = action == "BUY"    ? L("Bullish", "Alcista")
                      : action == "SELL" ? L("Bearish", "Bajista")
                      : action == "HOLD" ? L("Neutral", "Neutral")
                                         : L("No position (vetoed)", "Sin posición (vetada)");
  const auto &i = *f.inst;
  std::string thesis = i.short_name + L(" trades ", " cotiza ") +
                       L(above50 ? "above" : "below", above50 ? "por encima de" : "por debajo de") +
                       L(" its 50-day average (", " su media de 50 días (") + price_text(f.sma50) + ").\n" +
                       L("MACD is ", "El MACD está ") +
                       L(macd_up ? "above" : "below", macd_up ? "por encima de" : "por debajo de") +
                       L(" its signal line and RSI reads ", " su línea de señal y el RSI marca ") + fmt("%.1f", f.rsi) +
                       ".\n" + L("One-month return ", "Rentabilidad a un mes ") + pct_text(f.ret1m) + ".";
  json signals =
      json::array({{{"name", "RSI (14)"}, {"value", fmt("%.1f", f.rsi)}, {"source", "Technicals engine"}},
                   {{"name", L("Price vs SMA 50", "Precio frente a SMA 50")},
                    {"value", std::string(L(above50 ? "above" : "below", above50 ? "por encima" : "por debajo")) +
                                  " (" + price_text(f.sma50) + ")"},
                    {"source", "Technicals engine"}},
                   {{"name", "MACD"}, {"value", fmt("%.4f", f.macd - f.signal)}, {"source", "Technicals engine"}},
                   {{"name", L("1M return", "Rentabilidad 1M")},
                    {"value", pct_text(f.ret1m)},
                    {"source", "Historical market data"}}});
  json risks = json::array(
      {std::string(L("Annualised volatility ", "Volatilidad anualizada ")) + fmt("%.1f", f.vol_ann * 100) + "%",
       std::string(L("Max drawdown over six months ", "Caída máxima en seis meses ")) + pct_text(f.drawdown * 100)});
  // The note is added only while the market is closed, so the list holds two or three risks.
  if (!f.q.market_open)
    risks.push_back(L("The market is closed; figures are from the last session.",
                      "El mercado está cerrado; las cifras son de la última sesión."));
  // record_turn_activity reads these keys by name and stores "ticker" and "verb" in columns of
  // their own, with most of the others in the row's detail.
  return {{"ticker", i.symbol},   {"action", action},
          {"stanceLabel", label}, {"verb", std::string(L("Stance on ", "Postura sobre ")) + i.symbol + ": " + label},
          {"thesis", thesis},     {"signals", signals},
          {"riskFactors", risks}, {"guardFailures", guards}};
}

// Expects the benchmarks in the order compose_answer loads them: SPY first, IWM fourth and bitcoin
// last. The sentences on breadth and risk appetite pick their figures by those positions.
std::string overview_answer(const std::vector<Facts> &fs, const Lang &L, bool macro) {
  std::string s =
      "## " + std::string(macro ? L("Macro backdrop", "Contexto macro") : L("Market overview", "Resumen de mercado")) +
      "\n\n";
  int up = 0;
  // An unchanged benchmark counts as higher, in line with the plus sign pct_text gives to zero.
  for (const auto &f : fs) up += f.q.change_pct >= 0;
  s += std::to_string(up) + L(" of ", " de ") + std::to_string(fs.size()) +
       L(" benchmarks are higher on the day.", " referencias suben en el día.") + "\n\n";
  s += table_row({L("Benchmark", "Referencia"), L("Price", "Precio"), L("Day", "Día"), "1M"}) + "|---|---|---|---|\n";
  for (const auto &f : fs)
    s += table_row({f.inst->short_name + " (" + f.inst->symbol + ")", price_text(f.q.price), pct_text(f.q.change_pct),
                    pct_text(f.ret1m)});
  s += "\n### " + std::string(L("Key points", "Puntos clave")) + "\n\n";
  // The index is limited to the last entry, so a shorter list does not read past its end; the list
  // must still not be empty.
  const auto &spy = fs[0], &iwm = fs[std::min<size_t>(3, fs.size() - 1)];
  s += std::string("- ") + L("Breadth: small caps ", "Amplitud: las pequeñas compañías ") +
       L(iwm.ret1m > spy.ret1m ? "lead" : "lag", iwm.ret1m > spy.ret1m ? "lideran" : "se quedan atrás") +
       L(" large caps over the month.", " frente a las grandes en el mes.") + "\n";
  s += std::string("- ") + L("Risk appetite: bitcoin moves ", "Apetito por el riesgo: bitcoin se mueve ") +
       pct_text(fs.back().q.change_pct) + L(" today.", " hoy.") + "\n";
  if (macro)
    s += std::string("- ") +
         L("Rates: the next central-bank decision and inflation data set the tone for duration.",
           "Tipos: la próxima decisión del banco central y los datos de inflación marcan el tono.") +
         "\n";
  s += "\n```text\n";
  for (const auto &f : fs) {
    char line[128];
    std::snprintf(line, sizeof line, "%-8s %s\n", f.inst->symbol.c_str(), pct_text(f.q.change_pct).c_str());
    s += line;
  }
  // Half or more rising makes the tape constructive. Of five benchmarks that takes three, because
  // 2 * 2 = 4 is below 5 and 3 * 2 = 6 is not.
  s += "```\n\n### " + std::string(L("Bottom line", "Conclusión")) + "\n\n" +
       (up * 2 >= static_cast<int>(fs.size())
            ? L("A constructive tape; stay selective.", "Un mercado constructivo; conviene ser selectivo.")
            : L("A defensive tape; keep risk tight.", "Un mercado defensivo; conviene controlar el riesgo.")) +
       "\n";
  return s;
}

}  // namespace

namespace {

bool is_alnum(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; }

// The first `max` bytes of a text, not cutting a UTF-8 sequence.
std::string head(const std::string &s, size_t max) {
  // Otherwise the cut moves left while the first byte to be dropped is a continuation byte.
  // Cutting "año" at 2 bytes would split the second letter, so it returns "a".
  if (s.size() <= max) return s;
  while (max > 0 && (static_cast<unsigned char>(s[max]) & 0xC0) == 0x80) --max;
  return s.substr(0, max);
}

// "AAPL (STOCK)" items of a context tag, left to right; one pass over the tag.
void context_items(const std::string &tag, std::vector<std::string> &out) {
  static const char *kTypes[] = {"STOCK", "CRYPTO", "FOREX", "COMMODITY"};
  auto token_char = [](char ch) {
    return !std::isspace(static_cast<unsigned char>(ch)) && ch != '(' && ch != ')' && ch != ',' && ch != '[' &&
           ch != ']';
  };
  for (size_t open = tag.find('('); open != std::string::npos; open = tag.find('(', open + 1)) {
    // A parenthesis counts only when one space and a token character stand before it; the length
    // test keeps both look-backs inside the text.
    if (open < 2 || tag[open - 1] != ' ' || !token_char(tag[open - 2])) continue;
    bool typed = false;
    for (const char *t : kTypes) {
      size_t n = std::strlen(t);
      // The type must be followed directly by the closing parenthesis, so "(STOCKS)" is not
      // accepted.
      if (tag.compare(open + 1, n, t) == 0 && open + 1 + n < tag.size() && tag[open + 1 + n] == ')') typed = true;
    }
    if (!typed) continue;
    // Walks back to the start of the token. In "Context: AAPL (STOCK)" it stops at the space
    // before the first A and stores "AAPL".
    size_t b = open - 1;  // the space; the token ends before it
    while (b > 0 && token_char(tag[b - 1])) --b;
    out.push_back(tag.substr(b, open - 1 - b));
  }
}

}  // namespace

// Separates what the interface adds from what the user typed. "[Context: AAPL (STOCK)] How is it?
// [Persona: Trader]" gives the context symbol AAPL, the persona "trader" and the text "How is
// it?". The text can end up empty when only tags were sent; both callers then fall back to the raw
// message.
ParsedQuestion parse_question(const std::string &content) {
  ParsedQuestion p;
  std::string rest = content;
  // Leading bracket lines: context and compare prefixes.
  for (;;) {
    // Several tags in a row are consumed one per pass. An unclosed bracket or an unknown tag ends
    // the loop and stays in the text, as the user may have typed it.
    auto t = rest.find_first_not_of(" \t\r\n");
    if (t == std::string::npos || rest.compare(t, 1, "[") != 0) break;
    auto close = rest.find(']', t);
    if (close == std::string::npos) break;
    std::string tag = rest.substr(t + 1, close - t - 1);
    bool ctx = tag.rfind("Context:", 0) == 0, cmp = tag.rfind("Compare assets:", 0) == 0;
    if (!ctx && !cmp) break;
    p.compare = p.compare || cmp;
    context_items(tag, p.context_symbols);
    rest = rest.substr(close + 1);
  }
  // Trailing persona line.
  auto pos = rest.rfind("[Persona:");
  // Takes the last persona tag that is closed, and drops everything from it to the end of the
  // message.
  if (pos != std::string::npos && rest.find(']', pos) != std::string::npos) {
    p.persona = persona_from_line(rest.substr(pos, rest.find(']', pos) - pos));
    rest = rest.substr(0, pos);
  }
  p.text = trim(rest);
  return p;
}

// Two searches feed one list: ticker-like words looked up in the market, then the keywords of each
// instrument. Both note where they matched, so the result follows the order of the question and
// names each instrument once. Text beyond kMaxScannedText is not considered.
std::vector<const Instrument *> find_instruments(const MarketModel &market, const std::string &full_text) {
  const std::string text = head(full_text, kMaxScannedText);
  std::vector<std::pair<size_t, const Instrument *>> found;
  // Ticker-like tokens: $? ^? word ([.-=/] word)? (=X|=F)?, scanned left to right.
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    size_t j = i;
    if (text[j] == '$') ++j;
    if (j < n && text[j] == '^') ++j;
    size_t k = j;
    while (k < n && is_alnum(text[k])) ++k;
    if (k == j) {
      ++i;
      continue;
    }
    if (k + 1 < n && std::strchr(".-=/", text[k]) && is_alnum(text[k + 1])) {
      ++k;
      while (k < n && is_alnum(text[k])) ++k;
    }
    if (k + 1 < n && text[k] == '=' && std::strchr("XFxf", text[k + 1])) k += 2;
    std::string t = text.substr(i, k - i);
    size_t at = i;
    // Moves on before any of the tests below, so that their continue statements cannot repeat the
    // same token for ever.
    i = k;
    bool dollar = t[0] == '$';
    std::string bare = dollar ? t.substr(1) : t;
    bool all_upper = std::none_of(bare.begin(), bare.end(), [](unsigned char c) { return std::islower(c); });
    bool has_alpha = std::any_of(bare.begin(), bare.end(), [](unsigned char c) { return std::isalpha(c); });
    bool has_digit = std::any_of(bare.begin(), bare.end(), [](unsigned char c) { return std::isdigit(c); });
    // Plain numbers such as 2025 are dropped; digits with a dot, such as "12.5", still go on to
    // the lookup.
    if (!has_alpha && !(has_digit && bare.find('.') != std::string::npos)) continue;
    // Without a dollar sign, a word in capitals needs two characters and one containing lower-case
    // letters needs four, and neither may be on its stop list. So "$F" is looked up, while "F" and
    // "car" are not.
    if (!dollar) {
      if (all_upper) {
        if (bare.size() < 2 || stop_tokens().count(bare)) continue;
      } else {
        if (bare.size() < 4 || stop_lower().count(lower(bare))) continue;
      }
    }
    if (const auto *inst = market.find(bare)) found.emplace_back(at, inst);
  }
  auto low = lower(text);
  for (const auto &inst : market.universe()) {
    for (const auto &kw : inst.keywords) {
      // Looks for the first occurrence that stands as a word of its own, with a plural s allowed:
      // "bitcoin" matches in "bitcoins?" but not in "bitcoiner". The text is in lower case, so
      // keywords have to be too.
      for (size_t at = low.find(kw); at != std::string::npos; at = low.find(kw, at + 1)) {
        bool left = at == 0 || !is_alnum(low[at - 1]);
        size_t e = at + kw.size();
        bool right =
            e >= low.size() || !is_alnum(low[e]) || (low[e] == 's' && (e + 1 >= low.size() || !is_alnum(low[e + 1])));
        if (left && right) {
          found.emplace_back(at, &inst);
          break;
        }
      }
    }
  }
  // Stable, so when a ticker and a keyword match at the same place the ticker, added first, stays
  // ahead.
  std::stable_sort(found.begin(), found.end(), [](auto &a, auto &b) { return a.first < b.first; });
  std::vector<const Instrument *> out;
  for (auto &[_, inst] : found)
    if (std::find(out.begin(), out.end(), inst) == out.end()) out.push_back(inst);
  return out;
}

// Renders a tool's output as indented JSON and shortens its lists, first by row count and then by
// size. Only the output itself or its direct members are shortened, not lists nested deeper.
// Invalid UTF-8 is replaced, so it cannot make the dump throw.
std::string tool_preview(const json &output, size_t max_rows, size_t max_chars) {
  auto text = [](const json &j) { return j.dump(2, ' ', false, json::error_handler_t::replace); };
  // The lists a preview may shorten: the output itself, or the lists among its members.
  json cut = output;
  // These point into cut, so cut must not be reassigned, nor its members added or removed, while
  // they are in use. Erasing list entries leaves them valid.
  std::vector<json *> lists;
  if (cut.is_array()) lists.push_back(&cut);
  else if (cut.is_object())
    for (auto &[k, v] : cut.items())
      if (v.is_array()) lists.push_back(&v);
  size_t removed = 0;
  auto shorten = [&](json &list, size_t keep) {
    if (list.size() <= keep) return;
    removed += list.size() - keep;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(keep), list.end());
  };
  for (auto *l : lists) shorten(*l, max_rows);
  std::string out = text(cut);
  // Halves the longest list until the text fits: 40 rows become 20, then 10. A single row becomes
  // none, so the loop ends even when other members alone exceed the limit; the text then stays
  // longer than asked.
  while (out.size() > max_chars) {
    auto longest = std::max_element(lists.begin(), lists.end(), [](json *a, json *b) { return a->size() < b->size(); });
    if (longest == lists.end() || (*longest)->empty()) break;
    shorten(**longest, (*longest)->size() / 2);
    out = text(cut);
  }
  // Counts the rows dropped from all lists together. The note is added after the size check and
  // comes on top of max_chars.
  if (removed) out += "\n...[truncated: " + std::to_string(removed) + " more rows]";
  return out;
}

// Gives the latest user message without its tags, or the trimmed original if the tags were all
// there was. compose_answer applies the same rule for Answer.question, so the two have to stay in
// step.
std::string visible_question(const ChatRequest &req) {
  for (auto it = req.messages.rbegin(); it != req.messages.rend(); ++it)
    if (it->role == "user") {
      auto parsed = parse_question(it->content);
      return parsed.text.empty() ? trim(it->content) : parsed.text;
    }
  return {};
}

// Runs the whole turn in a fixed order: read the question, run the tools, stream the text, then
// send chart, sources, metadata and suggestions. The market is only read, and the time comes from
// the caller. Each tool call finishes before the next begins, which lets later steps use what
// earlier callbacks stored.
Answer compose_answer(const MarketModel &market, const ChatRequest &req, int64_t now, const EmitFn &emit) {
  Answer a;
  Lang L{req.locale == "es"};
  Stream out(a, emit, req.call_prefix);

  std::string last_user;
  for (auto it = req.messages.rbegin(); it != req.messages.rend(); ++it)
    if (it->role == "user") {
      last_user = it->content;
      break;
    }
  auto parsed = parse_question(last_user);
  a.question = parsed.text.empty() ? trim(last_user) : parsed.text;
  // The analyst reads a bounded part of what it is given; the stored question stays whole.
  const std::string question = head(a.question, kMaxScannedText);
  // A persona set on the request takes precedence over one written in the message.
  std::string persona = !req.persona.empty() ? req.persona : parsed.persona;

  std::vector<const Instrument *> insts;
  auto add = [&](const Instrument *i) {
    // Ignores unknown symbols (null) and repeats, and stops at six instruments, the number of
    // colours in the comparison chart.
    if (i && insts.size() < 6 && std::find(insts.begin(), insts.end(), i) == insts.end()) insts.push_back(i);
  };
  // Context symbols come before those in the text, so the instrument on the user's screen leads
  // the answer; only the first 16 are looked up.
  for (size_t k = 0; k < parsed.context_symbols.size() && k < 16; ++k) add(market.find(parsed.context_symbols[k]));
  for (auto *i : find_instruments(market, question)) add(i);
  if (insts.empty()) {
    // Follow-up questions ("and its technicals?") keep the instruments of the last few earlier turns.
    int looked = 0;
    // Goes back from the newest message, passing over the current one, and stops at the first user
    // turn that names an instrument or after 20 user turns. The tags of earlier turns are
    // stripped, so their context symbols do not count.
    for (auto it = req.messages.rbegin(); it != req.messages.rend() && insts.empty() && looked < 20; ++it)
      if (it->role == "user" && &*it != &req.messages.back()) {
        ++looked;
        for (auto *i : find_instruments(market, parse_question(head(it->content, kMaxScannedText)).text)) add(i);
      }
  }

  Intent in = read_intent(question, req.force_agent, insts.size(), parsed.compare);
  bool deep = req.deep_research;
  bool fast = !deep && req.mode == "fast";
  // Hashing the question makes the generated parts repeatable: asking the same words again gives
  // the same links and the same confidence.
  uint64_t seed = crypto::hash64(0x5eed, question);

  if (deep) {
    out.tool("research_plan", L("Planning the research", "Planificando la investigación"), {{"query", question}}, [&] {
      json plan = json::array();
      plan.push_back(L("Collect prices and history", "Reunir precios e histórico"));
      plan.push_back(L("Read technical and fundamental signals", "Leer señales técnicas y fundamentales"));
      plan.push_back(L("Scan news and catalysts", "Revisar noticias y catalizadores"));
      plan.push_back(L("Weigh risks and write the report", "Ponderar riesgos y redactar el informe"));
      return json{{"items", plan}};
    });
    out.tool("get_news", L("Searching the web", "Buscando en la web"), {{"query", question}}, [&] {
      json results = json::array();
      for (int k = 1; k <= 8; ++k)
        results.push_back(
            {{"rank", k}, {"url", "https://news.veko.example/search/" + std::to_string((seed >> k) % 100000)}});
      return json{{"query", question}, {"items", results}};
    });
  }
  if (!req.attachments.empty()) {
    // Attachments are listed by their metadata alone; their content does not enter the answer.
    json ids = json::array();
    for (const auto &att : req.attachments) ids.push_back(att["id"]);
    out.tool("read_attachments", L("Reading attachments", "Leyendo adjuntos"), {{"attachmentIds", ids}}, [&] {
      json documents = json::array();
      for (const auto &att : req.attachments)
        documents.push_back({{"id", att["id"]},
                             {"filename", att["filename"]},
                             {"mimeType", att["mimeType"]},
                             {"pageCount", att["pageCount"]},
                             {"status", att["status"]}});
      return json{{"documents", documents}};
    });
  }

  std::vector<Facts> facts;
  // Stays null on the portfolio route, and the chart event is then not sent.
  json chart = nullptr;
  json news;
  // An overview asked for by words comes first, even if instruments were named. A portfolio
  // question that names none falls to the next branch, and all others continue with their
  // instruments.
  if (in.overview || (insts.empty() && !in.portfolio)) {
    out.tool("get_market_overview", L("Reading the market overview", "Leyendo el resumen de mercado"),
             {{"symbols", {"SPY", "QQQ", "DIA", "IWM", "BTC-USD"}}}, [&] {
               // The order matters to overview_answer, which picks entries by position. Each
               // symbol has to exist in the market, since the result of find is dereferenced
               // directly.
               for (const char *sym : {"SPY", "QQQ", "DIA", "IWM", "BTC-USD"})
                 facts.push_back(facts_for(market, *market.find(sym), now, seed));
               json rows = json::array();
               for (const auto &f : facts) rows.push_back(price_output(f));
               return json{{"rows", rows}};
             });
    if (in.macro)
      out.tool("get_economic_calendar", L("Checking the economic calendar", "Consultando el calendario económico"),
               {{"days", 7}}, [] {
                 return json{{"items",
                              {{{"event", "FOMC rate decision"}, {"importance", "high"}},
                               {{"event", "CPI (YoY)"}, {"importance", "high"}}}}};
               });
    out.text(overview_answer(facts, L, in.macro));
    // Drops the last entry, bitcoin, so the chart compares only the four funds.
    chart = comparison_chart(std::vector<Facts>(facts.begin(), facts.end() - 1));
  } else if (insts.empty()) {
    out.tool("get_portfolio_analysis", L("Reviewing allocation rules", "Revisando reglas de asignación"),
             json::object(), [] {
               return json{{"items", {"diversify across sectors", "size by volatility", "rebalance quarterly"}}};
             });
    out.text(std::string("## ") + L("Portfolio construction", "Construcción de cartera") + "\n\n" +
             L("Name the holdings you want reviewed and I'll size them by volatility and correlation.\n\n",
               "Indica las posiciones que quieres revisar y las dimensionaré por volatilidad y correlación.\n\n") +
             "- " + L("Diversify across sectors and asset classes.", "Diversifica entre sectores y clases de activo.") +
             "\n- " + L("Size each position by its volatility.", "Dimensiona cada posición según su volatilidad.") +
             "\n- " + L("Rebalance on a fixed schedule.", "Reequilibra con un calendario fijo.") + "\n\n```text\n" +
             L("weight_i = (1 / vol_i) / sum(1 / vol_j)", "peso_i = (1 / vol_i) / suma(1 / vol_j)") + "\n```\n");
  } else {
    json price_args = insts.size() == 1 ? json{{"symbol", insts[0]->symbol}} : json{{"symbols", json::array()}};
    if (insts.size() > 1)
      for (auto *i : insts) price_args["symbols"].push_back(i->symbol);
    // Fills facts in the same order as insts, so the same index means the same instrument in both.
    // The list does not grow after this loop, which keeps the references used by later tools
    // valid.
    for (auto *inst : insts)
      out.tool("get_realtime_price", L("Fetching price · ", "Obteniendo precio · ") + inst->symbol,
               {{"symbol", inst->symbol}}, [&] {
                 facts.push_back(facts_for(market, *inst, now, seed));
                 return price_output(facts.back());
               });
    if (!fast || in.technical) {
      out.tool("get_historical_bars", L("Loading price history", "Cargando histórico de precios"),
               json{{"symbols", price_args.value("symbols", json::array({insts[0]->symbol}))},
                    {"interval", "1d"},
                    {"bars", 180}},
               [&] {
                 json rows = json::array();
                 for (const auto &b : facts[0].bars)
                   rows.push_back({{"date", b.date},
                                   {"open", round4(b.open)},
                                   {"high", round4(b.high)},
                                   {"low", round4(b.low)},
                                   {"close", round4(b.close)},
                                   {"volume", std::round(b.volume)}});
                 return json{{"symbol", insts[0]->symbol}, {"interval", "1d"}, {"rows", rows}};
               });
    }
    // Technicals run when asked for, in deep research, or for a single instrument outside fast
    // mode. Comparing two stocks in the usual mode therefore skips them unless the question
    // mentions them.
    if (in.technical || deep || (!fast && insts.size() == 1))
      for (const auto &f : facts)
        out.tool("get_technical_summary", L("Computing technicals · ", "Calculando técnicos · ") + f.inst->symbol,
                 {{"symbol", f.inst->symbol}, {"indicators", {"rsi", "sma", "macd", "bbands"}}},
                 [&] { return technical_output(f); });
    if (in.fundamentals || deep || (!fast && insts.size() == 1 && persona == "analyst"))
      for (const auto &f : facts)
        if (f.has_fundamentals)
          out.tool("get_stock_fundamentals", L("Reading fundamentals · ", "Leyendo fundamentales · ") + f.inst->symbol,
                   {{"symbol", f.inst->symbol}}, [&] { return fundamentals_output(f); });
    // Insider trades and filings exist for companies only, so crypto and funds are passed over
    // even when the question asks. Just the first instrument is looked at.
    if (in.insider && facts[0].has_fundamentals)
      out.tool("get_insider_trades",
               L("Checking insider trades · ", "Revisando operaciones de directivos · ") + insts[0]->symbol,
               {{"symbol", insts[0]->symbol}, {"days", 90}}, [] {
                 return json{{"buys", 2}, {"sells", 5}, {"netShares", -120000}};
               });
    if (in.sec && facts[0].has_fundamentals)
      out.tool("search_sec_filings", L("Reading filings · ", "Leyendo informes regulatorios · ") + insts[0]->symbol,
               {{"symbol", insts[0]->symbol}, {"forms", {"10-K", "10-Q", "8-K"}}}, [&] {
                 json results = json::array();
                 for (const char *form : {"10-Q", "8-K", "10-K"})
                   results.push_back({{"form", form}, {"symbol", insts[0]->symbol}});
                 return json{{"results", results}};
               });
    // The headlines are kept in news as well as in the tool's output, because single_answer quotes
    // the first and the sources list links them all.
    if (in.news || deep || (!fast && insts.size() == 1)) {
      out.tool("get_news", L("Scanning news · ", "Revisando noticias · ") + insts[0]->symbol,
               {{"symbol", insts[0]->symbol}, {"limit", 3}}, [&] {
                 news = news_items(facts[0], L, seed);
                 return json{{"items", news}};
               });
    }
    // Remains null unless the correlation tool below runs; the text and the chart list both test
    // it before using it.
    json corr = nullptr;
    if (facts.size() > 1) {
      json syms = json::array();
      for (auto *i : insts) syms.push_back(i->symbol);
      out.tool("get_compare_stocks", L("Comparing assets", "Comparando activos"), {{"symbols", syms}}, [&] {
        return json{{"rows", asset_comparison(facts)["rows"]}};
      });
      // Two instruments get a matrix only on request or in deep research; from three on it is
      // always computed.
      if (in.correlation || facts.size() >= 3 || deep) {
        out.tool("get_compare_stocks", L("Computing correlations", "Calculando correlaciones"),
                 {{"symbols", syms}, {"periodDays", 90}}, [&] {
                   corr = correlation_chart(facts, 90);
                   json rows = json::array();
                   for (size_t k = 0; k < facts.size(); ++k)
                     rows.push_back({{"symbol", facts[k].inst->symbol}, {"correlations", corr["matrix"][k]}});
                   return json{{"periodDays", 90}, {"rows", rows}};
                 });
      }
      std::string text = comparison_answer(facts, L, corr);
      if (deep) text = "# " + std::string(L("Research report", "Informe de investigación")) + "\n\n" + text;
      out.text(text);
      json charts = json::array({comparison_chart(facts), asset_comparison(facts)});
      if (!corr.is_null()) charts.push_back(corr);
      chart = {{"charts", charts}};
    } else {
      std::string text = single_answer(facts[0], in, persona, L, news, deep);
      // Recorded from the same facts as the text, and only on this single-instrument route.
      // record_turn_activity later turns it into the log's decision row.
      a.decision = single_decision(facts[0], L);
      if (deep) {
        // The deep report wraps the standard answer: a title and summary go before it and a risk
        // section after it. Its chart adds the correlation with SPY, whose facts are loaded just
        // for that and stay out of the sources.
        text =
            "# " + std::string(L("Research report: ", "Informe de investigación: ")) + insts[0]->short_name +
            "\n\n### " + L("Executive summary", "Resumen ejecutivo") + "\n\n" +
            L("This report combines price action, technical signals, fundamentals and recent news.",
              "Este informe combina la evolución del precio, las señales técnicas, los fundamentales y las noticias recientes.") +
            "\n\n" + text + "\n### " + L("Risks", "Riesgos") + "\n\n- " +
            L("A break below support would invalidate the setup.",
              "Una ruptura del soporte invalidaría el escenario.") +
            "\n- " + L("Event risk around earnings and macro data.", "Riesgo de eventos en resultados y datos macro.") +
            "\n";
        chart = {{"charts",
                  {price_chart(facts[0], true),
                   correlation_chart({facts[0], facts_for(market, *market.find("SPY"), now, seed)}, 90)}}};
      } else {
        chart = price_chart(facts[0], in.technical);
      }
      out.text(text);
    }
  }
  if (deep)
    out.tool("synthesize_report", L("Writing the report", "Redactando el informe"), {{"sections", 5}}, [&] {
      return json{{"items",
                   {L("Executive summary", "Resumen ejecutivo"), L("Key points", "Puntos clave"),
                    L("Levels to watch", "Niveles a vigilar"), L("Risks", "Riesgos"), L("Bottom line", "Conclusión")}}};
    });

  // Sources: news first, then the instrument pages used.
  for (const auto &n : news) a.sources.push_back({{"url", n["url"]}, {"title", n["title"]}});
  for (const auto &f : facts)
    a.sources.push_back({{"url", "https://markets.veko.example/quote/" + f.inst->symbol},
                         {"title", f.inst->short_name + L(" quote and history", ": cotización e histórico")}});
  // Keeps the first eight. Three headlines and six instruments make nine, so the last instrument's
  // page is the one dropped.
  if (a.sources.size() > 8) a.sources = json(std::vector<json>(a.sources.begin(), a.sources.begin() + 8));

  std::string lead = insts.empty() ? "SPY" : insts[0]->symbol;
  if (insts.size() > 1)
    a.suggestions = {
        L("Which of these has the better risk-adjusted return?", "¿Cuál tiene mejor rentabilidad ajustada al riesgo?"),
        std::string(L("Show technical levels for ", "Muestra niveles técnicos de ")) + lead,
        L("How correlated are they over one year?", "¿Qué correlación tienen a un año?")};
  else if (!insts.empty())
    a.suggestions = {
        std::string(L("What are the main risks for ", "¿Cuáles son los principales riesgos de ")) + lead + L("?", "?"),
        std::string(L("Compare ", "Compara ")) + lead + L(" with its sector peers", " con sus competidores"),
        std::string(L("Show ", "Muestra ")) + lead + L(" technical levels", " niveles técnicos")};
  else
    a.suggestions = {
        L("Which sectors are leading this month?", "¿Qué sectores lideran este mes?"),
        L("What is on the economic calendar this week?", "¿Qué hay en el calendario económico esta semana?"),
        L("How is bitcoin trading today?", "¿Cómo cotiza bitcoin hoy?")};
  for (auto *i : insts) a.symbols.push_back(i->symbol);

  // The mode sets the base and the seed adds 0 to 11 hundredths: 0.82 to 0.93 for deep research,
  // 0.64 to 0.75 for fast and 0.72 to 0.83 otherwise.
  double confidence = (deep ? 0.82 : fast ? 0.64 : 0.72) + static_cast<double>(seed % 12) / 100.0;
  a.chart_data = chart;
  // The mode reported is "deep_research" for deep research, "fast" for fast, and "deep" for
  // whatever else was requested, so an unknown mode also reads as "deep".
  a.metadata = {{"confidence", round2(confidence)},
                {"followUpSuggestions", a.suggestions},
                {"mode", deep   ? "deep_research"
                         : fast ? "fast"
                                : "deep"},
                {"agent", in.agent},
                {"symbols", a.symbols},
                {"locale", L.es ? "es" : "en"}};
  if (!persona.empty()) a.metadata["persona"] = persona;

  // The closing events come after all the text. They repeat what the Answer already holds, so a
  // streaming client and a caller that reads the Answer get the same chart, sources and
  // suggestions.
  if (!chart.is_null()) out.event({{"chartData", chart}});
  out.event({{"type", "sources"}, {"items", a.sources}});
  out.event({{"structuredMetadata", a.metadata}});
  out.event({{"type", "suggestions"}, {"items", a.suggestions}});
  return a;
}

}  // namespace veko::dev
