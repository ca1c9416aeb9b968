#include <chrono>
#include <memory>
#include <thread>

#include "analyst.hpp"
#include "conversations.hpp"
#include "crypto.hpp"
#include "routes.hpp"

namespace veko::dev {

namespace {

struct StreamState {
  Context *ctx;
  std::vector<StreamStep> steps;  // ends with "done" and the "[DONE]" line
  size_t next = 0;
  int break_after = -1;
  // stored when the "done" event goes out
  std::string user_id, conversation_id, message_id;
  Answer answer;
};

void pause(Context &ctx, int ms) {
  // Short slices so a shutdown does not wait for a slow stream.
  for (int left = ms; left > 0 && !ctx.stopping; left -= 20)
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 20)));
}

std::string string_field(const json &body, const char *key) {
  return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

// Writes the next event; false drops the connection.
bool write_next(StreamState &st, httplib::DataSink &sink) {
  auto &ctx = *st.ctx;
  auto *state = &st;
  if (ctx.stopping) return false;
  if (state->next >= state->steps.size()) {
    sink.done();
    return true;
  }
  if (state->break_after >= 0 && static_cast<int>(state->next) >= state->break_after) return false;  // injected break
  const auto &step = state->steps[state->next];
  if (step.event.is_object() && step.event.contains("done")) {
    const auto &a = state->answer;
    json extra = {{"chartData", a.chart_data}, {"metadata", a.metadata}, {"sources", a.sources},
                  {"toolSteps", a.tool_steps}, {"suggestions", a.suggestions}};
    append_message(ctx, state->user_id, state->conversation_id, state->message_id, "ASSISTANT", a.text, extra);
  }
  std::string block = step.event.is_string() ? "data: " + step.event.get<std::string>() + "\n\n" : sse_block(step.event);
  if (!sink.write(block.data(), block.size())) return false;
  ++state->next;
  if (step.pause_units > 0 && ctx.options.pace_ms > 0) pause(ctx, step.pause_units * ctx.options.pace_ms);
  return true;
}

void start_stream(Call &c, ChatRequest request, std::string conversation_id) {
  auto &ctx = c.ctx;
  if (conversation_id.empty()) conversation_id = create_conversation(ctx, c.me().id, "")["id"];
  else if (!conversation_owned(ctx, c.me().id, conversation_id)) throw HttpError(404, "Conversation not found");

  auto state = std::make_shared<StreamState>();
  state->ctx = &ctx;
  state->answer = compose_answer(*ctx.market, request, now_seconds());
  state->break_after = c.fault.break_after;
  state->user_id = c.me().id;
  state->conversation_id = conversation_id;
  state->message_id = crypto::uuid4();
  append_message(ctx, c.me().id, conversation_id, crypto::uuid4(), "USER", state->answer.question, nullptr);

  state->steps = state->answer.steps;
  state->steps.push_back({{{"done", true},
                           {"messageId", state->message_id},
                           {"conversationId", conversation_id},
                           {"suggestions", state->answer.suggestions}},
                          0});
  state->steps.push_back({"[DONE]", 0});

  c.res.status = 200;
  c.res.set_header("Cache-Control", "no-cache");
  c.res.set_header("X-Accel-Buffering", "no");
  c.res.set_header("Connection", "close");  // the body ends with the last event
  // The bare type: the HTTP library only skips compression (which buffers the whole stream) for exactly this value.
  c.res.set_chunked_content_provider(
      "text/event-stream", [state](size_t, httplib::DataSink &sink) {
        try {
          return write_next(*state, sink);
        } catch (const std::exception &e) {
          state->ctx->log(std::string("[error] stream: ") + e.what());
          return false;  // drop the connection; the client treats it as a break
        }
      });
}

}  // namespace

void register_chat_routes(Api &api) {
  api.post("/chat/stream", Access::User, [](Call &c) {
    ChatRequest req;
    if (!c.body.contains("messages") || !c.body["messages"].is_array() || c.body["messages"].empty())
      throw HttpError(400, "messages must be a non-empty list", "validation");
    for (const auto &m : c.body["messages"]) {
      if (!m.is_object()) throw HttpError(400, "each message needs role and content", "validation");
      auto role = string_field(m, "role"), content = string_field(m, "content");
      if (role != "user" && role != "assistant") throw HttpError(400, "message role must be \"user\" or \"assistant\"", "validation");
      req.messages.push_back({role, content});
    }
    if (req.messages.back().role != "user" || req.messages.back().content.empty())
      throw HttpError(400, "the last message must be a non-empty user message", "validation");
    req.mode = string_field(c.body, "mode") == "fast" ? "fast" : "deep";
    req.force_agent = string_field(c.body, "forceAgent");
    req.persona = string_field(c.body, "persona");
    req.locale = string_field(c.body, "locale") == "es" ? "es" : "en";
    std::vector<std::string> attachment_ids;
    if (c.body.contains("attachmentIds") && c.body["attachmentIds"].is_array())
      for (const auto &id : c.body["attachmentIds"])
        if (id.is_string()) attachment_ids.push_back(id);
    // Checked before anything is stored, so a refused request leaves no conversation or message behind.
    req.attachments = chat_attachments(c.ctx, c.me().id, attachment_ids);
    start_stream(c, std::move(req), string_field(c.body, "conversationId"));
  });

  api.post("/chat/deep-research", Access::User, [](Call &c) {
    auto query = string_field(c.body, "query");
    if (query.empty()) throw HttpError(400, "query is required", "validation");
    ChatRequest req;
    req.messages.push_back({"user", query});
    req.deep_research = true;
    req.locale = string_field(c.body, "locale") == "es" ? "es" : "en";
    start_stream(c, std::move(req), string_field(c.body, "conversationId"));
  });
}

}  // namespace veko::dev
