// Which commands a window may call. Only the window labelled "main" holds grants; every
// other window, and every command not listed, is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veko::shell {

inline constexpr std::string_view kMainWindowLabel = "main";

bool is_granted(std::string_view window_label, std::string_view component, std::string_view command);

// The refusal text, naming the command and the window.
std::string refusal_message(std::string_view window_label, std::string_view component, std::string_view command);

inline constexpr std::string_view kNotSupported = "not supported on this platform";

}  // namespace veko::shell
