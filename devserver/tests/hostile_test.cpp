// Requests an attacker or a broken client would send: each is refused or answered, and the server goes on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <random>
#include <thread>

#include "analyst.hpp"
#include "connections.hpp"
#include "http.hpp"
#include "support.hpp"

namespace veko::dev::test {

namespace {

// nested(3) gives "[[[]]]": the brackets balance, so the text is well-formed JSON and a refusal
// can only be about its depth.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A raw TCP connection to the server, for what an HTTP client would not send.
class RawSocket {
 public:
  explicit RawSocket(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
    timeval tv{10, 0};  // a hang fails the test instead of blocking it
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  // The object owns the descriptor and closes it once. Copying is deleted because two copies would
  // close the same number, which by then might belong to another socket.
  ~RawSocket() { ::close(fd_); }
  RawSocket(const RawSocket &) = delete;
  // MSG_NOSIGNAL turns a write to a connection the server has closed into a false result; without
  // it SIGPIPE would end the whole test program. A partial write also counts as failure.
  bool send(const std::string &s) {
    return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(s.size());
  }
  // Reads until the peer closes (or the receive time-out); answers what arrived.
  std::string read_all() {
    // A closed connection, an error and the time-out all end the loop alike, so an empty result
    // means only that nothing arrived.
    std::string out;
    char buf[4096];
    for (;;) {
      auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Reads until `marker` has arrived.
  std::string read_until(const std::string &marker) {
    // The search runs over everything received so far, so a marker split between two reads is
    // still found. If the connection ends or times out first, the partial text is returned and the
    // caller's own check fails on it. Bytes that came after the marker in the same read are
    // included.
    std::string out;
    char buf[4096];
    while (out.find(marker) == std::string::npos) {
      auto n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  bool peer_closed() {
    char b;
    return ::recv(fd_, &b, 1, 0) == 0;
  }

 private:
  int fd_ = -1;
};

// Each line in extra_headers must bring its own "\r\n", because the blank line that ends the head
// is added straight after it. Content-Length counts bytes, as size() does.
std::string raw_post(const std::string &path, const std::string &body, const std::string &extra_headers = {}) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extra_headers + "\r\n" + body;
}

// "HTTP/1.1 " is nine characters and atoi stops at the space after the code, so "HTTP/1.1 413 ..."
// gives 413. Anything else, including an empty response, gives 0, which no expected status equals.
int status_of(const std::string &response) {
  return response.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(response.c_str() + 9) : 0;
}

// The extra pair of braces makes "messages" an array holding one object.
json ask(const std::string &content) { return {{"messages", {{{"role", "user"}, {"content", content}}}}}; }

}  // namespace

TEST(Hostile, RequestsAreRefusedClearlyAndTheServerGoesOn) {
  TestServer s;
  auto t = s.signup("target@example.com")["accessToken"].get<std::string>();
  // A real conversation of this user, so the feedback cases below are refused for their overlong
  // field and not for an unknown conversation.
  auto conv = s.post("/conversations", json::object(), t).body["id"].get<std::string>();
  const std::string word(30000, 'x');
  const std::string long_id(200, 'm');
  // 501 copies of this tiny fact make a body of about 13 KB, so the case turns on the number of
  // facts and not on the size of the request.
  const json fact = {{"type", "a"}, {"content", "b"}};
  const json many_facts = {{"facts", json(std::vector<json>(501, fact))}};

  struct Case {
    const char *name;
    std::string method, path;
    std::string body;  // sent as is
    std::string type = "application/json";
    httplib::Headers headers = {};
    // Stands after the fields with defaults, so each row has to spell out type and headers to
    // reach it. A row that stopped early would expect status 0 and fail.
    int status;
  };
  // Laid out by hand, one request to a row; formatted, each field would take a line.
  // clang-format off
  const Case cases[] = {
      {"long word in a question", "POST", "/chat/stream", ask("Tell me about " + word).dump(), "application/json", {}, 200},
      {"long word in a context tag", "POST", "/chat/stream", ask("[Context: " + word + " (STOCK)]\n\nAnd now?").dump(),
       "application/json", {}, 200},
      {"long word in the history", "POST", "/chat/stream",
       json{{"messages", {{{"role", "user"}, {"content", word}}, {{"role", "assistant"}, {"content", word}},
                          {{"role", "user"}, {"content", "and the technicals?"}}}}}.dump(),
       "application/json", {}, 200},
      {"long word in deep research", "POST", "/chat/deep-research", json{{"query", "[Context: " + word + "]\n" + word}}.dump(),
       "application/json", {}, 200},
      {"message over its limit", "POST", "/chat/stream", ask(std::string(70000, 'y')).dump(), "application/json", {}, 400},
      {"deep analytics metadata", "POST", "/analytics/event", R"({"event":"x","metadata":)" + nested(60000) + "}",
       "application/json", {}, 400},
      {"deep body anywhere", "POST", "/conversations", R"({"title":"t","x":)" + nested(100) + "}", "application/json", {}, 400},
      {"long feedback message id", "POST", "/chat/feedback",
       json{{"conversationId", conv}, {"messageId", long_id}, {"rating", "positive"}}.dump(), "application/json", {}, 400},
      {"long feedback category", "POST", "/chat/feedback",
       json{{"conversationId", conv}, {"messageId", "m"}, {"rating", "negative"}, {"category", long_id}}.dump(),
       "application/json", {}, 400},
      {"long fact symbol", "POST", "/memory/facts",
       json{{"facts", {{{"type", "goal"}, {"content", "c"}, {"symbols", json::array({long_id})}}}}}.dump(), "application/json", {}, 400},
      {"too many facts", "POST", "/memory/facts", many_facts.dump(),
       "application/json", {}, 400},
      {"long dismissal id", "POST", "/app/announcement/" + long_id + "/dismiss", "", "application/json", {}, 400},
      {"text body", "POST", "/conversations", R"({"title":"t"})", "text/plain", {}, 415},
      {"form body", "POST", "/auth/login", "email=a&password=b", "application/x-www-form-urlencoded", {}, 415},
      {"json where a file is expected", "POST", "/attachments/upload", "{}", "application/json", {}, 415},
      {"cross-origin write", "POST", "/app/announcement/a1/dismiss", "", "application/json",
       {{"Origin", "https://evil.example"}}, 403},
      {"cross-origin state change with a token", "POST", "/conversations", "{}", "application/json",
       {{"Origin", "null"}}, 403},
      {"sign-in body over its route limit", "POST", "/auth/login", json{{"email", std::string(20000, 'e')}}.dump(),
       "application/json", {}, 413},
  };
  // clang-format on
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case: a connection the server closes after one refusal cannot disturb
    // the next request.
    httplib::Client cli("127.0.0.1", s.port());
    cli.set_read_timeout(20);
    auto headers = c.headers;
    // The valid token goes with every case, the cross-origin ones included, so a refusal is never
    // for want of a sign-in. The headers are copied first because the table is const.
    headers.emplace("Authorization", "Bearer " + t);
    auto r = c.method == "POST" ? cli.Post(c.path, headers, c.body, c.type.c_str()) : cli.Get(c.path, headers);
    // The result is empty when no response came back. ASSERT leaves the test here, before r is
    // dereferenced below.
    ASSERT_TRUE(r) << "no answer";
    EXPECT_EQ(r->status, c.status) << r->body.substr(0, 300);
    if (c.status != 200) {
      auto body = json::parse(r->body, nullptr, false);
      // A refusal carries its status twice, in the HTTP line and in the JSON body, and the two
      // must agree.
      EXPECT_EQ(body.value("statusCode", 0), c.status) << r->body.substr(0, 300);
      EXPECT_TRUE(body.value("message", "").size() > 0);
    } else {
      // The rows that expect 200 are all chat or deep-research requests, so their answers are
      // event streams and have to run to the end marker.
      EXPECT_NE(r->body.find("data: [DONE]"), std::string::npos);
    }
    EXPECT_EQ(s.get("/health").status, 200);
  }
  // Refused requests stored nothing: no dismissal, no extra conversation.
  EXPECT_EQ(s.ctx().db->one("SELECT COUNT(*) FROM dismissed_announcements")->integer(0), 0);
  // Zero also shows that the list of 501 facts was refused as a whole and not cut to a permitted
  // length. The conversation total below is 1 made at the start plus 4 answered chats.
  EXPECT_EQ(s.ctx().db->one("SELECT COUNT(*) FROM memory_facts")->integer(0), 0);
  // One conversation made here, one per answered chat.
  EXPECT_EQ(s.get("/conversations?limit=100", t).body["total"], 5);
}

TEST(Hostile, NumbersInTheQueryAreReadWholeOrRefused) {
  TestServer s;
  auto t = s.signup("numbers@example.com")["accessToken"].get<std::string>();
  ASSERT_EQ(s.post("/asset-notes", {{"symbol", "AAPL"}, {"content", "n"}}, t).status, 201);
  // Each route puts the value where it reads a number; the message names what was wrong.
  struct Route {
    // Ends where the number goes; the value is appended as it stands. In the first route it lands
    // after the dot of the cursor, so the second part of the cursor is what gets tested.
    std::string prefix;
    const char *named;
  };
  const Route routes[] = {
      {"/asset-notes?cursor=1.", "cursor"},
      {"/asset-notes?limit=", "limit"},
      {"/conversations?page=", "page"},
      {"/news?tickers=NVDA&limit=", "limit"},
  };
  // Also used for the decimals further down, where only the status is checked.
  struct Value {
    const char *what, *text;
    int status;
  };
  // The edge is 9223372036854775807, the largest int64: it is accepted and one more is refused, so
  // an overflow must not wrap or be clamped. -5 fits the type but is refused on each of these
  // routes, and "12abc" must not be read as 12.
  const Value values[] = {
      {"19 digits", "1234567890123456789", 200},
      {"20 digits", "12345678901234567890", 400},
      {"int64 max", "9223372036854775807", 200},
      {"int64 max + 1", "9223372036854775808", 400},
      {"below int64 min", "-9223372036854775809", 400},
      {"negative", "-5", 400},
      {"digits then junk", "12abc", 400},
      {"junk", "abc", 400},
  };
  for (const auto &route : routes)
    for (const auto &v : values) {
      SCOPED_TRACE(route.prefix + " " + v.what);
      auto r = s.get(route.prefix + v.text, t);
      EXPECT_EQ(r.status, v.status) << r.raw;
      // The message has to name the parameter at fault, so a 400 raised for some other reason does
      // not pass.
      if (v.status == 400) EXPECT_NE(r.body.value("message", "").find(route.named), std::string::npos) << r.raw;
    }
  // Decimals: finite numbers only.
  const Value decimals[] = {
      {"decimal", "2.5", 200}, {"exponent", "1e3", 200}, {"empty", "", 200},  {"too large", "1e999", 400},
      {"nan", "nan", 400},     {"infinity", "inf", 400}, {"junk", "3x", 400},
  };
  // An empty value counts as not given and answers 200. C++ number parsers accept "nan" and "inf"
  // as valid text, so a successful parse is not enough: the result has to be finite as well.
  for (const char *prefix : {"/movers/unusual-volume?multiplier=", "/movers/premarket?minPctChange="})
    for (const auto &v : decimals) {
      SCOPED_TRACE(std::string(prefix) + " " + v.what);
      EXPECT_EQ(s.get(prefix + std::string(v.text)).status, v.status);
    }
  EXPECT_EQ(s.get("/health").status, 200);
}

TEST(Hostile, ABodyLargerThanItsRouteIsRefusedBeforeItIsRead) {
  TestServer s;
  RawSocket sock(s.port());
  // Announces 100 MB and sends none of it: the answer must not wait for the body.
  ASSERT_TRUE(sock.send(
      "POST /conversations HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100000000\r\n\r\n"));
  // The request leaves its connection open and sends no body. A server that waited for the 100 MB
  // would run into the 10-second time-out here, the response would be empty and status_of would
  // give 0 instead of 413.
  auto response = sock.read_all();
  EXPECT_EQ(status_of(response), 413) << response;
  EXPECT_NE(response.find("\"statusCode\":413"), std::string::npos) << response;

  // A length that is not a number is a malformed request, hence 400 and not 413.
  RawSocket bad(s.port());
  ASSERT_TRUE(bad.send("POST /conversations HTTP/1.1\r\nHost: x\r\nContent-Length: ten\r\n\r\n"));
  EXPECT_EQ(status_of(bad.read_all()), 400);
  EXPECT_EQ(s.get("/health").status, 200);
}

TEST(Hostile, ErrorTextsNameNoInternals) {
  TestServer s;
  auto t = s.signup("types@example.com")["accessToken"].get<std::string>();
  // A number stands where the route expects text. The JSON library's own message for such a type
  // error contains both "json" and "exception", so finding either word would mean its text was
  // passed through to the client.
  auto r = s.post("/analytics/firebase-instance-id", {{"appInstanceId", 5}, {"platform", "linux"}}, t);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.raw.find("json"), std::string::npos) << r.raw;
  EXPECT_EQ(r.raw.find("exception"), std::string::npos) << r.raw;
}

TEST(Hostile, ALockedDatabaseAnswers503AndLetsGoOfTheConnection) {
  Options o;
  // A request gives up on the lock after this short wait, which keeps the test quick although each
  // write below has to run into it.
  o.db_busy_ms = 20;
  TestServer s(o);
  auto t = s.signup("locked@example.com")["accessToken"].get<std::string>();

  // Another process holds the write lock.
  sqlite3 *other = nullptr;
  ASSERT_EQ(sqlite3_open((s.dir() / "devserver.db").c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take it only at the
  // first write, and the requests below would succeed.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  // A plain write, then one whose BEGIN fails: both 503 with a JSON body, and neither keeps the connection.
  for (int round = 0; round < 2; ++round) {
    auto plain = s.post("/conversations", json::object(), t);
    EXPECT_EQ(plain.status, 503) << plain.raw;
    EXPECT_EQ(plain.body["statusCode"], 503);
    EXPECT_EQ(plain.header("Retry-After"), "1");
    auto tx = s.post("/auth/register", {{"email", "new@example.com"}, {"password", "long enough"}});
    EXPECT_EQ(tx.status, 503) << tx.raw;
  }
  EXPECT_EQ(s.get("/auth/me", t).status, 200);  // reads go on meanwhile
  EXPECT_EQ(s.get("/health").status, 200);

  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(s.post("/conversations", json::object(), t).status, 201);
  // The same address was tried twice while the lock was held. 201 now shows that the failed
  // attempts left no account behind.
  EXPECT_EQ(s.post("/auth/register", {{"email", "new@example.com"}, {"password", "long enough"}}).status, 201);
}

TEST(Hostile, HealthReportsADatabaseItCannotReach) {
  TestServer s;
  {
    // A write that holds the connection (as a stuck one would).
    Db::Transaction held(*s.ctx().db);
    // The transaction lives until the closing brace, so this request finds the connection taken
    // and has to report that instead of waiting for it.
    auto r = s.get("/health");
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.body["ok"], false);
    EXPECT_EQ(r.body["database"], "unreachable");
  }
  // The transaction has ended with its scope, and health recovers without a restart.
  EXPECT_EQ(s.get("/health").status, 200);
}

TEST(Hostile, SlowClientsDoNotStarveTheOthers) {
  TestServer s;  // 16 workers
  auto t = s.signup("slow@example.com")["accessToken"].get<std::string>();
  // More trickling sockets than workers, and more than one address may keep open.
  std::vector<std::unique_ptr<RawSocket>> slow;
  // Each socket sends a request line and one header but no blank line, so the server never has a
  // complete head. The vector keeps them all open until the test ends.
  for (int i = 0; i < 300; ++i) {
    slow.push_back(std::make_unique<RawSocket>(s.port()));
    // The result is ignored: the server may already have closed a socket that is over the limit
    // per address.
    slow.back()->send("POST /chat/stream HTTP/1.1\r\nHost: x\r\n");
  }
  // One more header each shows activity on the connection and still leaves the head unfinished.
  for (auto &sock : slow) sock->send("X-Slow: 1\r\n");

  // Both requests run while the slow sockets are still held. If each of those occupied a worker,
  // 16 of them would be enough to leave these without an answer.
  EXPECT_EQ(s.get("/health").status, 200);
  auto answer = s.post("/chat/stream", ask("How is AAPL?"), t);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(sse_events(answer.raw).back(), "[DONE]");
}

TEST(Hostile, AnEventStreamClosesItsConnectionAfterDone) {
  TestServer s;
  auto t = s.signup("keep@example.com")["accessToken"].get<std::string>();
  RawSocket sock(s.port());
  auto body = ask("How is MSFT?").dump();
  // The client asks for keep-alive explicitly, so closing the connection is the server's own
  // decision.
  ASSERT_TRUE(
      sock.send(raw_post("/chat/stream", body, "Authorization: Bearer " + t + "\r\nConnection: keep-alive\r\n")));
  // The marker is the last event with its blank line, the end of that chunk, and the zero-length
  // chunk that ends a chunked body. Reading this far takes in the whole first answer, so whatever
  // arrives later would belong to a second one.
  auto response = sock.read_until("data: [DONE]\n\n\r\n0\r\n\r\n");
  ASSERT_EQ(status_of(response), 200) << response.substr(0, 200);
  // A second request on the same connection finds it closed.
  sock.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(sock.read_all(), "");

  // Ordinary answers keep the connection for the next request.
  RawSocket kept(s.port());
  ASSERT_TRUE(kept.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
  // read_all would sit out the time-out here, since the connection stays open. Reading stops at
  // the first "}", which closes the JSON body of the health answer.
  EXPECT_EQ(status_of(kept.read_until("}")), 200);
  ASSERT_TRUE(kept.send("GET /health HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(status_of(kept.read_until("}")), 200);
}

TEST(Hostile, DevelopmentRoutesAnswerOnlyTheAdministrator) {
  TestServer s;
  auto user = s.signup("curious@example.com")["accessToken"].get<std::string>();
  // Stores an event with a recognisable name, to be looked for in the answers that must not show
  // it.
  s.post("/analytics/event", {{"event", "private_event"}}, user);
  struct Case {
    std::string method, path;
  };
  for (const auto &c :
       {Case{"GET", "/__dev/analytics"}, Case{"PUT", "/__dev/app-config"}, Case{"DELETE", "/__dev/app-config"}}) {
    SCOPED_TRACE(c.path);
    auto anonymous = s.send(c.method, c.path, json::object());
    EXPECT_EQ(anonymous.status, 401);
    auto other = s.send(c.method, c.path, json::object(), user);
    EXPECT_EQ(other.status, 403);
    EXPECT_EQ(other.raw.find("private_event"), std::string::npos);
    // The administrator's 200 proves that the route exists and accepts this request, so the 401
    // and 403 above depend on who is asking.
    EXPECT_EQ(s.send(c.method, c.path, json::object(), s.admin()).status, 200);
  }
}

TEST(Analyst, ScansLongTextInLinearTime) {
  MarketModel m(7);
  // A long word, and a long run of ticker-like tokens and context items, end to end.
  for (const std::string &text : {std::string(1 << 20, 'A'), std::string(200000, '$') + "AAPL", [] {
                                    std::string t;
                                    for (int i = 0; i < 50000; ++i) t += "NVDA.B-";
                                    return t;
                                  }()}) {
    // No clock is read. A scan that took quadratic time over 2^20 characters would need about
    // 10^12 steps, and would show as a test that does not finish.
    EXPECT_NO_FATAL_FAILURE(find_instruments(m, text));
    auto p = parse_question("[Context: " + text + " (STOCK) and AAPL (STOCK)]\n\nq");
    // The item after the long one must still be found: giving up on a long text would lose AAPL.
    EXPECT_EQ(p.context_symbols.back(), "AAPL");
  }
  ChatRequest req;
  req.messages = {
      {"user", "[Compare assets: " + std::string(100000, 'Z') + " (STOCK)]\n\n" + std::string(100000, 'w')}};
  auto a = compose_answer(m, req, 1765800000);
  EXPECT_FALSE(a.text.empty());
}

TEST(Fuzz, RequestScanningAndTheAnalystHoldOnRandomInput) {
  // A fixed seed, so a failing input comes up again when the same program is run again.
  std::mt19937_64 rng(20261215);
  MarketModel m(7);
  // Mostly characters that mean something to the parsers, which gets edits deeper than random
  // bytes would. The last three bytes are a two-byte UTF-8 letter and 0xFF, which UTF-8 never
  // uses; they are drawn singly, so letters get torn apart.
  const std::string alphabet = "{}[]\":,\\ \r\nAZaz09$^.-=/()[]:STOCKContext:Compare assets:Persona\xC3\xA9\xFF";
  const std::string seeds[] = {"POST /chat/stream HTTP/1.1\r\nContent-Length: 12\r\n\r\n{\"a\":[1,2]}",
                               "[Context: AAPL (STOCK)]\n\nHow is BTC-USD vs $T and EURUSD=X?\n\n[Persona: trader]",
                               R"({"messages":[{"role":"user","content":"x"}],"facts":[{"type":"a"}]})"};
  for (int i = 0; i < 3000; ++i) {
    std::string text = seeds[i % 3];
    int edits = 1 + static_cast<int>(rng() % 40);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size, which insert takes as appending. Overwriting there would
      // be out of range, hence the check in the other two branches; erase stops at the end by
      // itself.
      size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
      switch (rng() % 3) {
        case 0: text.insert(at, 1 + rng() % 8, alphabet[rng() % alphabet.size()]); break;
        case 1:
          if (at < text.size()) text.erase(at, 1 + rng() % 8);
          break;
        default:
          if (at < text.size()) text[at] = static_cast<char>(rng() % 256);
      }
    }
    // The results of these scanners are ignored: whatever they answer, they must return on any
    // bytes.
    scan_request_head(text);
    json_depth_within(text, 8);
    try {
      // Edited text may still parse. If not, HttpError with 400 is the one exception allowed;
      // another type would escape the catch and fail the test.
      parse_json_body(text);
    } catch (const HttpError &e) {
      EXPECT_EQ(e.status, 400);
    }
    find_instruments(m, text);
    parse_question(text);
    // Composing runs on every tenth input, 300 in all, and every seventh of those asks for deep
    // research.
    if (i % 10 == 0) {
      ChatRequest req;
      req.messages = {{"user", text}};
      req.deep_research = i % 70 == 0;
      auto a = compose_answer(m, req, 1765800000);
      ASSERT_FALSE(a.steps.empty()) << text;
    }
  }
}

TEST(Fuzz, RandomBytesOnTheWireLeaveTheServerServing) {
  TestServer s;
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200; ++i) {
    RawSocket sock(s.port());
    // Odd rounds put the random bytes into the path of a GET, even ones after a complete POST
    // request line, where headers are expected.
    std::string junk = i % 2 ? "GET /" : "POST /chat/stream HTTP/1.1\r\n";
    for (size_t k = 0, n = rng() % 600; k < n; ++k) junk += static_cast<char>(rng() % 256);
    // Every third round ends the head properly. The others usually leave it unfinished, and the
    // socket closes at the end of the round without reading, so the server also meets clients that
    // vanish midway.
    if (i % 3 == 0) junk += "\r\n\r\n";
    sock.send(junk);
  }
  EXPECT_EQ(s.get("/health").status, 200);
}

}  // namespace veko::dev::test
