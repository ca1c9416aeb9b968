#pragma once
// Text and time helpers every route area shares, so trimming, number reading and timestamps agree everywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veko::dev {

// The text without leading and trailing whitespace (spaces, tabs, CR, LF, VT, FF).
std::string trim(std::string_view s);

// A whole decimal number that is the entire text: an optional '-', then digits (no '+', spaces or other
// characters). nullopt for anything else, and for a value outside int64.
std::optional<int64_t> parse_int(std::string_view text);

// True when `text` has the shape parse_int reads (optional '-', then one or more digits), whatever its size:
// lets a caller tell a number that is too large from one that is not a number at all.
bool integral_text(std::string_view text);

// A finite decimal number that is the entire text ("3", "-0.25", "1e3"). nullopt for anything else, for
// values too large for a double, and for inf and nan.
std::optional<double> parse_number(std::string_view text);

// UTC timestamps: "2026-01-02T03:04:05Z" from seconds, "2026-01-02T03:04:05.678Z" from milliseconds.
std::string iso_from_seconds(int64_t seconds);
std::string iso_from_millis(int64_t millis);

}  // namespace veko::dev
