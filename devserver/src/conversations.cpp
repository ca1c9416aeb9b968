/*
 * Stores chat conversations, their messages and per-message feedback in SQL tables, and registers
 * the HTTP routes that list, create, read, rate and delete them. Rows read through ctx.db are
 * reshaped into camelCase JSON for the reply. Two counters set the order: seq numbers the messages
 * inside one conversation, and activity ranks conversations by latest change, so append_message
 * advances both in one transaction. A conversation created without a title holds an empty string
 * until append_message sees a user message. The routes answer 404 alike for a missing conversation
 * and for one that belongs to another user.
 */
#include "conversations.hpp"

#include "crypto.hpp"
#include "routes.hpp"

namespace veko::dev {

namespace {

// Takes the first line only and limits it to 80 bytes, not characters. A line of 100 ASCII letters
// becomes 77 letters plus the ellipsis, which takes 3 bytes in UTF-8.
std::string title_from(const std::string &question) {
  std::string t = question.substr(0, question.find('\n'));
  if (t.size() > 80) {
    // The loop steps back while the first dropped byte is a continuation byte. If a character
    // fills bytes 76 to 78, cut moves from 77 to 76 and the whole character goes.
    size_t cut = 77;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
    t = t.substr(0, cut) + "…";
  }
  return t;
}

// Expects the columns id, title, created_at, updated_at and message count, in that order. It runs
// one more query per conversation for the newest message; lastMessage stays null when there is
// none.
json summary(Context &ctx, const Row &r) {
  json j = {{"id", r.text(0)},        {"title", r.text(1)},           {"createdAt", r.text(2)},
            {"updatedAt", r.text(3)}, {"messageCount", r.integer(4)}, {"lastMessage", nullptr}};
  auto last = ctx.db->one(
      "SELECT id, role, content, created_at FROM messages WHERE conversation_id = ? ORDER BY seq DESC LIMIT 1",
      {r.text(0)});
  if (last)
    j["lastMessage"] = {
        {"id", last->text(0)}, {"role", last->text(1)}, {"content", last->text(2)}, {"createdAt", last->text(3)}};
  return j;
}

}  // namespace

bool conversation_owned(Context &ctx, const std::string &user_id, const std::string &id) {
  return ctx.db->one("SELECT 1 FROM conversations WHERE id = ? AND user_id = ?", {id, user_id}).has_value();
}

// An empty title is valid and is stored as '', the value append_message tests for later. The reply
// has the same keys as summary, so a client can put it straight into its list.
json create_conversation(Context &ctx, const std::string &user_id, const std::string &title) {
  auto id = crypto::uuid4();
  auto now = iso_now();
  // `activity` orders the list: a sequence, since several changes can share one clock reading.
  ctx.db->exec(
      "INSERT INTO conversations (id, user_id, title, created_at, updated_at, activity) "
      "VALUES (?, ?, ?, ?, ?, (SELECT COALESCE(MAX(activity), 0) + 1 FROM conversations))",
      {id, user_id, title_from(title), now, now});
  return {{"id", id},         {"title", title_from(title)}, {"createdAt", now},
          {"updatedAt", now}, {"messageCount", 0},          {"lastMessage", nullptr}};
}

void append_message(Context &ctx, const std::string &user_id, const std::string &conversation_id,
                    const std::string &message_id, const std::string &role, const std::string &content,
                    const json &extra) {
  // Reading the highest seq and inserting the next one belong in one transaction, as do the
  // message and the conversation's new activity; a failure part way must not leave one without the
  // other.
  ctx.db->transaction([&] {
    auto now = iso_now();
    // An aggregate without GROUP BY returns exactly one row even for an empty conversation, so the
    // result can be dereferenced. COALESCE makes the first seq 1.
    auto seq =
        ctx.db->one("SELECT COALESCE(MAX(seq), 0) + 1 FROM messages WHERE conversation_id = ?", {conversation_id})
            ->integer(0);
    // A null extra is stored as SQL NULL rather than the text "null", which the read route tests
    // with is_null. The replace handler keeps invalid UTF-8 from making dump throw.
    ctx.db->exec(
        "INSERT INTO messages (id, conversation_id, user_id, seq, role, content, extra, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {message_id, conversation_id, user_id, seq, role, content,
         extra.is_null() ? DbValue(nullptr) : DbValue(extra.dump(-1, ' ', false, json::error_handler_t::replace)),
         now});
    ctx.db->exec(
        "UPDATE conversations SET updated_at = ?, activity = (SELECT COALESCE(MAX(activity), 0) + 1 FROM conversations) "
        "WHERE id = ? AND user_id = ?",
        {now, conversation_id, user_id});
    // The title = '' condition keeps a title that is already set. If a question starts with a line
    // break its first line is empty, so the title stays open for the next user message.
    if (role == "USER")
      ctx.db->exec("UPDATE conversations SET title = ? WHERE id = ? AND user_id = ? AND title = ''",
                   {title_from(content), conversation_id, user_id});
  });
}

void register_conversation_routes(Api &api) {
  auto &ctx = api.ctx();

  api.get("/conversations", Access::User, [&ctx](Call &c) {
    int page = c.query_count("page", 1, 100000);
    int limit = c.query_count("limit", 30, 100);
    auto total = ctx.db->one("SELECT COUNT(*) FROM conversations WHERE user_id = ?", {c.me().id})->integer(0);
    // Page 2 with limit 30 skips 30 rows. With a total of 61, hasMore is true there (60 < 61) and
    // false on page 3 (90 < 61). The casts make the products 64-bit.
    auto rows = ctx.db->query(
        "SELECT c.id, c.title, c.created_at, c.updated_at, (SELECT COUNT(*) FROM messages m WHERE m.conversation_id = c.id) "
        "FROM conversations c WHERE c.user_id = ? ORDER BY c.activity DESC LIMIT ? OFFSET ?",
        {c.me().id, static_cast<int64_t>(limit), static_cast<int64_t>(page - 1) * limit});
    json list = json::array();
    for (const auto &r : rows) list.push_back(summary(ctx, r));
    c.reply({{"conversations", list},
             {"page", page},
             {"limit", limit},
             {"total", total},
             {"hasMore", static_cast<int64_t>(page) * limit < total}});
  });

  api.post("/conversations", Access::User, [&ctx](Call &c) {
    std::string title = text_field(c.body, "title", 1000);
    c.reply(create_conversation(ctx, c.me().id, title), 201);
  });

  api.get(R"(/conversations/([^/]+))", Access::User, [&ctx](Call &c) {
    auto row = ctx.db->one("SELECT id, title, created_at, updated_at FROM conversations WHERE id = ? AND user_id = ?",
                           {c.param(1), c.me().id});
    if (!row) throw HttpError(404, "Conversation not found");
    json messages = json::array();
    for (
        const auto &m : ctx.db->query(
            "SELECT id, role, content, extra, created_at FROM messages WHERE conversation_id = ? AND user_id = ? ORDER BY seq",
            {c.param(1), c.me().id})) {
      json msg = {{"id", m.text(0)},
                  {"role", m.text(1)},
                  {"content", m.text(2)},
                  {"createdAt", m.text(4)},
                  {"chartData", nullptr}};
      if (!m.is_null(3)) {
        // Parsing with exceptions off turns malformed text into a discarded value, which is not an
        // object, so the message is still returned. Keys from extra land at the top level of msg
        // and replace defaults such as the null chartData.
        auto extra = json::parse(m.text(3), nullptr, false);
        if (extra.is_object())
          for (auto &[k, v] : extra.items()) msg[k] = v;
      }
      messages.push_back(msg);
    }
    c.reply({{"id", row->text(0)},
             {"title", row->text(1)},
             {"createdAt", row->text(2)},
             {"updatedAt", row->text(3)},
             {"messages", messages}});
  });

  api.del(R"(/conversations/([^/]+))", Access::User, [&ctx](Call &c) {
    auto n = ctx.db->exec("DELETE FROM conversations WHERE id = ? AND user_id = ?", {c.param(1), c.me().id});
    // The user_id condition is in the DELETE itself, so zero affected rows covers both an unknown
    // id and a conversation of someone else.
    if (n == 0) throw HttpError(404, "Conversation not found");
    c.reply({{"deleted", true}, {"id", c.param(1)}});
  });

  api.post("/chat/feedback", Access::User, [&ctx](Call &c) {
    auto conv = text_field(c.body, "conversationId", 100);
    auto msg = text_field(c.body, "messageId", 100);
    auto rating = text_field(c.body, "rating", 20);
    if (msg.empty() || (rating != "positive" && rating != "negative"))
      throw HttpError(400, "messageId and a rating of \"positive\" or \"negative\" are required", "validation");
    if (!conversation_owned(ctx, c.me().id, conv)) throw HttpError(404, "Conversation not found");
    auto comment = text_field(c.body, "comment", 4000);
    auto category_text = text_field(c.body, "category", 64);
    // Empty category and comment become NULL, and the feedback listing then leaves those keys out.
    auto category = category_text.empty() ? DbValue(nullptr) : DbValue(category_text);
    // A user has one feedback row per message: rating it again overwrites rating, category,
    // comment and time. The upsert relies on a unique constraint over (user_id, message_id).
    ctx.db->exec(
        "INSERT INTO feedback (user_id, conversation_id, message_id, rating, category, comment, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, message_id) DO UPDATE SET rating = excluded.rating, "
        "category = excluded.category, comment = excluded.comment, created_at = excluded.created_at",
        {c.me().id, conv, msg, rating, category, comment.empty() ? DbValue(nullptr) : DbValue(comment), iso_now()});
    c.reply({{"ok", true}});
  });

  api.get(R"(/chat/conversations/([^/]+)/feedback)", Access::User, [&ctx](Call &c) {
    // Checked first so that an unknown conversation gives 404, while an owned one without feedback
    // gives an empty list.
    if (!conversation_owned(ctx, c.me().id, c.param(1))) throw HttpError(404, "Conversation not found");
    json list = json::array();
    for (const auto &r : ctx.db->query(
             "SELECT message_id, rating, category, comment FROM feedback WHERE user_id = ? AND conversation_id = ?",
             {c.me().id, c.param(1)})) {
      json f = {{"messageId", r.text(0)}, {"rating", r.text(1)}};
      if (!r.is_null(2)) f["category"] = r.text(2);
      if (!r.is_null(3)) f["comment"] = r.text(3);
      list.push_back(f);
    }
    c.reply({{"feedback", list}});
  });
}

}  // namespace veko::dev
