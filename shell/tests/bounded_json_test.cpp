/*
 * Feeds a table of documents to parse_bounded_json and checks which are parsed and which come back
 * discarded. Generated nesting hits the limit exactly, one level past it and far beyond it, while
 * other rows separate real nesting from brackets inside strings and from broken text.
 */
#include "bridge/bounded_json.h"

#include <gtest/gtest.h>

#include <string>

namespace veko::shell {
namespace {

std::string arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
// Closed by a number in the middle: a depth of 2 gives {"a":{"a":1}}.
std::string objects(std::size_t depth) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += R"({"a":)";
  out += "1";
  out += std::string(depth, '}');
  return out;
}

TEST(BoundedJson, OverDeepDocumentsAreRefusedAndTheRestParse) {
  // The rows at 64 levels also require that kMaxJsonDepth is never set below 64.
  const struct {
    const char* name;
    std::string text;
    bool parses;
  } cases[] = {
      {"arrays 64 deep", arrays(64), true},
      {"objects 64 deep", objects(64), true},
      {"at the bound", arrays(kMaxJsonDepth), true},
      {"one past the bound", arrays(kMaxJsonDepth + 1), false},
      {"arrays 10,000 deep", arrays(10000), false},
      {"objects 10,000 deep", objects(10000), false},
      {"arrays 100,000 deep", arrays(100000), false},
      {"deep inside a message", R"({"cmd":"plugin:app|version","args":{"x":)" + arrays(100000) + "}}", false},
      {"unclosed, deep", std::string(100000, '['), false},
      // Brackets inside strings are text, not nesting.
      {"brackets in a string", R"({"s":")" + std::string(100000, '[') + R"("})", true},
      {"escaped quote before brackets", R"({"s":"\"[[[[","t":1})", true},
      {"not JSON", "{trunc", false},
  };
  for (const auto& c : cases) {
    auto v = parse_bounded_json(c.text);
    EXPECT_EQ(!v.is_discarded(), c.parses) << c.name;
    if (c.parses) {
      EXPECT_FALSE(v.dump().empty()) << c.name;  // printing it back must not overflow
    }
  }
}

}  // namespace
}  // namespace veko::shell
