#pragma once
// The scripted research analyst: reads a question, picks tools, and produces the event stream.
// Deterministic for a given question, seed and time.
#include <functional>
#include <string>
#include <vector>

#include "context.hpp"
#include "market.hpp"

namespace veko::dev {

struct ChatMessage {
  std::string role;  // "user" or "assistant"
  std::string content;
};

struct ChatRequest {
  std::vector<ChatMessage> messages;
  std::string mode = "deep";  // "deep" or "fast"
  std::string force_agent;
  std::string persona;
  std::string locale = "en";
  bool deep_research = false;
  json attachments = json::array();  // the user's READY attachment records
  std::string call_prefix = "call";  // tool-call ids are "{prefix}_{n}"; unique per turn when they are recorded
};

struct StreamStep {
  json event;
  int pause_units = 0;  // pause after this event, in units of the server's pace
};

struct Answer {
  std::vector<StreamStep> steps;  // everything before "done"
  std::string question;           // the visible question (context and persona lines removed)
  std::string text;               // full Markdown answer
  json chart_data;                // null when none
  json metadata;
  json sources = json::array();
  json tool_steps = json::array();  // completed steps, stored with the message
  std::vector<std::string> suggestions;
  std::vector<std::string> symbols;
  // The stance taken on a single instrument (null when none): ticker, action ("BUY", "SELL", "HOLD" or
  // "VETOED"), stanceLabel, verb, thesis, signals ({name, value, source}), riskFactors, guardFailures.
  json decision;
};

// Receives each event as soon as it exists (tool steps before their work is done).
using EmitFn = std::function<void(const StreamStep &)>;

// How much of a message the analyst reads when looking for instruments and intent.
constexpr size_t kMaxScannedText = 4000;

// Splits "[Context: …]" / "[Compare assets: …]" prefixes and the "[Persona: …]" line from a user message.
struct ParsedQuestion {
  std::string text;
  std::vector<std::string> context_symbols;
  bool compare = false;
  std::string persona;
};
ParsedQuestion parse_question(const std::string &content);

// Instruments named in free text (tickers, $tickers, aliases, company names), in order of appearance.
std::vector<const Instrument *> find_instruments(const MarketModel &market, const std::string &text);

// The question as stored: the last user message without its context and persona lines.
std::string visible_question(const ChatRequest &request);

// A tool output as its step's preview: JSON text; when long, its lists are cut (at most `max_rows` rows,
// `max_chars` characters) and a last line "...[truncated: N more rows]" says so.
std::string tool_preview(const json &output, size_t max_rows = 25, size_t max_chars = 4000);

// Without `emit`, the events are collected in Answer::steps.
Answer compose_answer(const MarketModel &market, const ChatRequest &request, int64_t now, const EmitFn &emit = {});

}  // namespace veko::dev
