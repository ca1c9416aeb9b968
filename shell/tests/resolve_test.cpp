/*
 * Checks how a request path becomes the key of a stored file, and how its content type is chosen.
 * resolve_path gets the set of files as a callback, so a small fixed list can replace the real
 * table. It returns a key, if one was found, and a message for each fall-back it took. Percent
 * decoding and MIME detection are also tested on their own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assets/mime.h"
#include "assets/resolve.h"

using veko::shell::assets::mime_type;
using veko::shell::assets::percent_decode;
using veko::shell::assets::resolve_path;

namespace {

// The transparent std::less<> lets count take a string_view without building a string first. The
// list gives each lookup step a file to hit, and /%41.txt has a literal percent sign in its name.
const std::set<std::string, std::less<>> kFiles = {
    "/index.html", "/assets/app-1a2b.js", "/about.html", "/docs/index.html", "/a b.txt", "/%41.txt"};

bool exists(std::string_view key) { return kFiles.count(key) > 0; }

// The order is the path itself, then with .html, then with /index.html, then the entry document.
// So /about stops at the first fall-back, /docs at the second and /settings at the last. In
// /%2541.txt the %25 becomes a percent sign, giving /%41.txt; decoding again would ask for /A.txt.
// The path /../index.html is not collapsed: it misses, and ends at the entry document like other
// unknown paths.
TEST(ResolvePath, FollowsTheLookupOrder) {
  struct Case {
    const char* request;
    const char* expected;
    const char* last_debug;  // nullptr: no fall-back taken
  };
  const Case cases[] = {
      {"/", "/index.html", nullptr},
      {"", "/index.html", nullptr},
      {"/index.html", "/index.html", nullptr},
      {"/assets/app-1a2b.js", "/assets/app-1a2b.js", nullptr},
      {"/assets/app-1a2b.js/", "/assets/app-1a2b.js", nullptr},
      {"/a%20b.txt", "/a b.txt", nullptr},
      {"/a%20b.txt/", "/a b.txt", nullptr},
      {"/%2541.txt", "/%41.txt", nullptr},  // decoded once only
      {"/about", "/about.html", "Asset `about` not found; fallback to about.html"},
      {"/docs", "/docs/index.html", "Asset `docs` not found; fallback to docs/index.html"},
      {"/docs/", "/docs/index.html", "Asset `docs` not found; fallback to docs/index.html"},
      {"/settings", "/index.html", "Asset `settings` not found; fallback to index.html"},
      {"/research/STOCK-AAPL", "/index.html", "Asset `research/STOCK-AAPL` not found; fallback to index.html"},
      {"/assets/missing.js", "/index.html", "Asset `assets/missing.js` not found; fallback to index.html"},
      {"/../index.html", "/index.html", "Asset `../index.html` not found; fallback to index.html"},
      {"//", "/index.html", "Asset `` not found; fallback to index.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto r = resolve_path(c.request, exists);
    ASSERT_TRUE(r.key.has_value());
    EXPECT_EQ(*r.key, c.expected);
    if (c.last_debug) {
      ASSERT_FALSE(r.debug.empty());
      // debug holds a message for each fall-back tried, so the last one names the file that was
      // served.
      EXPECT_EQ(r.debug.back(), c.last_debug);
    } else {
      EXPECT_TRUE(r.debug.empty());
    }
  }
}

// /settings misses three times before the entry document answers, and the messages must come in
// the order the names were tried.
TEST(ResolvePath, LogsEveryFallbackOfAMissingPath) {
  auto r = resolve_path("/settings", exists);
  const std::vector<std::string> expected = {"Asset `settings` not found; fallback to settings.html",
                                             "Asset `settings` not found; fallback to settings/index.html",
                                             "Asset `settings` not found; fallback to index.html"};
  EXPECT_EQ(r.debug, expected);
}

// With nothing stored, even the last fall-back fails and key stays empty; any path resolves as
// long as /index.html exists.
TEST(ResolvePath, FailsOnlyWhenTheEntryDocumentIsMissing) {
  auto none = [](std::string_view) { return false; };
  EXPECT_FALSE(resolve_path("/", none).key.has_value());
  EXPECT_FALSE(resolve_path("/settings", none).key.has_value());
}

// %41 and %62 decode to A and b. A percent sign without two hex digits after it is kept as it
// stands, whether the text ends too soon or the digits are wrong.
TEST(PercentDecode, KeepsMalformedSequences) {
  EXPECT_EQ(percent_decode("%41%62c"), "Abc");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz%2"), "%zz%2");
}

// A known extension decides without looking at the content, and its case is ignored. Without one,
// the first bytes are examined, with leading spaces skipped before a doctype; unrecognised content
// becomes application/octet-stream. The dot in /dir.v2/noext belongs to a folder and does not
// count as an extension. The icon bytes need an explicit length, as a plain literal would end at
// its first zero.
TEST(MimeType, FromExtensionThenContent) {
  struct Case {
    const char* path;
    std::string content;
    const char* expected;
  };
  const Case cases[] = {
      {"/index.html", "", "text/html"},
      {"/assets/index-abc.js", "", "text/javascript"},
      {"/assets/index-abc.CSS", "", "text/css"},
      {"/logo.svg", "", "image/svg+xml"},
      {"/favicon.ico", "", "image/x-icon"},
      {"/font.woff2", "", "font/woff2"},
      {"/manifest.webmanifest", "", "application/manifest+json"},
      {"/noext", "\x89PNG\r\n\x1a\nrest", "image/png"},
      {"/noext", "  <!DOCTYPE html><html>", "text/html"},
      {"/noext", "<svg xmlns='x'>", "image/svg+xml"},
      {"/noext", std::string("\0\0\1\0", 4), "image/x-icon"},
      {"/noext", "plain bytes", "application/octet-stream"},
      {"/dir.v2/noext", "{\"a\":1}", "application/json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(mime_type(c.path, c.content), c.expected);
  }
}

}  // namespace
