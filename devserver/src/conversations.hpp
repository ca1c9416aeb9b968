#pragma once
// Conversation storage; every query is scoped to the owning user.
#include <optional>
#include <string>

#include "context.hpp"

namespace veko::dev {

bool conversation_owned(Context &ctx, const std::string &user_id, const std::string &conversation_id);
json create_conversation(Context &ctx, const std::string &user_id, const std::string &title);
// Appends a message; gives an untitled conversation the first user question as title.
void append_message(Context &ctx, const std::string &user_id, const std::string &conversation_id,
                    const std::string &message_id, const std::string &role, const std::string &content,
                    const json &extra);

}  // namespace veko::dev
