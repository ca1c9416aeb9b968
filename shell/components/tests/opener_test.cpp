#include "opener.h"
#include "support.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace veko::shell {
namespace {

using test_support::call;

TEST(Opener, LaunchesOnlyAddressesInScope) {
  std::mutex mu;
  std::vector<std::string> launched;
  OpenerComponent opener([&](const std::string& uri, std::string*) {
    std::lock_guard lock(mu);
    launched.push_back(uri);
    return true;
  });

  EXPECT_TRUE(call(opener, "open_url", {{"url", "tel:+34911222333"}}).ok);
  EXPECT_TRUE(call(opener, "open_url", {{"url", "https://example.com/a"}}).ok);
  auto refused = call(opener, "open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("file:"), std::string::npos) << refused.error;
  EXPECT_FALSE(call(opener, "open_url", {{"url", "javascript:alert(1)"}}).ok);
  EXPECT_FALSE(call(opener, "open_url", {{"url", "https://example.com"}, {"with", "/bin/sh"}}).ok);
  EXPECT_FALSE(call(opener, "open_url", json::object()).ok);
  EXPECT_TRUE(call(opener, "open_url", {{"url", "https://es.wikipedia.org/wiki/España"}}).ok);

  std::lock_guard lock(mu);
  EXPECT_EQ(launched, (std::vector<std::string>{"tel:+34911222333", "https://example.com/a",
                                                "https://es.wikipedia.org/wiki/Espa%C3%B1a"}))
      << "the system gets the form the scope judged";
}

TEST(Opener, ReportsLauncherFailureAndUnsupportedReveal) {
  OpenerComponent opener([](const std::string&, std::string* error) {
    *error = "no handler for tel";
    return false;
  });
  auto r = call(opener, "open_url", {{"url", "tel:1"}});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("no handler for tel"), std::string::npos);
  auto reveal = call(opener, "reveal_item_in_dir", {{"path", "/tmp"}});
  EXPECT_FALSE(reveal.ok);
  EXPECT_NE(reveal.error.find("not supported on this platform"), std::string::npos);
}

}  // namespace
}  // namespace veko::shell
