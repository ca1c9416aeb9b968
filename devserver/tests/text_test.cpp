// Number reading, trimming and timestamps shared by every route.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "text.hpp"

namespace veko::dev::test {

// The two functions differ on numbers too big for int64: parse_int answers nothing, yet
// integral_text is still true, so a caller can tell "too large" from "not a number". Counting
// digits cannot decide this, since both the largest int64 and the first value past it have 19.
TEST(Text, ReadsWholeNumbersOrNothing) {
  constexpr auto kMax = std::numeric_limits<int64_t>::max(), kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char *text;
    std::optional<int64_t> want;
    bool integral;  // shaped like a number, whatever its size
  };
  const Case cases[] = {
      {"0", 0, true},
      {"-7", -7, true},
      {"007", 7, true},
      {"1234567890123456789", 1234567890123456789, true},  // 19 digits
      {"9223372036854775807", kMax, true},
      {"9223372036854775808", std::nullopt, true},   // one past int64
      {"12345678901234567890", std::nullopt, true},  // 20 digits
      {"-9223372036854775808", kMin, true},
      {"-9223372036854775809", std::nullopt, true},
      {"", std::nullopt, false},
      {"-", std::nullopt, false},
      {"+5", std::nullopt, false},
      {" 5", std::nullopt, false},
      {"5 ", std::nullopt, false},
      {"12abc", std::nullopt, false},
      {"1.5", std::nullopt, false},
      {"0x10", std::nullopt, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(parse_int(c.text), c.want) << '"' << c.text << '"';
    EXPECT_EQ(integral_text(c.text), c.integral) << '"' << c.text << '"';
  }
}

// The whole text has to be a number, so a trailing x or a leading space spoils it. 1e999 is well
// formed but exceeds the range of a double, and counts as nothing just like inf and nan.
TEST(Text, ReadsFiniteDecimalsOrNothing) {
  struct Case {
    const char *text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"3", 3.0},
      {"-0.25", -0.25},
      {"1e3", 1000.0},
      {"", std::nullopt},
      {"1e999", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"2.5x", std::nullopt},
      {" 2", std::nullopt},
      {"+2", std::nullopt},
  };
  for (const auto &c : cases) EXPECT_EQ(parse_number(c.text), c.want) << '"' << c.text << '"';
}

// Only the ends are stripped; the space between a and b stays.
TEST(Text, TrimsEveryKindOfSpaceAtBothEnds) {
  EXPECT_EQ(trim(" \t\r\n a b \v\f"), "a b");
  EXPECT_EQ(trim(" \n "), "");
  EXPECT_EQ(trim(""), "");
}

TEST(Text, FormatsUtcTimes) {
  EXPECT_EQ(iso_from_seconds(0), "1970-01-01T00:00:00Z");
  // 1767323045678 splits into 1767323045 seconds and 678 milliseconds. The next case shows that a
  // zero remainder is still written as three digits.
  EXPECT_EQ(iso_from_millis(1767323045678), "2026-01-02T03:04:05.678Z");
  EXPECT_EQ(iso_from_millis(1767323045000), "2026-01-02T03:04:05.000Z");
  // Before 1970 the millisecond part still counts forward from its own second.
  EXPECT_EQ(iso_from_millis(-1), "1969-12-31T23:59:59.999Z");
}

}  // namespace veko::dev::test
