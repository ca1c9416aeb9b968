#pragma once
// Per-user Markdown notes on instruments: every row belongs to the token's user.
#include "http.hpp"

namespace veko::dev {

// Longest note, in characters (Unicode code points).
constexpr size_t kNoteMaxChars = 16 * 1024;

void register_note_routes(Api &api);

}  // namespace veko::dev
