#include "http.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>

#include "local_server.h"
#include "support.h"

namespace veko::shell {
namespace {

using namespace std::chrono_literals;
using test_support::call;
using test_support::LocalServer;

// Hang guard only: a broken component must fail the test instead of blocking the suite.
CommandResult wait(std::future<CommandResult>& f) {
  if (f.wait_for(15s) != std::future_status::ready) return CommandResult::failure("no answer within 15 s");
  return f.get();
}

std::future<CommandResult> call_async(Component& c, const std::string& command, json args) {
  auto p = std::make_shared<std::promise<CommandResult>>();
  auto f = p->get_future();
  c.invoke(
      Invocation{"main", "http", command, std::move(args), [p](CommandResult r) { p->set_value(std::move(r)); }, {}});
  return f;
}

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    http_ = std::make_unique<HttpComponent>(table_, HttpScope::from_patterns({server_.origin(), other_.origin()}));
  }
  void TearDown() override { http_.reset(); }

  json config(const std::string& path, json extra = json::object()) {
    extra["url"] = path.starts_with("http") ? path : server_.origin() + path;
    if (!extra.contains("method")) extra["method"] = "GET";
    if (!extra.contains("headers")) extra["headers"] = json::array();
    if (!extra.contains("data")) extra["data"] = nullptr;
    return {{"clientConfig", extra}};
  }

  // fetch + fetch_send; the answer of fetch_send (or the first failure).
  CommandResult send(const std::string& path, json extra = json::object()) {
    auto req = call(*http_, "fetch", config(path, std::move(extra)));
    if (!req.ok) return req;
    auto f = call_async(*http_, "fetch_send", {{"rid", req.value}});
    return wait(f);
  }

  CommandResult read(const json& rid) {
    auto f = call_async(*http_, "fetch_read_body", {{"rid", rid}});
    return wait(f);
  }

  // Reads chunks until the end flag; the body without flags.
  std::string read_all(const json& rid) {
    std::string body;
    while (true) {
      auto r = read(rid);
      EXPECT_TRUE(r.ok) << r.error;
      if (!r.ok || r.value.empty()) return body;
      int flag = r.value.back();
      for (size_t i = 0; i + 1 < r.value.size(); ++i) body.push_back(static_cast<char>(r.value[i].get<int>()));
      if (flag == 1) {
        EXPECT_EQ(r.value.size(), 1u) << "the end chunk carries no bytes";
        return body;
      }
    }
  }

  LocalServer server_, other_;
  ResourceTable table_;
  std::unique_ptr<HttpComponent> http_;
};

TEST_F(HttpTest, BodyStreamsBeforeTheResponseIsComplete) {
  struct Gate {  // shared with the handler, which may outlive this body
    std::mutex mu;
    std::condition_variable cv;
    bool release = false;
  };
  auto gate = std::make_shared<Gate>();
  server_.svr.Get("/stream", [gate](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Trace", "abc");
    res.set_chunked_content_provider("text/event-stream", [gate](size_t, httplib::DataSink& sink) {
      sink.write("first-chunk", 11);
      std::unique_lock lock(gate->mu);
      gate->cv.wait_for(lock, 10s, [&] { return gate->release; });
      sink.write("second", 6);
      sink.done();
      return true;
    });
  });

  auto r = send("/stream");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["status"], 200);
  EXPECT_EQ(r.value["statusText"], "OK");
  EXPECT_EQ(r.value["url"], server_.origin() + "/stream");
  EXPECT_NE(std::find(r.value["headers"].begin(), r.value["headers"].end(), json::array({"X-Trace", "abc"})),
            r.value["headers"].end());

  auto first = read(r.value["rid"]);
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.value.back(), 0);
  std::string got;
  for (size_t i = 0; i + 1 < first.value.size(); ++i) got.push_back(static_cast<char>(first.value[i].get<int>()));
  EXPECT_EQ(got, "first-chunk") << "arrived while the server still held the rest";
  {
    std::lock_guard lock(gate->mu);
    gate->release = true;
  }
  gate->cv.notify_all();
  EXPECT_EQ(read_all(r.value["rid"]), "second");
  auto after = read(r.value["rid"]);
  EXPECT_FALSE(after.ok) << "the response handle is released at the end of the body";
}

TEST_F(HttpTest, NoContentAndEmptyBodiesEndAtOnce) {
  server_.svr.Get("/204", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  server_.svr.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
  for (auto [path, status, text] : {std::tuple{"/204", 204, "No Content"}, std::tuple{"/empty", 200, "OK"}}) {
    auto r = send(path);
    ASSERT_TRUE(r.ok) << path << ": " << r.error;
    EXPECT_EQ(r.value["status"], status);
    EXPECT_EQ(r.value["statusText"], text);
    auto chunk = read(r.value["rid"]);
    ASSERT_TRUE(chunk.ok) << chunk.error;
    EXPECT_EQ(chunk.value, json::array({1})) << path;
  }
}

TEST_F(HttpTest, RequestBodyHeadersAndMethodArriveIntact) {
  server_.svr.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 201;
    res.set_content(req.get_header_value("Authorization") + "|" + req.get_header_value("Content-Type") + "|" + req.body,
                    "text/plain");
  });
  std::string payload = std::string("{\"q\":\"caf\xc3\xa9\"}") + std::string(1, '\0') + "\xff";
  json bytes = json::array();
  for (unsigned char c : payload) bytes.push_back(c);
  auto r = send("/echo", {{"method", "post"},
                          {"headers", json::array({json::array({"Authorization", "Bearer t0k"}),
                                                   json::array({"Content-Type", "application/json"})})},
                          {"data", bytes}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["status"], 201);
  EXPECT_EQ(read_all(r.value["rid"]), "Bearer t0k|application/json|" + payload);
}

TEST_F(HttpTest, MalformedRequestsAreRefusedBeforeSending) {
  const json bad[] = {
      {{"headers", json::array({json::array({"X-Evil", "a\r\nHost: evil.example"})})}},
      {{"headers", json::array({json::array({"Bad Name", "v"})})}},
      {{"headers", {"not-a-pair"}}},
      {{"method", "GET /x HTTP/1.1\r\n"}},
      {{"data", {1, 2, 300}}},
      {{"danger", {{"acceptInvalidCerts", true}, {"acceptInvalidHostnames", false}}}},
  };
  for (const auto& extra : bad) EXPECT_FALSE(call(*http_, "fetch", config("/x", extra)).ok) << extra.dump();
}

TEST_F(HttpTest, OutOfScopeAddressesAreRefusedWithoutConnecting) {
  LocalServer outside;
  std::atomic<int> hits{0};
  outside.svr.Get("/.*", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("leaked", "text/plain");
  });

  auto direct = call(*http_, "fetch", config(outside.origin() + "/steal"));
  EXPECT_FALSE(direct.ok);
  EXPECT_NE(direct.error.find(outside.origin()), std::string::npos) << direct.error;

  server_.svr.Get("/bounce", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(outside.origin() + "/steal");
  });
  auto redirected = send("/bounce");
  EXPECT_FALSE(redirected.ok);
  EXPECT_NE(redirected.error.find(outside.origin()), std::string::npos) << redirected.error;
  EXPECT_EQ(hits, 0);
}

TEST_F(HttpTest, RedirectsInScopeAreFollowedLikeABrowser) {
  server_.svr.Post("/see-other",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landing", 303); });
  server_.svr.Get("/landing", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.method + "|" + req.get_header_value("Authorization") + "|" + req.body, "text/plain");
  });
  server_.svr.Get("/to-other", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(other_.origin() + "/landing", 307);
  });
  other_.svr.Get("/landing", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("auth=" + req.get_header_value("Authorization"), "text/plain");
  });

  auto r = send("/see-other", {{"method", "POST"},
                               {"headers", json::array({json::array({"Authorization", "Bearer same-origin"})})},
                               {"data", json::array({65})}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["url"], server_.origin() + "/landing");
  EXPECT_EQ(read_all(r.value["rid"]), "GET|Bearer same-origin|");

  auto cross = send("/to-other", {{"headers", json::array({json::array({"Authorization", "Bearer secret"})})}});
  ASSERT_TRUE(cross.ok) << cross.error;
  EXPECT_EQ(read_all(cross.value["rid"]), "auth=") << "credentials do not follow a redirect to another origin";

  auto capped = send("/to-other", {{"maxRedirections", 0}});
  ASSERT_TRUE(capped.ok) << capped.error;
  EXPECT_EQ(capped.value["status"], 307);
}

TEST_F(HttpTest, CancelStopsASlowBodyAndAPendingSend) {
  // Shared with the handlers, which may still run after this body has returned.
  struct Flags {
    std::atomic<bool> stop{false}, client_gone{false};
  };
  auto flags = std::make_shared<Flags>();
  struct Release {
    std::shared_ptr<Flags> f;
    ~Release() { f->stop = true; }
  } release{flags};
  server_.svr.Get("/slow", [flags](const httplib::Request&, httplib::Response& res) {
    // A type the server does not compress, so every write goes out at once.
    res.set_chunked_content_provider("application/octet-stream", [flags](size_t, httplib::DataSink& sink) {
      while (!flags->stop) {
        if (!sink.write("x", 1)) {
          flags->client_gone = true;
          return false;
        }
        std::this_thread::sleep_for(50ms);
      }
      sink.done();
      return true;
    });
  });
  server_.svr.Get("/silent", [flags](const httplib::Request&, httplib::Response& res) {
    while (!flags->stop) std::this_thread::sleep_for(10ms);
    res.set_content("late", "text/plain");
  });

  auto r = send("/slow");
  ASSERT_TRUE(r.ok) << r.error;
  auto rid = r.value["rid"];
  auto first = read(rid);
  ASSERT_TRUE(first.ok) << first.error;
  std::this_thread::sleep_for(60ms);
  auto pending = call_async(*http_, "fetch_read_body", {{"rid", rid}});
  EXPECT_TRUE(call(*http_, "fetch_cancel_body", {{"rid", rid}}).ok);
  // Either the read was waiting (it fails) or it had data already; the stream is over either way.
  wait(pending);
  for (int i = 0; i < 300 && !flags->client_gone; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(flags->client_gone) << "the connection was closed while the server was still sending";
  EXPECT_FALSE(read(rid).ok);

  auto req = call(*http_, "fetch", config("/silent"));
  ASSERT_TRUE(req.ok);
  auto sending = call_async(*http_, "fetch_send", {{"rid", req.value}});
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(call(*http_, "fetch_cancel", {{"rid", req.value}}).ok);
  auto cancelled = wait(sending);
  EXPECT_FALSE(cancelled.ok);
  EXPECT_EQ(cancelled.error, "request cancelled");
}

TEST_F(HttpTest, ALargeBodyIsHeldBackUntilReadThenResumes) {
  // Larger than what the loopback socket buffers plus the component's own buffer can hold.
  static constexpr size_t total = 12u << 20, piece = 64u << 10;
  auto pattern = std::make_shared<std::string>(piece + 251, '\0');
  for (size_t i = 0; i < pattern->size(); ++i) (*pattern)[i] = static_cast<char>(i % 251);
  auto written = std::make_shared<std::atomic<size_t>>(0);
  server_.svr.Get("/large", [pattern, written](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(total, "application/octet-stream",
                             [pattern, written](size_t offset, size_t length, httplib::DataSink& sink) {
                               size_t n = std::min(length, piece);
                               if (!sink.write(pattern->data() + offset % 251, n)) return false;
                               *written += n;
                               return true;
                             });
  });
  auto r = send("/large");
  ASSERT_TRUE(r.ok) << r.error;
  std::this_thread::sleep_for(300ms);
  // Unread, the transfer pauses at about 1 MiB plus what the sockets hold (about 4 MiB here);
  // without back-pressure nearly all 12 MiB arrive within this time.
  EXPECT_LT(written->load(), total * 2 / 3) << "the body was pulled in although nobody read it";

  std::string body = read_all(r.value["rid"]);
  ASSERT_EQ(body.size(), total);
  bool intact = true;
  for (size_t i = 0; i < total && intact; ++i) intact = static_cast<unsigned char>(body[i]) == i % 251;
  EXPECT_TRUE(intact);
}

// An unread body pauses its transfer; whoever lets go of the handle must also end the thread.
TEST_F(HttpTest, UnreadBodiesAreFreedWhenTheHandleClosesOrThePageGoes) {
  static constexpr size_t total = 12u << 20;
  auto piece = std::make_shared<std::string>(64u << 10, 'b');
  server_.svr.Get("/large", [piece](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(total, "application/octet-stream",
                             [piece](size_t, size_t length, httplib::DataSink& sink) {
                               return sink.write(piece->data(), std::min(length, piece->size()));
                             });
  });
  server_.svr.Get("/204", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

  struct Case {
    const char* name;
    std::function<void(HttpComponent&, ResourceTable&, std::uint32_t)> release;
  };
  for (const Case& c :
       {Case{"closed handle", [](HttpComponent&, ResourceTable&t, std::uint32_t rid) { t.close(rid); }},
        Case{"page gone", [](HttpComponent&h, ResourceTable&, std::uint32_t) { h.page_gone("main"); }}}) {
    auto r = send("/large");
    ASSERT_TRUE(r.ok) << r.error;
    auto rid = r.value["rid"].get<std::uint32_t>();
    auto first = read(rid);  // the transfer is under way
    ASSERT_TRUE(first.ok) << first.error;
    auto no_content = send("/204");
    ASSERT_TRUE(no_content.ok) << no_content.error;
    auto unsent = call(*http_, "fetch", config("/204"));
    ASSERT_TRUE(unsent.ok);

    c.release(*http_, table_, rid);
    EXPECT_TRUE(http_->wait_for_transfers(10s)) << c.name << ": a transfer thread is still running";
    EXPECT_FALSE(table_.close(rid)) << c.name << ": the response handle is still open";
    EXPECT_EQ(read(rid).error, "resource id " + std::to_string(rid) + " is invalid") << c.name;
    // The page owns its other handles too; a closed handle stays open only for its own page.
    bool page_gone = std::string(c.name) == "page gone";
    EXPECT_EQ(table_.close(no_content.value["rid"].get<std::uint32_t>()), !page_gone) << c.name;
    EXPECT_EQ(table_.close(unsent.value.get<std::uint32_t>()), !page_gone) << c.name;
  }
}

TEST_F(HttpTest, APageGoingAwayLeavesOtherWindowsHandlesOpen) {
  server_.svr.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  auto mine = call(*http_, "fetch", config("/ok"));
  std::promise<CommandResult> p;
  auto f = p.get_future();
  http_->invoke(
      Invocation{"signin", "http", "fetch", config("/ok"), [&p](CommandResult r) { p.set_value(std::move(r)); }, {}});
  auto theirs = f.get();
  ASSERT_TRUE(mine.ok && theirs.ok);
  http_->page_gone("main");
  EXPECT_FALSE(call(*http_, "fetch_cancel", {{"rid", mine.value}}).ok);
  EXPECT_TRUE(call(*http_, "fetch_cancel", {{"rid", theirs.value}}).ok);
}

TEST_F(HttpTest, StaleHandlesAreReportedAsInvalid) {
  for (const char* cmd : {"fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}) {
    auto f = call_async(*http_, cmd, {{"rid", 4242}});
    auto r = wait(f);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "resource id 4242 is invalid") << cmd;
  }
}

}  // namespace
}  // namespace veko::shell
