/*
 * Sends real HTTP requests between local servers to check how a transfer follows redirects, stays
 * in scope, reports failures and stops on cancel. server_ is in scope and outside_ is not, and
 * each counts its requests, so a test sees not only the outcome but also whether anything was
 * sent. get() turns a URL into a plan and runs it against the current scope_, which tests may
 * replace first.
 */
#include "transfer.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>

#include "local_server.h"

namespace veko::shell {
namespace {

using test_support::LocalServer;
using Outcome = TransferResult::Outcome;

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_curl();
    server_.svr.Get("/ok", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content("ok", "text/plain");
    });
    // The Location is just "ok", which only works if it is resolved against the current URL:
    // /relative becomes /ok.
    server_.svr.Get("/relative", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_redirect("ok", 302);
    });
    server_.svr.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_redirect("/loop", 307);
    });
    server_.svr.Get("/away", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_redirect(outside_.origin() + "/ok", 301);
    });
    // Accepts any path, so a request that slips out of scope is counted wherever it goes.
    outside_.svr.Get("/.*", [this](const httplib::Request&, httplib::Response&) { ++outside_hits_; });
  }

  TransferResult get(const std::string& url, long max_redirects = 3) {
    TransferPlan plan;
    plan.url = url;
    plan.max_redirects = max_redirects;
    // The plan decides which statuses count as redirects; here that is 300 to 399.
    plan.is_redirect = [](long status) { return status >= 300 && status < 400; };
    ScopedTransfer transfer(scope_);
    return transfer.run(plan);
  }

  // Must stay above scope_, whose initializer asks server_ for its origin.
  LocalServer server_, outside_;
  HttpScope scope_ = HttpScope::from_patterns({server_.origin()});
  // Atomic because the handlers run on server threads while the test reads and resets the counts.
  std::atomic<int> hits_{0}, outside_hits_{0};
};

TEST_F(TransferTest, EveryHopIsResolvedCheckedAndCounted) {
  // Started only to get a port and then deleted, so nobody listens there. Its origin is put in
  // scope below; otherwise the case would end as refused and never try to connect.
  LocalServer* gone = new LocalServer;
  const std::string closed = gone->origin();
  delete gone;
  scope_ = HttpScope::from_patterns({server_.origin(), closed});
  // hits follows from the hops: the loop gets its first request plus three allowed redirects, so
  // 4, and the relative case gets 2. A refused redirect reports the refused address as the last
  // URL.
  const struct {
    const char* name;
    std::string url;
    Outcome outcome;
    std::string last_url;  // where the transfer stopped
    int hits;              // requests that reached the server in scope
  } cases[] = {
      {"plain answer", server_.origin() + "/ok", Outcome::kDone, server_.origin() + "/ok", 1},
      {"relative Location", server_.origin() + "/relative", Outcome::kDone, server_.origin() + "/ok", 2},
      {"redirect loop", server_.origin() + "/loop", Outcome::kTooManyRedirects, server_.origin() + "/loop", 4},
      {"redirect out of scope", server_.origin() + "/away", Outcome::kRefused, outside_.origin() + "/ok", 1},
      {"start out of scope", outside_.origin() + "/ok", Outcome::kRefused, outside_.origin() + "/ok", 0},
      {"nobody listening", closed + "/ok", Outcome::kFailed, closed + "/ok", 0},
  };
  for (const auto& c : cases) {
    hits_ = 0;
    auto r = get(c.url);
    EXPECT_EQ(r.outcome, c.outcome) << c.name << ": " << r.detail;
    EXPECT_EQ(r.url, c.last_url) << c.name;
    EXPECT_EQ(hits_, c.hits) << c.name;
  }
  EXPECT_EQ(outside_hits_, 0) << "nothing is sent to an address outside the scope";
}

TEST_F(TransferTest, ANetworkFailureNamesTheAddressAndTheCause) {
  LocalServer* gone = new LocalServer;
  const std::string origin = gone->origin(), url = origin + "/updater/latest";
  delete gone;
  scope_ = HttpScope::from_patterns({origin});
  auto r = get(url);
  ASSERT_EQ(r.outcome, Outcome::kFailed);
  EXPECT_EQ(r.code, CURLE_COULDNT_CONNECT);
  EXPECT_TRUE(r.sending_error().starts_with("error sending request for url (" + url + "): ")) << r.sending_error();
  // The text must be longer than its fixed beginning, so some cause follows the address.
  EXPECT_GT(r.sending_error().size(), ("error sending request for url (" + url + "): ").size());
}

TEST_F(TransferTest, ACancelEndsTheTransferAsCancelled) {
  TransferPlan plan;
  plan.url = server_.origin() + "/ok";
  // Already true at the start, so the transfer must end as cancelled even though the server would
  // answer.
  plan.cancelled = [] { return true; };
  ScopedTransfer transfer(scope_);
  auto r = transfer.run(plan);
  EXPECT_EQ(r.outcome, Outcome::kCancelled);
}

}  // namespace
}  // namespace veko::shell
