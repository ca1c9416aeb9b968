/*
 * Checks the chat endpoints through their event streams, and the analyst functions behind them by
 * direct calls. A request is built with ask, sent with a bearer token, and its answer split by
 * sse_events into JSON events plus the closing "[DONE]" string. The helpers text_of, find_event
 * and tools then pull out the text, one event or the tool order. Several tests read the
 * conversation back afterwards, since an accepted turn is stored and a refused one must leave
 * nothing. Attachment tests also edit database rows to reach states that an upload alone does not
 * give at once.
 */
#include <set>

#include "analyst.hpp"
#include "support.hpp"

namespace veko::dev::test {

namespace {

// Builds a request with a single user message. The extra fields are taken by value and extended,
// and any messages already in them are replaced.
json ask(const std::string &content, json extra = json::object()) {
  extra["messages"] = {{{"role", "user"}, {"content", content}}};
  return extra;
}

// Joins the text pieces in stream order into the full answer. The object check is needed because
// the final "[DONE]" is a plain string.
std::string text_of(const std::vector<json> &events) {
  std::string text;
  for (const auto &e : events)
    if (e.is_object() && e.contains("content")) text += e["content"].get<std::string>();
  return text;
}

// Gives the first event that has the key, or null. The pointer refers into the vector, so the
// vector has to outlive it.
const json *find_event(const std::vector<json> &events, const char *key) {
  for (const auto &e : events)
    if (e.is_object() && e.contains(key)) return &e;
  return nullptr;
}

// Lists the tools in the order they started. A step appears once as running and once as completed,
// so counting just the running events avoids doubles.
std::vector<std::string> tools(const std::vector<json> &events) {
  std::vector<std::string> out;
  for (const auto &e : events)
    if (e.is_object() && e.contains("toolStep") && e["toolStep"]["status"] == "running")
      out.push_back(e["toolStep"]["tool"]);
  return out;
}

}  // namespace

TEST(Chat, StreamIsFramedAndOrdered) {
  TestServer s;
  auto session = s.signup("chat@example.com");
  auto token = session["accessToken"].get<std::string>();
  // Created up front, so the test can check that the stream and the stored turn use this
  // conversation and not a new one.
  auto conv = s.post("/conversations", json::object(), token).body["id"].get<std::string>();

  auto r = s.post(
      "/chat/stream",
      ask("[Context: AAPL (STOCK)]\n\nWhat does the technical picture look like?\n\n[Persona: trader — entry/exit/stop levels, momentum, no thesis essays]",
          {{"conversationId", conv}, {"mode", "deep"}, {"locale", "en"}, {"useTools", true}}),
      token);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.header("Content-Type").rfind("text/event-stream", 0), 0u);
  auto events = sse_events(r.raw);
  // Guards the indexing below, which reads the event before the last.
  ASSERT_GE(events.size(), 10u);

  // Ends with done, then [DONE]; tool steps come before text; each step runs before it completes.
  EXPECT_EQ(events.back(), "[DONE]");
  const auto &done = events[events.size() - 2];
  ASSERT_TRUE(done.value("done", false));
  EXPECT_EQ(done["conversationId"], conv);
  // Here first_text stays 0 until text is seen. A stream without any text therefore also fails the
  // comparison after the loop, as no index is below 0.
  size_t first_text = 0, last_tool = 0;
  std::map<std::string, std::string> state;
  for (size_t i = 0; i < events.size(); ++i) {
    if (!events[i].is_object()) continue;
    if (events[i].contains("content") && !first_text) first_text = i;
    if (events[i].contains("toolStep")) {
      last_tool = i;
      const auto &step = events[i]["toolStep"];
      // A new id starts with an empty state, so its first event must be running, and the one after
      // that must find running. A second completion, or one with no start, fails. Since prev is a
      // reference, assigning to it updates the map.
      auto &prev = state[step["toolCallId"]];
      EXPECT_EQ(prev, step["status"] == "running" ? "" : "running") << step;
      prev = step["status"];
      if (step["status"] == "completed") EXPECT_TRUE(step["output_preview"].is_string());
    }
  }
  EXPECT_LT(last_tool, first_text);
  // Catches steps that started but never completed, which the check inside the loop cannot see.
  for (const auto &[id, status] : state) EXPECT_EQ(status, "completed") << id;

  // One fragment for each kind of Markdown the answer should hold: heading, table, list and fenced
  // block, along with the trade plan.
  auto text = text_of(events);
  for (const char *part : {"## Apple Inc. (AAPL)", "|---|", "\n- ", "```text", "Trade plan"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  auto chart = find_event(events, "chartData");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ((*chart)["chartData"]["symbol"], "AAPL");
  EXPECT_FALSE((*chart)["chartData"]["bars"].empty());
  EXPECT_EQ((*chart)["chartData"]["indicators"].size(), 3u);  // technical question: sma, bbands, macd
  auto meta = find_event(events, "structuredMetadata");
  ASSERT_NE(meta, nullptr);
  double confidence = (*meta)["structuredMetadata"]["confidence"];
  EXPECT_TRUE(confidence > 0 && confidence <= 1);
  EXPECT_EQ((*meta)["structuredMetadata"]["followUpSuggestions"].size(), 3u);
  bool sources = false, suggestions = false;
  // These events are recognised by their type field rather than by a key of their own, so
  // find_event cannot pick them out.
  for (const auto &e : events) {
    if (!e.is_object() || !e.contains("type")) continue;
    if (e["type"] == "sources") sources = !e["items"].empty() && e["items"][0]["url"].is_string();
    if (e["type"] == "suggestions") suggestions = e["items"].size() == 3;
  }
  EXPECT_TRUE(sources);
  EXPECT_TRUE(suggestions);

  // The turn is stored: the visible question, then the answer under the streamed message id.
  auto stored = s.get("/conversations/" + conv, token);
  ASSERT_EQ(stored.body["messages"].size(), 2u);
  EXPECT_EQ(stored.body["messages"][0]["role"], "USER");
  // The bracketed context and persona lines steer the answer but are not part of what the user
  // sees, so they are stripped before the message and the title are stored.
  EXPECT_EQ(stored.body["messages"][0]["content"], "What does the technical picture look like?");
  EXPECT_EQ(stored.body["messages"][1]["id"], done["messageId"]);
  // The stored answer must equal the joined stream, so reopening a conversation shows the same
  // text as the live one did.
  EXPECT_EQ(stored.body["messages"][1]["content"], text);
  EXPECT_EQ(stored.body["messages"][1]["chartData"]["symbol"], "AAPL");
  EXPECT_EQ(stored.body["title"], "What does the technical picture look like?");
}

TEST(Chat, AnswersInSpanish) {
  TestServer s;
  auto token = s.signup("es@example.com")["accessToken"].get<std::string>();
  auto events = sse_events(s.post("/chat/stream", ask("¿Cómo ves bitcoin hoy?", {{"locale", "es"}}), token).raw);
  auto text = text_of(events);
  for (const char *part : {"## Bitcoin (BTC-USD)", "Puntos clave", "Conclusión", "cotiza a"})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // Looks for an English heading as well, because a partly translated answer would still contain
  // all the Spanish parts.
  EXPECT_EQ(text.find("Key points"), std::string::npos);
  auto step = find_event(events, "toolStep");
  ASSERT_NE(step, nullptr);
  // The step labels follow the locale too, with the symbol appended.
  EXPECT_EQ((*step)["toolStep"]["displayName"], "Obteniendo precio · BTC-USD");
  EXPECT_EQ((*find_event(events, "structuredMetadata"))["structuredMetadata"]["locale"], "es");
}

// One comparison question yields three charts in a fixed order, and the checks below rely on their
// positions.
TEST(Chat, ComparisonCarriesEveryMultiChartForm) {
  TestServer s;
  auto token = s.signup("cmp@example.com")["accessToken"].get<std::string>();
  auto events = sse_events(s.post("/chat/stream", ask("Compare NVDA vs AMD and INTC"), token).raw);
  auto chart = find_event(events, "chartData");
  ASSERT_NE(chart, nullptr);
  const auto &charts = (*chart)["chartData"]["charts"];
  ASSERT_EQ(charts.size(), 3u);
  EXPECT_EQ(charts[0]["type"], "comparison");
  EXPECT_EQ(charts[1]["type"], "asset_comparison");
  EXPECT_EQ(charts[1]["rows"].size(), 3u);
  const auto &m = charts[2];
  EXPECT_EQ(m["type"], "correlation_matrix");
  ASSERT_EQ(m["matrix"].size(), 3u);
  // A correlation matrix has ones on its diagonal and is symmetric: the value for NVDA against AMD
  // at [0][1] must equal the one at [1][0].
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(m["matrix"][i].size(), 3u);
    EXPECT_EQ(m["matrix"][i][i], 1.0);
    for (size_t j = 0; j < 3; ++j) EXPECT_EQ(m["matrix"][i][j], m["matrix"][j][i]);
  }
  auto used = tools(events);
  EXPECT_NE(std::find(used.begin(), used.end(), "get_compare_stocks"), used.end());
}

TEST(Chat, ModesAgentsAndDeepResearch) {
  TestServer s;
  auto token = s.signup("modes@example.com")["accessToken"].get<std::string>();
  auto fast = sse_events(s.post("/chat/stream", ask("How is MSFT?", {{"mode", "fast"}}), token).raw);
  auto deep = sse_events(s.post("/chat/stream", ask("How is MSFT?", {{"mode", "deep"}}), token).raw);
  // Compares counts instead of naming tools, so the test holds as long as deep mode does more work
  // than fast mode on the same question.
  EXPECT_LT(tools(fast).size(), tools(deep).size());

  // The question itself is not technical, so the agent and the indicators can only come from
  // forceAgent.
  auto forced =
      sse_events(s.post("/chat/stream", ask("How is MSFT?", {{"forceAgent", "technical_analysis"}}), token).raw);
  EXPECT_EQ((*find_event(forced, "structuredMetadata"))["structuredMetadata"]["agent"], "technical_analysis");
  EXPECT_TRUE((*find_event(forced, "chartData"))["chartData"].contains("indicators"));

  // Names no instrument, which makes the market overview the first tool.
  auto overview = sse_events(s.post("/chat/stream", ask("What's going on in the market?"), token).raw);
  EXPECT_EQ(tools(overview).front(), "get_market_overview");

  auto r =
      s.post("/chat/deep-research", {{"query", "[Context: TSLA (STOCK)]\n\nIs Tesla a buy?"}, {"locale", "en"}}, token);
  ASSERT_EQ(r.status, 200) << r.raw;
  auto research = sse_events(r.raw);
  auto used = tools(research);
  // The plan comes first and the synthesis last, with the research steps between them. That is why
  // the total exceeds even deep mode.
  EXPECT_EQ(used.front(), "research_plan");
  EXPECT_EQ(used.back(), "synthesize_report");
  EXPECT_GT(used.size(), tools(deep).size());
  EXPECT_EQ((*find_event(research, "structuredMetadata"))["structuredMetadata"]["mode"], "deep_research");
  EXPECT_NE(text_of(research).find("# Research report: Tesla"), std::string::npos);
  EXPECT_TRUE(research[research.size() - 2].value("done", false));
}

TEST(Chat, RejectsMalformedRequests) {
  TestServer s;
  auto token = s.signup("bad@example.com")["accessToken"].get<std::string>();
  // Each body is refused for its own reason: no messages, an empty list, no user message in the
  // assistant and system cases, and a user message without text.
  const json bodies[] = {
      json::object(),
      {{"messages", json::array()}},
      {{"messages", {{{"role", "assistant"}, {"content", "hi"}}}}},
      {{"messages", {{{"role", "system"}, {"content", "hi"}}}}},
      {{"messages", {{{"role", "user"}, {"content", ""}}}}},
  };
  for (const auto &b : bodies) {
    auto r = s.post("/chat/stream", b, token);
    EXPECT_EQ(r.status, 400) << b;
    EXPECT_TRUE(r.body.contains("message")) << r.raw;
  }
  // The body is valid here, so the 401 comes from the absent token alone.
  EXPECT_EQ(s.post("/chat/stream", ask("hi")).status, 401);
  EXPECT_EQ(s.post("/chat/deep-research", {{"locale", "en"}}, token).status, 400);
}

// Attachments are checked before the answer starts. One unusable id refuses the whole request: 404
// if the caller has no such file, 409 if the file is theirs but not ready.
TEST(Chat, ReadsOnlyTheUsersReadyAttachments) {
  TestServer s;
  auto a = s.signup("att-a@example.com")["accessToken"].get<std::string>();
  auto b = s.signup("att-b@example.com")["accessToken"].get<std::string>();
  // Expects 201 even for content that is not a real PDF, since the upload is accepted and the
  // failure shows in the attachment's state.
  auto id_of = [&](const std::string &token, const char *name, const char *type, const std::string &content) {
    auto up = upload(s, token, name, type, content);
    EXPECT_EQ(up.status, 201) << up.raw;
    return up.body["id"].get<std::string>();
  };
  // The eight bytes are the PNG signature. The file type is recognised from the content, so the
  // image needs them to become ready.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "data";
  auto report = id_of(a, "report.pdf", "application/pdf", kPdf);
  auto chart = id_of(a, "chart.png", "image/png", png);
  auto processing = id_of(a, "slow.pdf", "application/pdf", kPdf);
  auto failed = id_of(a, "fake.pdf", "application/pdf", "just text");
  auto expired = id_of(a, "old.pdf", "application/pdf", kPdf);
  auto foreign = id_of(b, "secret.pdf", "application/pdf", kPdf);
  // Moves the ready time an hour ahead (3600000 ms), which keeps the file processing for the whole
  // test.
  s.ctx().db->exec("UPDATE attachments SET ready_at_ms = ? WHERE id = ?", {now_millis() + 3600000, processing});
  // Puts the expiry a minute in the past, so the file has expired without any waiting.
  s.ctx().db->exec("UPDATE attachments SET expires_at = ? WHERE id = ?",
                   {iso_from_seconds(now_seconds() - 60), expired});

  struct Case {
    const char *name;
    std::vector<std::string> ids;
    int status;
    std::vector<std::pair<std::string, int>> documents;  // filename and pageCount of each document read
  };
  // In the first case report is listed twice but read once, so three ids give two documents in
  // order of first appearance. In "own then foreign" the readable file does not rescue the
  // request.
  const Case cases[] = {
      {"own ready, repeated", {report, chart, report}, 200, {{"report.pdf", 2}, {"chart.png", 1}}},
      {"foreign", {foreign}, 404, {}},
      {"unknown", {"att_doesnotexist"}, 404, {}},
      {"own then foreign", {report, foreign}, 404, {}},
      {"processing", {processing}, 409, {}},
      {"failed", {failed}, 409, {}},
      {"expired", {expired}, 409, {}},
  };
  // Holds the first 404 body, which comes from the foreign id. The later ones must match it
  // exactly, so the answer does not reveal that someone else's file exists.
  std::string unknown_body;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto r = s.post("/chat/stream", ask("Summarise the documents", {{"attachmentIds", c.ids}}), a);
    // Asserts, because the code below would otherwise try to read an error body as an event
    // stream.
    ASSERT_EQ(r.status, c.status) << r.raw;
    if (c.status != 200) {
      EXPECT_EQ(r.body["statusCode"], c.status);
      EXPECT_TRUE(r.body["message"].is_string());
      // A foreign id answers exactly what an unknown one does and never names the file.
      EXPECT_EQ(r.raw.find("secret.pdf"), std::string::npos);
      if (c.status == 404) {
        if (unknown_body.empty()) unknown_body = r.raw;
        EXPECT_EQ(r.raw, unknown_body);
      }
      continue;
    }
    auto events = sse_events(r.raw);
    const json *step = nullptr;
    for (const auto &e : events)
      if (e.is_object() && e.contains("toolStep") && e["toolStep"]["tool"] == "read_attachments" &&
          e["toolStep"]["status"] == "completed")
        step = &e;
    ASSERT_NE(step, nullptr);
    // The preview is JSON carried as text inside the event, so it needs a parse of its own.
    auto output = json::parse((*step)["toolStep"]["output_preview"].get<std::string>());
    ASSERT_EQ(output["documents"].size(), c.documents.size()) << output;
    for (size_t i = 0; i < c.documents.size(); ++i) {
      EXPECT_EQ(output["documents"][i]["filename"], c.documents[i].first);
      EXPECT_EQ(output["documents"][i]["pageCount"], c.documents[i].second);
      EXPECT_EQ(output["documents"][i]["status"], "READY");
    }
  }
  // Only the accepted request left a conversation behind.
  EXPECT_EQ(s.get("/conversations", a).body["total"], 1);
}

TEST(Chat, StreamIsNeverCompressed) {
  TestServer s;
  s.ctx().options.pace_ms = 5;  // paced, so a buffering encoder would hold everything until the end
  auto token = s.signup("gzip@example.com")["accessToken"].get<std::string>();
  for (const char *accepted : {"gzip", "br", "gzip, deflate, br"}) {
    httplib::Client cli("127.0.0.1", s.port());
    // Keeps the client from decoding the body, so the pieces and the header are what the server
    // really sent.
    cli.set_decompress(false);
    cli.set_read_timeout(20);
    std::vector<std::string> pieces;
    std::string encoding;
    httplib::Request req;
    req.method = "POST";
    req.path = "/chat/stream";
    req.headers = {
        {"Authorization", "Bearer " + token}, {"Accept-Encoding", accepted}, {"Content-Type", "application/json"}};
    req.body = ask("How is AAPL doing?").dump();
    // Runs when the headers arrive, before any body. Returning true lets the transfer go on.
    req.response_handler = [&](const httplib::Response &res) {
      encoding = res.get_header_value("Content-Encoding");
      return true;
    };
    // Called for each chunk as it arrives, so the number of pieces shows whether the answer was
    // streamed. The data is not a terminated string and needs its length.
    req.content_receiver = [&](const char *data, size_t n, uint64_t, uint64_t) {
      pieces.emplace_back(data, n);
      return true;
    };
    auto r = cli.send(req);
    ASSERT_TRUE(r) << accepted;
    ASSERT_EQ(r->status, 200) << accepted;
    EXPECT_EQ(encoding, "") << accepted;
    ASSERT_GE(pieces.size(), 2u) << accepted << ": the stream arrived in one piece";
    // Plain event text at the start shows that the body is not encoded, whatever the header says.
    EXPECT_EQ(pieces.front().rfind("data: ", 0), 0u) << accepted;
    // An event can be split across two pieces, so they are joined before parsing.
    std::string all;
    for (const auto &p : pieces) all += p;
    auto events = sse_events(all);
    ASSERT_FALSE(events.empty()) << accepted;
    EXPECT_EQ(events.back(), "[DONE]") << accepted;
  }
}

TEST(Analyst, FindsInstrumentsInText) {
  MarketModel m(7);
  struct Case {
    const char *text;
    std::vector<std::string> symbols;
  };
  // The results follow the order of the text. A dollar sign marks the one-letter ticker T, company
  // and asset names map to their symbols, and EUR/USD counts as one instrument. Capitals such as
  // AI, US and RSI, and ordinary words such as cost, must not be taken for tickers.
  const Case cases[] = {
      {"How is $T doing after earnings?", {"T"}},
      {"bitcoin and gold this week", {"BTC-USD", "GC=F"}},
      {"What about 0700.HK and BRK.B?", {"0700.HK", "BRK.B"}},
      {"compare apple with microsoft", {"AAPL", "MSFT"}},
      {"EUR/USD outlook", {"EURUSD=X"}},
      {"Is NVDA overbought? What's the RSI?", {"NVDA"}},
      {"I think AI is great for the US economy", {}},
      {"what does the cost of living mean for stocks", {}},
      {"¿Qué opinas de Santander y Telefónica?", {"SAN.MC", "TEF.MC"}},
  };
  for (const auto &c : cases) {
    std::vector<std::string> got;
    for (auto *i : find_instruments(m, c.text)) got.push_back(i->symbol);
    EXPECT_EQ(got, c.symbols) << c.text;
  }
}

// Bracketed lines around the question are parsed into fields and removed from the text. The
// persona is lowercased, so "PM" becomes "pm".
TEST(Analyst, ParsesContextCompareAndPersonaLines) {
  auto p = parse_question(
      "[Compare assets: AAPL (STOCK) and BTC-USD (CRYPTO)]\n\nWhich is riskier?\n\n[Persona: PM — risk-adjusted, position-sizing, correlation-aware]");
  EXPECT_TRUE(p.compare);
  EXPECT_EQ(p.context_symbols, (std::vector<std::string>{"AAPL", "BTC-USD"}));
  EXPECT_EQ(p.text, "Which is riskier?");
  EXPECT_EQ(p.persona, "pm");
  // Brackets alone do not make a prefix: an unknown one stays in the text, so users do not lose
  // words they typed.
  auto plain = parse_question("[not a prefix] keep me");
  EXPECT_EQ(plain.text, "[not a prefix] keep me");
  EXPECT_TRUE(plain.context_symbols.empty());
}

TEST(Analyst, FollowUpKeepsEarlierInstruments) {
  MarketModel m(7);
  ChatRequest req;
  // The last message names no instrument, so AMZN has to come from the earlier question, while the
  // agent is chosen from the new wording.
  req.messages = {{"user", "How is AMZN?"}, {"assistant", "…"}, {"user", "and the technicals?"}};
  auto a = compose_answer(m, req, 1765800000);
  EXPECT_EQ(a.symbols, (std::vector<std::string>{"AMZN"}));
  EXPECT_EQ(a.metadata["agent"], "technical_analysis");
}

// A tool preview is JSON, optionally followed by a marker line saying how much was cut. A reader
// has to remove the marker before parsing.
TEST(Chat, ToolPreviewsAreJsonWithAMarkerAndNamedForTheirSource) {
  TestServer s;
  auto token = s.signup("preview@example.com")["accessToken"].get<std::string>();
  // The source table the interface knows, and the analyst's own steps.
  const std::set<std::string> known = {
      "get_realtime_price", "get_historical_bars",    "get_technical_summary", "get_market_overview",
      "get_news",           "get_stock_fundamentals", "get_economic_calendar", "search_sec_filings",
      "get_insider_trades", "get_compare_stocks",     "get_portfolio_analysis"};
  const std::set<std::string> own = {"research_plan", "synthesize_report", "read_attachments"};
  struct Case {
    const char *path;
    json body;
  };
  // The questions are chosen to reach different tools, so that many previews are checked against
  // the known names.
  const Case cases[] = {
      {"/chat/stream", ask("How is AAPL? fundamentals, insider and SEC filings please", {{"persona", "analyst"}})},
      {"/chat/stream", ask("Compare NVDA vs AMD and INTC correlation")},
      {"/chat/stream", ask("What does the Fed mean for the market?")},
      {"/chat/stream", ask("How should I build my portfolio?")},
      {"/chat/deep-research", {{"query", "Is Tesla a buy?"}}},
  };
  bool cut_history = false;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body.dump());
    auto events = sse_events(s.post(c.path, c.body, token).raw);
    for (const auto &e : events) {
      // The conditions run in this order because "[DONE]" is not an object and has no toolStep to
      // look into.
      if (!e.is_object() || !e.contains("toolStep") || e["toolStep"]["status"] != "completed") continue;
      const auto &step = e["toolStep"];
      auto tool = step["tool"].get<std::string>();
      EXPECT_TRUE(known.count(tool) || own.count(tool)) << tool;
      auto preview = step["output_preview"].get<std::string>();
      auto marker = preview.rfind("\n...[truncated: ");
      if (marker != std::string::npos) {
        EXPECT_EQ(preview.back(), ']') << preview;
        preview = preview.substr(0, marker);
      }
      // Parses without exceptions, so a broken preview fails the next check with its tool name
      // instead of ending the test by a throw.
      auto parsed = json::parse(preview, nullptr, false);
      ASSERT_FALSE(parsed.is_discarded()) << tool << ": " << preview;
      if (tool == "get_historical_bars") {
        // 180 daily bars: the preview holds 25 rows and says how many more there were.
        EXPECT_EQ(parsed["rows"].size(), 25u);
        EXPECT_NE(step["output_preview"].get<std::string>().find("\n...[truncated: 155 more rows]"), std::string::npos);
        cut_history = true;
      }
    }
  }
  // The row check above sits behind a condition, so this makes sure that at least one history
  // preview really reached it.
  EXPECT_TRUE(cut_history);
}

// The two limits of tool_preview are a number of rows and a size, and whichever is reached first
// cuts the list.
TEST(Analyst, PreviewsCutTheirListsToFit) {
  json rows = json::array();
  // Each row is nearly 60 characters of JSON. The first 25 take about 1500, below the 4000 cap but
  // above the 1000 used further down, so each limit gets its turn.
  for (int i = 0; i < 300; ++i) rows.push_back({{"n", i}, {"text", std::string(40, 'x')}});
  struct Case {
    json output;
    size_t rows;
    bool marker;
  };
  const Case cases[] = {
      {{{"symbol", "A"}, {"rows", json::array({1, 2, 3})}}, 3, false},
      {{{"symbol", "A"}, {"rows", rows}}, 25, true},
      {rows, 25, true},
  };
  for (const auto &c : cases) {
    auto preview = tool_preview(c.output, 25, 4000);
    auto cut = preview.find("\n...[truncated: ");
    EXPECT_EQ(cut != std::string::npos, c.marker) << preview.substr(0, 80);
    // With no marker, cut is npos and substr returns the whole preview, so both kinds go through
    // the same line.
    auto parsed = json::parse(preview.substr(0, cut), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    // The output may be a bare list or an object with the list under rows, and both are cut the
    // same way.
    const auto &list = parsed.is_array() ? parsed : parsed["rows"];
    EXPECT_EQ(list.size(), c.rows);
  }
  // A size cap below 25 rows shortens further, and the count says how many went.
  auto small = tool_preview({{"rows", rows}}, 25, 1000);
  auto parsed = json::parse(small.substr(0, small.find("\n...[")));
  // The marker comes on top of the cap of 1000, hence the extra 100 characters allowed.
  EXPECT_LT(small.size(), 1100u);
  // The count is relative to the original list: if 16 of 300 rows are kept, the marker has to say
  // 284.
  EXPECT_NE(small.find("[truncated: " + std::to_string(300 - parsed["rows"].size()) + " more rows]"),
            std::string::npos);
}

// Deep research stores its turn in the conversation it is given, just as the chat stream does, and
// only for that conversation's owner.
TEST(Chat, DeepResearchJoinsTheCallersConversation) {
  TestServer s;
  auto a = s.signup("dr-a@example.com")["accessToken"].get<std::string>();
  auto b = s.signup("dr-b@example.com")["accessToken"].get<std::string>();
  auto conv = s.post("/conversations", json::object(), a).body["id"].get<std::string>();

  auto r = s.post("/chat/deep-research", {{"query", "Is MSFT a buy?"}, {"conversationId", conv}}, a);
  ASSERT_EQ(r.status, 200);
  auto events = sse_events(r.raw);
  EXPECT_EQ(events[events.size() - 2]["conversationId"], conv);
  auto stored = s.get("/conversations/" + conv, a).body["messages"];
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["content"], "Is MSFT a buy?");
  EXPECT_EQ(stored[1]["metadata"]["mode"], "deep_research");

  // Another user's conversation and one that does not exist both answer 404, so an id reveals
  // nothing to a stranger.
  EXPECT_EQ(s.post("/chat/deep-research", {{"query", "x"}, {"conversationId", conv}}, b).status, 404);
  EXPECT_EQ(s.post("/chat/deep-research", {{"query", "x"}, {"conversationId", "no-such-id"}}, a).status, 404);
  // The refused requests must not have opened conversations: the owner still has the one and the
  // other user none.
  EXPECT_EQ(s.get("/conversations", a).body["total"], 1);
  EXPECT_EQ(s.get("/conversations", b).body["total"], 0);
}

TEST(Chat, AnswersComposeWhateverTheStoredFileNames) {
  TestServer s;
  auto t = s.signup("names@example.com")["accessToken"].get<std::string>();
  // The bytes 0xff and 0xfe are not valid UTF-8 and could not be written as JSON text. The line
  // break in the next name is refused too.
  EXPECT_EQ(upload(s, t, std::string("bad\xff\xfe.pdf"), "application/pdf", kPdf).status, 400);
  EXPECT_EQ(upload(s, t, std::string("line\nbreak.pdf"), "application/pdf", kPdf).status, 400);
  // A record from before names were checked still gives an answer, not a half-stored turn.
  auto id = upload(s, t, "fine.pdf", "application/pdf", kPdf).body["id"].get<std::string>();
  // Writes the name straight into the row, past the check that upload applies.
  s.ctx().db->exec("UPDATE attachments SET filename = ? WHERE id = ?", {std::string("old\xff.pdf"), id});
  auto r = s.post("/chat/stream", ask("Summarise", {{"attachmentIds", {id}}}), t);
  ASSERT_EQ(r.status, 200);
  // Reaching "[DONE]" shows that the answer was serialised to its end in spite of the invalid byte
  // in the name.
  EXPECT_EQ(sse_events(r.raw).back(), "[DONE]");
  EXPECT_EQ(s.get("/conversations", t).body["total"], 1);
}

}  // namespace veko::dev::test
