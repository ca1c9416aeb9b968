/*
 * Reads trimmed strings and checked numbers from text, and writes epoch times as UTC strings. Both
 * number readers answer nullopt on failure and accept a result only when the conversion used the
 * whole text. The two timestamp functions share one formatter, which leaves out the fraction when
 * its millisecond argument is negative.
 */
#include "text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace veko::dev {

namespace {

bool is_space(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f'; }

std::string format_utc(int64_t seconds, int millis) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  if (millis >= 0) std::snprintf(buf + n, sizeof buf - n, ".%03dZ", millis);
  else std::snprintf(buf + n, sizeof buf - n, "Z");
  return buf;
}

}  // namespace

std::string trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

bool integral_text(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  return true;
}

std::optional<int64_t> parse_int(std::string_view text) {
  // from_chars alone would take "12abc" as 12; the whole text must be the number.
  if (!integral_text(text)) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Digits that pass the shape check can still exceed int64, as 9223372036854775808 does;
  // from_chars then reports the overflow in ec.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string iso_from_seconds(int64_t seconds) { return format_utc(seconds, -1); }

std::string iso_from_millis(int64_t millis) {
  // Floor division: a moment before 1970 still shows its own second and a millisecond part of 0–999.
  int64_t seconds = millis / 1000, rest = millis % 1000;
  // For -1 ms the division gives second 0 and rest -1; this step makes them second -1 and rest
  // 999, printed as 1969-12-31T23:59:59.999Z.
  if (rest < 0) rest += 1000, --seconds;
  return format_utc(seconds, static_cast<int>(rest));
}

}  // namespace veko::dev
