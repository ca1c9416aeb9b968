// JSON from outside the shell (update manifests, store files, page messages) is parsed with a
// bound on nesting: the JSON library recurses per level when it copies, compares, prints or
// frees a value, so an over-deep document would overflow the stack long after parsing.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace veko::shell {

// Far deeper than anything the program writes or reads (layouts nest a dozen levels).
inline constexpr std::size_t kMaxJsonDepth = 256;

// True when no array or object in `text` nests deeper than `max_depth`. Counts brackets
// outside strings only; says nothing about whether the text is valid JSON.
bool json_depth_within(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// Parses `text`; a discarded value when it is not JSON or nests deeper than `max_depth`.
nlohmann::json parse_bounded_json(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

}  // namespace veko::shell
