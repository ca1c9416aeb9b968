#include <chrono>
#include <map>
#include <memory>
#include <semaphore>
#include <thread>

#include "activity.hpp"
#include "analyst.hpp"
#include "conversations.hpp"
#include "crypto.hpp"
#include "routes.hpp"
#include "server.hpp"

namespace veko::dev {

namespace {

// Limits of a chat request: one message and the history a long conversation sends.
constexpr size_t kMaxMessages = 1000;
constexpr size_t kMaxMessageChars = 64 * 1024;
constexpr size_t kMaxAttachments = 20;

// Thrown from the event sink when the client is gone or a fault asks for a break: composing stops there.
struct StreamEnded {};

struct StreamState {
  Context *ctx;
  ChatRequest request;
  int break_after = -1;
  int sent = 0;
  std::string user_id, conversation_id, message_id, user_message_id;
  bool created_conversation = false;
  bool composing = false;                       // holds a composing slot
  std::map<std::string, int64_t> tool_done_ms;  // when each tool call finished, for the activity log
};

// Composing is CPU work: a few streams compose at a time, each after its first event has left, so a burst
// of questions sees its first events at once instead of waiting behind every other answer.
std::counting_semaphore<1024> &compose_slots() {
  static std::counting_semaphore<1024> slots(
      std::clamp<int>(static_cast<int>(std::thread::hardware_concurrency()), 2, 16));
  return slots;
}

void hold_slot(StreamState &st, bool on) {
  if (on == st.composing) return;
  if (on) compose_slots().acquire();
  else compose_slots().release();
  st.composing = on;
}

void pause(Context &ctx, int ms) {
  // Short slices so a shutdown does not wait for a slow stream.
  for (int left = ms; left > 0 && !ctx.stopping; left -= 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
}

std::string string_field(const json &body, const char *key) {
  return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

// Writes one event block; StreamEnded when it cannot or must not go out.
void send_event(StreamState &st, httplib::DataSink &sink, const json &event, int pause_units) {
  auto &ctx = *st.ctx;
  if (ctx.stopping) throw StreamEnded{};
  if (st.break_after >= 0 && st.sent >= st.break_after) throw StreamEnded{};  // injected break
  std::string block = event.is_string() ? "data: " + event.get<std::string>() + "\n\n" : sse_block(event);
  if (!sink.write(block.data(), block.size())) throw StreamEnded{};
  ++st.sent;
  if (pause_units > 0 && ctx.options.pace_ms > 0) {
    hold_slot(st, false);  // a paced stream waits without holding a slot
    pause(ctx, pause_units * ctx.options.pace_ms);
  }
  hold_slot(st, true);
}

// A turn that could not be answered leaves nothing behind: its question, and the conversation it created.
void roll_back(StreamState &st) {
  try {
    auto &db = *st.ctx->db;
    db.transaction([&] {
      db.exec("DELETE FROM messages WHERE id = ? AND user_id = ?", {st.user_message_id, st.user_id});
      if (st.created_conversation)
        db.exec("DELETE FROM conversations WHERE id = ? AND user_id = ?", {st.conversation_id, st.user_id});
    });
  } catch (const std::exception &e) {
    st.ctx->log(std::string("[error] stream rollback: ") + e.what());
  }
}

// Composes the answer while streaming it: each event leaves as soon as the analyst has it.
bool run_stream(StreamState &st, httplib::DataSink &sink) {
  auto &ctx = *st.ctx;
  struct Release {
    StreamState &st;
    ~Release() { hold_slot(st, false); }
  } release{st};
  try {
    auto answer = compose_answer(*ctx.market, st.request, now_seconds(), [&](const StreamStep &step) {
      send_event(st, sink, step.event, step.pause_units);
      if (const auto *ts = step.event.contains("toolStep") ? &step.event["toolStep"] : nullptr;
          ts && ts->value("status", "") == "completed")
        st.tool_done_ms[ts->value("toolCallId", "")] = now_millis();
    });
    json extra = {{"chartData", answer.chart_data},
                  {"metadata", answer.metadata},
                  {"sources", answer.sources},
                  {"toolSteps", answer.tool_steps},
                  {"suggestions", answer.suggestions}};
    json done = {{"done", true},
                 {"messageId", st.message_id},
                 {"conversationId", st.conversation_id},
                 {"suggestions", answer.suggestions}};
    if (st.break_after >= 0 && st.sent >= st.break_after) return false;
    ctx.db->transaction([&] {
      append_message(ctx, st.user_id, st.conversation_id, st.message_id, "ASSISTANT", answer.text, extra);
      record_turn_activity(ctx, st.user_id, answer, st.tool_done_ms, now_millis());
    });
    send_event(st, sink, done, 0);
    send_event(st, sink, json("[DONE]"), 0);
    sink.done();
    return true;
  } catch (const StreamEnded &) {
    return false;  // the client treats a drop without "done" as a break
  } catch (const std::exception &e) {
    ctx.log(std::string("[error] stream: ") + e.what());
    roll_back(st);
    return false;
  }
}

void start_stream(Call &c, ChatRequest request, std::string conversation_id) {
  auto &ctx = c.ctx;
  auto state = std::make_shared<StreamState>();
  state->ctx = &ctx;
  state->break_after = c.fault.break_after;
  state->user_id = c.me().id;
  state->message_id = crypto::uuid4();
  state->user_message_id = crypto::uuid4();
  auto question = visible_question(request);
  // The conversation (when new) and the question are stored together, after every check has passed.
  ctx.db->transaction([&] {
    if (conversation_id.empty()) {
      conversation_id = create_conversation(ctx, c.me().id, "")["id"];
      state->created_conversation = true;
    } else if (!conversation_owned(ctx, c.me().id, conversation_id)) {
      throw HttpError(404, "Conversation not found");
    }
    append_message(ctx, c.me().id, conversation_id, state->user_message_id, "USER", question, nullptr);
  });
  state->conversation_id = conversation_id;
  state->request = std::move(request);
  // Call ids stay unique across turns: the activity log merges a live step with its record by this id.
  state->request.call_prefix = crypto::random_id("call_");

  c.res.status = 200;
  c.res.set_header("Cache-Control", "no-cache");
  c.res.set_header("X-Accel-Buffering", "no");
  c.res.set_header("Connection", "close");  // the body ends with the last event
  close_connection_after_response();
  // The bare type: the HTTP library only skips compression (which buffers the whole stream) for exactly this value.
  c.res.set_chunked_content_provider("text/event-stream",
                                     [state](size_t, httplib::DataSink &sink) { return run_stream(*state, sink); });
}

std::string locale_of(const json &body) { return string_field(body, "locale") == "es" ? "es" : "en"; }

}  // namespace

void register_chat_routes(Api &api) {
  api.post("/chat/stream", Access::User, [](Call &c) {
    ChatRequest req;
    if (!c.body.contains("messages") || !c.body["messages"].is_array() || c.body["messages"].empty())
      throw HttpError(400, "messages must be a non-empty list", "validation");
    if (c.body["messages"].size() > kMaxMessages)
      throw HttpError(400, "messages holds more than " + std::to_string(kMaxMessages) + " entries", "validation");
    for (const auto &m : c.body["messages"]) {
      if (!m.is_object()) throw HttpError(400, "each message needs role and content", "validation");
      auto role = string_field(m, "role");
      auto content = text_field(m, "content", kMaxMessageChars);
      if (role != "user" && role != "assistant")
        throw HttpError(400, "message role must be \"user\" or \"assistant\"", "validation");
      req.messages.push_back({role, content});
    }
    if (req.messages.back().role != "user" || req.messages.back().content.empty())
      throw HttpError(400, "the last message must be a non-empty user message", "validation");
    req.mode = string_field(c.body, "mode") == "fast" ? "fast" : "deep";
    req.force_agent = text_field(c.body, "forceAgent", 64);
    req.persona = text_field(c.body, "persona", 64);
    req.locale = locale_of(c.body);
    std::vector<std::string> attachment_ids;
    if (c.body.contains("attachmentIds") && c.body["attachmentIds"].is_array()) {
      if (c.body["attachmentIds"].size() > kMaxAttachments)
        throw HttpError(400, "at most " + std::to_string(kMaxAttachments) + " attachments per message", "validation");
      for (const auto &id : c.body["attachmentIds"])
        if (id.is_string()) {
          if (id.get_ref<const std::string &>().size() > 100)
            throw HttpError(400, "attachment id is too long", "validation");
          attachment_ids.push_back(id);
        }
    }
    auto conversation = text_field(c.body, "conversationId", 100);
    // Checked before anything is stored, so a refused request leaves no conversation or message behind.
    req.attachments = chat_attachments(c.ctx, c.me().id, attachment_ids);
    start_stream(c, std::move(req), conversation);
  });

  api.post("/chat/deep-research", Access::User, [](Call &c) {
    auto query = text_field(c.body, "query", kMaxMessageChars);
    if (query.empty()) throw HttpError(400, "query is required", "validation");
    ChatRequest req;
    req.messages.push_back({"user", query});
    req.deep_research = true;
    req.locale = locale_of(c.body);
    start_stream(c, std::move(req), text_field(c.body, "conversationId", 100));
  });
}

}  // namespace veko::dev
