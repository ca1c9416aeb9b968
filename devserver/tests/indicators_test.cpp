// The indicators the analyst and the research routes share.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "indicators.hpp"

namespace veko::dev::test {

namespace ind = veko::dev::indicators;

namespace {

std::vector<double> ramp(double from, double step, size_t n) {
  std::vector<double> out;
  for (size_t i = 0; i < n; ++i) out.push_back(from + step * static_cast<double>(i));
  return out;
}

// Moves both ways, so no indicator has a degenerate answer on it.
std::vector<double> wiggle(size_t n) {
  std::vector<double> out;
  for (size_t i = 0; i < n; ++i)
    out.push_back(100 + 5 * std::sin(static_cast<double>(i) * 0.7) + 0.1 * static_cast<double>(i));
  return out;
}

}  // namespace

TEST(Indicators, ReadTheShapeOfASeries) {
  struct Case {
    const char *what;
    std::vector<double> closes;
    double rsi, sma5, band_width5, drawdown;  // band width: upper minus lower of the 5-value bands
  };
  const double ramp_width = 4 * std::sqrt(2.0);  // five evenly spaced values one apart: population sd sqrt(2)
  const Case cases[] = {
      {"flat", std::vector<double>(40, 10.0), 50, 10, 0, 0},
      {"rising", ramp(1, 1, 40), 100, 38, ramp_width, 0},
      {"falling", ramp(40, -1, 40), 0, 3, ramp_width, 1 - 1.0 / 40},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DOUBLE_EQ(ind::rsi(c.closes).value(), c.rsi);
    EXPECT_DOUBLE_EQ(ind::sma_last(c.closes, 5).value(), c.sma5);
    auto b = ind::bollinger(c.closes, 5, 2).value();
    EXPECT_DOUBLE_EQ(b.middle, c.sma5);
    EXPECT_NEAR(b.upper - b.lower, c.band_width5, 1e-9);
    EXPECT_NEAR(ind::max_drawdown(c.closes), c.drawdown, 1e-12);
    // The last point of each series is the single value.
    EXPECT_DOUBLE_EQ(ind::sma(c.closes, 5).back(), c.sma5);
    EXPECT_DOUBLE_EQ(ind::bollinger_series(c.closes, 5, 2).upper.back(), b.upper);
    auto m = ind::macd(c.closes).value();
    auto ms = ind::macd_series(c.closes);
    EXPECT_DOUBLE_EQ(ms.line.back(), m.line);
    EXPECT_DOUBLE_EQ(ms.signal.back(), m.signal);
  }
  auto flat = ind::macd(std::vector<double>(40, 10.0)).value();
  EXPECT_DOUBLE_EQ(flat.line, 0);
  EXPECT_DOUBLE_EQ(flat.histogram, 0);
  EXPECT_GT(ind::macd(ramp(1, 1, 40))->line, 0);
  EXPECT_LT(ind::macd(ramp(40, -1, 40))->line, 0);
  // A steady rate of growth has no volatility; any wobble has some.
  std::vector<double> compounding = {100, 110, 121, 133.1, 146.41};
  EXPECT_NEAR(ind::annualised_volatility(compounding, 252).value(), 0, 1e-9);
  EXPECT_GT(ind::annualised_volatility(wiggle(40), 252).value(), 0);
}

TEST(Indicators, MatchHandWorkedValues) {
  // Wilder RSI, period 2: +1, -1 seed gains and losses of 0.5 each (50); +2 then gives 1.25 / 0.25.
  EXPECT_DOUBLE_EQ(ind::rsi({1, 2, 1}, 2).value(), 50);
  EXPECT_NEAR(ind::rsi({1, 2, 1, 3}, 2).value(), 100 - 100 / 6.0, 1e-12);
  // EMA, period 3 (k = 0.5), seeded with the first value: 2, 3, 4.5.
  auto e = ind::ema({2, 4, 6}, 3);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_TRUE(std::isnan(e[0]) && std::isnan(e[1]));
  EXPECT_DOUBLE_EQ(e[2], 4.5);
  // Sample standard deviation of 1..4: sqrt(5 / 3).
  EXPECT_DOUBLE_EQ(ind::stdev({1, 2, 3, 4}).value(), std::sqrt(5.0 / 3));
  // MACD 1/2/2 on 1, 3, 5, 4: the 1-EMA is the closes, the 2-EMA (k = 2/3) runs 1, 7/3, 37/9, 109/27.
  auto m = ind::macd_series({1, 3, 5, 4}, 1, 2, 2);
  EXPECT_TRUE(std::isnan(m.line[0]));
  EXPECT_NEAR(m.line[1], 2.0 / 3, 1e-12);
  EXPECT_NEAR(m.line[2], 8.0 / 9, 1e-12);
  EXPECT_NEAR(m.line[3], -1.0 / 27, 1e-12);
  // The signal starts where the line starts (seeded with 2/3), not with the missing value before it.
  EXPECT_TRUE(std::isnan(m.signal[1]));
  EXPECT_NEAR(m.signal[2], 22.0 / 27, 1e-12);
  EXPECT_NEAR(m.signal[3], 20.0 / 81, 1e-12);
  EXPECT_NEAR(m.histogram[3], -23.0 / 81, 1e-12);
}

TEST(Indicators, GiveNoValueForASeriesShorterThanThePeriod) {
  struct Case {
    const char *what;
    size_t needs;  // the fewest closes that give a value
    std::function<bool(const std::vector<double> &)> has_value;
  };
  const Case cases[] = {
      {"rsi 14", 15, [](const auto &x) { return ind::rsi(x, 14).has_value(); }},
      {"sma 20", 20, [](const auto &x) { return ind::sma_last(x, 20).has_value(); }},
      {"sma 20 series", 20, [](const auto &x) { return !x.empty() && !std::isnan(ind::sma(x, 20).back()); }},
      {"ema 12 series", 12, [](const auto &x) { return !x.empty() && !std::isnan(ind::ema(x, 12).back()); }},
      {"bollinger 20", 20, [](const auto &x) { return ind::bollinger(x, 20, 2).has_value(); }},
      {"bollinger 20 series", 20,
       [](const auto &x) { return !x.empty() && !std::isnan(ind::bollinger_series(x, 20, 2).lower.back()); }},
      {"macd 12/26/9", 34, [](const auto &x) { return ind::macd(x, 12, 26, 9).has_value(); }},
      {"macd line", 26, [](const auto &x) { return !x.empty() && !std::isnan(ind::macd_series(x).line.back()); }},
      {"volatility", 3, [](const auto &x) { return ind::annualised_volatility(x, 252).has_value(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.has_value({}));
    EXPECT_FALSE(c.has_value(wiggle(c.needs - 1)));
    EXPECT_TRUE(c.has_value(wiggle(c.needs)));
  }
  // A series keeps the input's length, and every point before the warm-up is empty rather than a number.
  auto s = ind::sma(wiggle(30), 20);
  ASSERT_EQ(s.size(), 30u);
  for (size_t i = 0; i < 19; ++i) EXPECT_TRUE(std::isnan(s[i])) << i;
  for (size_t i = 19; i < 30; ++i) EXPECT_TRUE(std::isfinite(s[i])) << i;
  // A period of 0 has no values either.
  EXPECT_FALSE(ind::sma_last(wiggle(5), 0));
  EXPECT_FALSE(ind::rsi(wiggle(5), 0));
  EXPECT_TRUE(std::isnan(ind::ema(wiggle(5), 0).back()));
  EXPECT_DOUBLE_EQ(ind::max_drawdown({}), 0);
}

}  // namespace veko::dev::test
