/*
 * Turns a vector of closes into moving averages, momentum, bands and risk figures, keeping no
 * state between calls. Series functions start from a NaN-filled vector as long as the input and
 * overwrite the entries that have enough history, while the optional-returning ones give nullopt
 * when the input is too short. The larger indicators build on the smaller: MACD runs ema three
 * times, the bands take their middle from sma, and volatility chains log_returns into stdev.
 */
#include "indicators.hpp"

#include <algorithm>
#include <cmath>

namespace veko::dev::indicators {

namespace {

// NaN compares unequal even to itself, so test entries with std::isnan, as macd does.
constexpr double kNone = NAN;  // "no value" in a series

}  // namespace

std::vector<double> sma(const std::vector<double> &x, size_t period) {
  std::vector<double> out(x.size(), kNone);
  if (period == 0) return out;
  double sum = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    sum += x[i];
    // Drops the value that just left the window, so a step costs the same for any period. With
    // period 3 at i = 3, x[0] goes and x[1] to x[3] remain.
    if (i >= period) sum -= x[i - period];
    if (i + 1 >= period) out[i] = sum / static_cast<double>(period);
  }
  return out;
}

std::optional<double> sma_last(const std::vector<double> &x, size_t period) {
  if (period == 0 || x.size() < period) return std::nullopt;
  double sum = 0;
  for (size_t i = x.size() - period; i < x.size(); ++i) sum += x[i];
  return sum / static_cast<double>(period);
}

std::vector<double> ema(const std::vector<double> &x, size_t period) {
  std::vector<double> out(x.size(), kNone);
  if (period == 0) return out;
  double k = 2.0 / (static_cast<double>(period) + 1), e = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    // For period 3, k is 0.5, so 10, 20, 30 run as 10, 15, 22.5 and only 22.5 is reported.
    e = i == 0 ? x[0] : x[i] * k + e * (1 - k);
    if (i + 1 >= period) out[i] = e;
  }
  return out;
}

std::optional<double> rsi(const std::vector<double> &x, size_t period) {
  if (period == 0 || x.size() < period + 1) return std::nullopt;
  const double n = static_cast<double>(period);
  double gain = 0, loss = 0;
  for (size_t i = 1; i <= period; ++i) {
    double d = x[i] - x[i - 1];
    (d > 0 ? gain : loss) += std::fabs(d);
  }
  // The plain mean of the first n changes seeds both averages; each later change then enters with
  // weight 1/n.
  gain /= n, loss /= n;
  for (size_t i = period + 1; i < x.size(); ++i) {
    double d = x[i] - x[i - 1];
    gain = (gain * (n - 1) + std::max(d, 0.0)) / n;
    loss = (loss * (n - 1) + std::max(-d, 0.0)) / n;
  }
  // Without losses the ratio is undefined: all gains is full strength, no movement at all is neutral.
  if (loss == 0) return gain == 0 ? 50.0 : 100.0;
  // An average gain of 3 against a loss of 1 gives 100 - 100 / 4 = 75.
  return 100 - 100 / (1 + gain / loss);
}

MacdSeries macd_series(const std::vector<double> &x, size_t fast, size_t slow, size_t signal) {
  MacdSeries out{std::vector<double>(x.size(), kNone), std::vector<double>(x.size(), kNone),
                 std::vector<double>(x.size(), kNone)};
  if (fast == 0 || slow == 0 || signal == 0) return out;
  size_t start = std::max(fast, slow) - 1;
  if (x.size() <= start) return out;
  auto f = ema(x, fast), s = ema(x, slow);
  for (size_t i = start; i < x.size(); ++i) out.line[i] = f[i] - s[i];
  // The signal starts with the line; an EMA seeded before it would average in values that do not exist.
  auto sig = ema(std::vector<double>(out.line.begin() + static_cast<long>(start), out.line.end()), signal);
  for (size_t i = 0; i < sig.size(); ++i) {
    out.signal[start + i] = sig[i];
    out.histogram[start + i] = out.line[start + i] - sig[i];
  }
  return out;
}

std::optional<Macd> macd(const std::vector<double> &x, size_t fast, size_t slow, size_t signal) {
  auto s = macd_series(x, fast, slow, signal);
  // The empty check must come first, since back() on an empty vector is undefined. The signal is
  // the last series to gain values, so a number there means the line and histogram have one too.
  if (x.empty() || std::isnan(s.signal.back())) return std::nullopt;
  return Macd{s.line.back(), s.signal.back(), s.histogram.back()};
}

BandSeries bollinger_series(const std::vector<double> &x, size_t period, double width) {
  BandSeries out{std::vector<double>(x.size(), kNone), sma(x, period), std::vector<double>(x.size(), kNone)};
  if (period == 0) return out;
  for (size_t i = period - 1; i < x.size(); ++i) {
    double mean = out.middle[i], var = 0;
    // Written as i + 1 - period because the indices are unsigned: i - period alone would wrap at
    // the first window.
    for (size_t j = i + 1 - period; j <= i; ++j) var += (x[j] - mean) * (x[j] - mean);
    double sd = std::sqrt(var / static_cast<double>(period));
    out.upper[i] = mean + width * sd;
    out.lower[i] = mean - width * sd;
  }
  return out;
}

std::optional<Bands> bollinger(const std::vector<double> &x, size_t period, double width) {
  if (period == 0 || x.size() < period) return std::nullopt;
  // Passes only the last window, so one band is computed instead of the whole series.
  auto b = bollinger_series(std::vector<double>(x.end() - static_cast<long>(period), x.end()), period, width);
  return Bands{b.upper.back(), b.middle.back(), b.lower.back()};
}

std::vector<double> log_returns(const std::vector<double> &x) {
  std::vector<double> r;
  for (size_t i = 1; i < x.size(); ++i) r.push_back(std::log(x[i] / x[i - 1]));
  return r;
}

std::optional<double> stdev(const std::vector<double> &x) {
  if (x.size() < 2) return std::nullopt;
  double mean = 0;
  for (double v : x) mean += v;
  mean /= static_cast<double>(x.size());
  double s = 0;
  for (double v : x) s += (v - mean) * (v - mean);
  return std::sqrt(s / static_cast<double>(x.size() - 1));
}

std::optional<double> annualised_volatility(const std::vector<double> &closes, double periods_per_year) {
  auto sd = stdev(log_returns(closes));
  if (!sd) return std::nullopt;
  return *sd * std::sqrt(periods_per_year);
}

double max_drawdown(const std::vector<double> &closes) {
  double peak = closes.empty() ? 0 : closes[0], deepest = 0;
  for (double v : closes) {
    peak = std::max(peak, v);
    // The peak test avoids dividing by zero. Closes of 100, 120, 90 give 1 - 90 / 120 = 0.25.
    if (peak > 0) deepest = std::max(deepest, 1 - v / peak);
  }
  return deepest;
}

}  // namespace veko::dev::indicators
