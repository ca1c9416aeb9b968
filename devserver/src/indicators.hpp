#pragma once
// Technical indicators over a series of closes, oldest first. The analyst and the research routes both read
// them from here, so a chart, a tool output and an answer never disagree about the same bars.
//
// Series results line up with the input, one entry per value; an entry without enough data before it is NaN
// ("no value"). Single results are nullopt when the input is too short for the period. A period of 0 gives no
// values at all.
#include <cstddef>
#include <optional>
#include <vector>

namespace veko::dev::indicators {

// Simple moving average of the last `period` values at each point (from index period - 1).
std::vector<double> sma(const std::vector<double> &x, size_t period);
// The mean of the last `period` values.
std::optional<double> sma_last(const std::vector<double> &x, size_t period);

// Exponential moving average, k = 2 / (period + 1), seeded with the first value; reported from index period - 1,
// once `period` values have gone into it.
std::vector<double> ema(const std::vector<double> &x, size_t period);

// Wilder's relative strength index after the last value; needs period + 1 values. A series that never moved
// reads 50, one with gains only 100, one with losses only 0.
std::optional<double> rsi(const std::vector<double> &x, size_t period = 14);

// MACD: the fast EMA minus the slow one (from index max(fast, slow) - 1), the signal line an EMA of that line
// started where the line starts, and the histogram the line minus the signal.
struct MacdSeries {
  std::vector<double> line, signal, histogram;
};
MacdSeries macd_series(const std::vector<double> &x, size_t fast = 12, size_t slow = 26, size_t signal = 9);

struct Macd {
  double line, signal, histogram;
};
// The last point of macd_series; needs max(fast, slow) + signal - 1 values.
std::optional<Macd> macd(const std::vector<double> &x, size_t fast = 12, size_t slow = 26, size_t signal = 9);

// Bollinger bands: the `period` SMA and `width` population standard deviations of the same window either side.
struct BandSeries {
  std::vector<double> upper, middle, lower;
};
BandSeries bollinger_series(const std::vector<double> &x, size_t period = 20, double width = 2);

struct Bands {
  double upper, middle, lower;
};
std::optional<Bands> bollinger(const std::vector<double> &x, size_t period = 20, double width = 2);

// ln(x[i] / x[i - 1]) for each value after the first.
std::vector<double> log_returns(const std::vector<double> &x);

// Sample standard deviation (n - 1); needs two values.
std::optional<double> stdev(const std::vector<double> &x);

// Annualised volatility of the closes' log returns (a fraction: 0.3 = 30 %); needs three closes.
std::optional<double> annualised_volatility(const std::vector<double> &closes, double periods_per_year);

// The deepest fall below a running peak, as a positive fraction (0.25 = 25 % under the peak); 0 when the series
// never fell (and for an empty one).
double max_drawdown(const std::vector<double> &closes);

}  // namespace veko::dev::indicators
