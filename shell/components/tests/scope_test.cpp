#include "scope.h"

#include <gtest/gtest.h>

namespace veko::shell {
namespace {

HttpScope shell_scope() { return HttpScope::from_config("https://api.veko.example", "veko.example", {3001, 3002}); }

TEST(HttpScope, AllowsTheFourOriginsAtAnyPath) {
  const char* allowed[] = {
      "https://api.veko.example/chat/stream",
      "https://api.veko.example",
      "HTTPS://API.Veko.Example:443/x?y=1#z",
      "https://www.veko.example/",
      "https://a.b.veko.example/deep/path",
      "http://127.0.0.1:3001/auth/refresh",
      "http://127.0.0.1:3002",
      "http://127.0.0.1:3001/../../etc?x=@evil.com",
  };
  auto scope = shell_scope();
  for (const char* url : allowed) EXPECT_TRUE(scope.allows(url)) << url;
}

TEST(HttpScope, RefusesHostileAndLookalikeAddresses) {
  const char* refused[] = {
      // userinfo tricks
      "http://127.0.0.1:3001@evil.com/",
      "https://user:pass@api.veko.example/",
      "https://api.veko.example@evil.com",
      "https://evil.com#@api.veko.example",
      "https://evil.com?@api.veko.example",
      // wrong scheme or port
      "http://api.veko.example/",
      "https://api.veko.example:8443/",
      "https://127.0.0.1:3001/",
      "http://127.0.0.1/",
      "http://127.0.0.1:3003/",
      "http://127.0.0.1:03001/",
      "http://127.0.0.1:/",
      "http://127.0.0.1:3001x/",
      "ftp://127.0.0.1:3001/",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "//api.veko.example/",
      // the maker's domain itself is not a subdomain; lookalikes
      "https://veko.example/",
      "https://evilveko.example/",
      "https://veko.example.evil.com/",
      "https://api.veko.example.evil.com/",
      // loopback lookalikes and alternative spellings
      "http://localhost:3001/",
      "http://localhost.evil.com:3001/",
      "http://127.0.0.1.nip.io:3001/",
      "http://127.1:3001/",
      "http://2130706433:3001/",
      "http://0x7f.0.0.1:3001/",
      "http://0177.0.0.1:3001/",
      "http://127.000.000.001:3001/",
      "http://[::1]:3001/",
      "http://[::ffff:127.0.0.1]:3001/",
      // encodings and separators
      "http://127.0.0.1%3A3001/",
      "http://%31%32%37.0.0.1:3001/",
      "https://api%2eveko.example/",
      "https://api.veko.example./",
      "https://api..veko.example/",
      "https://.veko.example/",
      "http:\\\\127.0.0.1:3001\\",
      "http://127.0.0.1:3001\\@evil.com/",
      "https:/api.veko.example/",
      // whitespace, control and non-ASCII characters
      " https://api.veko.example/",
      "https://api.veko.example /",
      "https://api.veko.example/\n",
      "https://api.veko.ex\tample/",
      "https://api.veko.example/\x7f",
      "https://api.vek\xd0\xbe.example/",
      "",
      "https:",
      "https://",
  };
  auto scope = shell_scope();
  for (const char* url : refused) EXPECT_FALSE(scope.allows(url)) << url;
}

TEST(HttpScope, RefusalNamesTheOrigin) {
  std::string error;
  EXPECT_FALSE(shell_scope().allows("https://evil.com:8443/steal?token=x", &error));
  EXPECT_NE(error.find("https://evil.com:8443"), std::string::npos) << error;
  EXPECT_EQ(error.find("token"), std::string::npos) << "the path and query stay out of errors";
}

TEST(HttpScope, MalformedPatternsAreRejected) {
  for (const char* p : {"", "api.veko.example", "https://user@api.veko.example", "https://*.veko.example/path",
                        "ftp://x.example", "https://*."})
    EXPECT_THROW(ScopePattern::parse(p), std::invalid_argument) << p;
}

TEST(ParseUrl, NormalisesSchemeHostAndDefaultPort) {
  auto u = parse_url("HTTPS://Api.Veko.EXAMPLE/A/b?C=D");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme, "https");
  EXPECT_EQ(u->host, "api.veko.example");
  EXPECT_EQ(u->port, 443);
  EXPECT_EQ(u->rest, "/A/b?C=D");
  EXPECT_EQ(u->origin(), "https://api.veko.example");
  EXPECT_EQ(parse_url("http://127.0.0.1:3001")->origin(), "http://127.0.0.1:3001");
}

TEST(OpenerScope, AllowsOnlyTheFourSchemes) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://example.com/a?b#c", true},
      {"HTTP://example.com", true},
      {"mailto:someone@example.com", true},
      {"tel:+34911222333", true},
      {"TEL:+1-555-0100", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},
      {"data:text/html,<script>x</script>", false},
      {"vbscript:x", false},
      {"veko://auth", false},
      {"ms-settings:", false},
      {"smb://host/share", false},
      {"/relative/path", false},
      {"example.com", false},
      {"", false},
      {"tel:", false},
      {"https://", false},
      {"https://exa mple.com", false},
      {" https://example.com", false},
      {"https://example.com/\r\nx", false},
      {"https:\\\\example.com", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opener_allows(c.url), c.allowed) << c.url;
}

// What a link opens as: the normalised form, judged by the same scope.
TEST(OpenerScope, JudgesTheNormalisedLink) {
  struct Case {
    const char* url;
    const char* normalized;  // nullptr: refused
  } cases[] = {
      {"https://es.wikipedia.org/wiki/España", "https://es.wikipedia.org/wiki/Espa%C3%B1a"},
      {"https://example.com/a b?q=\"x\"#f g", "https://example.com/a%20b?q=%22x%22#f%20g"},
      {"  HTTPS://example.com/<x>\n ", "https://example.com/%3Cx%3E"},
      {"https://example.com/Espa%C3%B1a", "https://example.com/Espa%C3%B1a"},
      {"mailto:José <jose@example.es>", "mailto:Jos%C3%A9%20%3Cjose@example.es%3E"},
      {"tel:+34 911 222 333", "tel:+34%20911%20222%20333"},
      {"java\nscript:alert(1)", nullptr},
      {"file:///tmp/a b", nullptr},
      {"https://bücher.example/", nullptr},
      {"https://exa mple.com/", nullptr},
      {"https://example.com\\@evil.test/", nullptr},
      {"/relative", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto n = normalize_link(c.url);
    bool allowed = n && opener_allows(*n);
    EXPECT_EQ(allowed, c.normalized != nullptr) << c.url << " -> " << n.value_or("(none)");
    if (c.normalized && n) {
      EXPECT_EQ(*n, c.normalized) << c.url;
    }
  }
}

TEST(OpenerScope, RefusalNamesTheScheme) {
  std::string error;
  EXPECT_FALSE(opener_allows("file:///etc/passwd", &error));
  EXPECT_NE(error.find("\"file:\""), std::string::npos) << error;
}

}  // namespace
}  // namespace veko::shell
