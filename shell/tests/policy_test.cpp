/*
 * Checks how the content security policy is completed for a served document and what the
 * configured one contains. complete_policy takes a policy, a document, script hashes and a nonce
 * source; it puts nonces into the document's placeholders and adds the same values to the policy.
 * A predictable counter replaces random nonces here so that whole strings can be compared. The
 * configured policy is checked for its hosts, and its script hashes are computed afresh with
 * libsodium.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <regex>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "assets/policy.h"

using namespace veko::shell::assets;

namespace {

const std::vector<std::string_view> kHashes = {"'sha256-AAAA'", "'sha256-BBBB'"};

// Each call gives a new source that starts at "1", because n lives inside the returned lambda.
// Nonces in one test therefore don't depend on another.
std::function<std::string()> counter() {
  return [n = 0]() mutable { return std::to_string(++n); };
}

// Hashes go at the end of script-src, and a 'self' already there is not repeated. style-src gets
// no hashes, and without placeholders the document comes back unchanged.
TEST(CompletePolicy, AppendsScriptHashesAndLeavesANonceFreeDocumentAlone) {
  const std::string doc = "<!doctype html><script type=module src=/assets/a.js></script>";
  auto r = complete_policy(
      "default-src 'self'; script-src 'self' 'unsafe-inline' https://cdn.example; "
      "style-src 'self' 'unsafe-inline'",
      doc, kHashes, counter());
  EXPECT_EQ(r.policy,
            "default-src 'self'; script-src 'self' 'unsafe-inline' https://cdn.example 'sha256-AAAA' "
            "'sha256-BBBB'; style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(r.document, doc);
}

// Two script tags and one style tag use up 1, 2 and 3. The script nonces go before the hashes, the
// style nonce goes to style-src alone, and 'self' is put first in both directives, which lacked
// it.
TEST(CompletePolicy, ReplacesEachPlaceholderWithItsOwnNonce) {
  auto r = complete_policy("script-src 'unsafe-inline'; style-src https://fonts.example",
                           "<script nonce=\"__VEKO_SCRIPT_NONCE__\"></script><script nonce=\"__VEKO_SCRIPT_NONCE__\">"
                           "</script><style nonce=\"__VEKO_STYLE_NONCE__\"></style>",
                           kHashes, counter());
  EXPECT_EQ(r.document, "<script nonce=\"1\"></script><script nonce=\"2\"></script><style nonce=\"3\"></style>");
  EXPECT_EQ(r.policy,
            "script-src 'self' 'unsafe-inline' 'nonce-1' 'nonce-2' 'sha256-AAAA' 'sha256-BBBB'; "
            "style-src 'self' https://fonts.example 'nonce-3'");
}

// Extra spaces and the empty directive after the last semicolon disappear. script-src is created
// because there are hashes to carry; style-src is not, having nothing to add. With neither hashes
// nor placeholders the policy stays as it was.
TEST(CompletePolicy, AddsAMissingDirectiveAndKeepsTheRest) {
  auto r = complete_policy("default-src 'self';  img-src data: ;", "", kHashes, counter());
  EXPECT_EQ(r.policy, "default-src 'self'; img-src data:; script-src 'self' 'sha256-AAAA' 'sha256-BBBB'");
  auto none = complete_policy("default-src 'self'", "<p>", {}, counter());
  EXPECT_EQ(none.policy, "default-src 'self'");
}

TEST(RandomNonce, IsFreshEachTime) {
  // sodium_init returns 1 when the library is already initialised, so a negative value alone means
  // failure.
  ASSERT_GE(sodium_init(), 0);
  EXPECT_NE(random_nonce(), random_nonce());
}

// The policy built into this program: hosts from the build configuration, and hashes that
// match the scripts really injected (a stale hash would block nothing and prove nothing).
TEST(ConfiguredPolicy, CarriesConfiguredHostsAndTrueScriptHashes) {
  ASSERT_GE(sodium_init(), 0);
  const std::string p(configured_policy());
  for (const char* part :
       {"default-src 'self'", "script-src 'self' 'unsafe-inline';", "style-src 'self' 'unsafe-inline'",
        "font-src 'self' data:", "https://api.veko.example wss://api.veko.example", "http://127.0.0.1:3001",
        "http://127.0.0.1:3002", "https://o0.ingest.sentry.io",
        "img-src 'self' data: http://127.0.0.1:3001 https://api.veko.example https://veko.example "
        "https://*.veko.example;",
        "frame-src https://*.tradingview.com https://*.tradingview-widget.com"})
    EXPECT_NE(p.find(part), std::string::npos) << part;
  // No remote script host may run in the document that holds the bridge, and images come
  // only from known hosts, not from any https address.
  for (const char* absent : {"s3.tradingview.com", " https:;", " https: "})
    EXPECT_EQ(p.find(absent), std::string::npos) << absent;

  auto scripts = injected_scripts();
  auto hashes = injected_script_hashes();
  ASSERT_EQ(scripts.size(), hashes.size());
  ASSERT_FALSE(scripts.empty());
  // Recomputes each hash from the script at the same index, so the two lists must keep the same
  // order.
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(scripts[i].data()), scripts[i].size());
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
    EXPECT_EQ(hashes[i], std::string("'sha256-") + b64 + "'");
    // A digest of 32 bytes takes 44 base64 characters with padding; the prefix sha256- adds 7 and
    // the two quotes 2, giving 53.
    EXPECT_EQ(hashes[i].size(), 53u);
  }
}

}  // namespace
