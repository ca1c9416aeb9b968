#pragma once
// The analyst's activity log: what each chat turn read (its tool calls) and the stances it recorded.
#include <cstdint>
#include <map>
#include <string>

#include "analyst.hpp"
#include "context.hpp"

namespace veko::dev {

struct ToolCategory {
  std::string category;
  std::string icon;
};

// The rail's category and icon for a tool name (the same table the interface uses for live steps).
ToolCategory tool_category(const std::string &tool);

// Records a finished turn for its user: one "reading" per completed tool step and the decision, if any.
// `completed_ms` holds when each tool call finished (ms since the epoch), by call id; missing calls take `ended_ms`.
// Times within a turn strictly increase, so the log keeps the order in which things happened.
void record_turn_activity(Context &ctx, const std::string &user_id, const Answer &answer,
                          const std::map<std::string, int64_t> &completed_ms, int64_t ended_ms);

}  // namespace veko::dev
