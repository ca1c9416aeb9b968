/*
 * Checks the interface files built into the program, from key lookup to decoded bytes. Made-up
 * keys test the perfect hash at five sizes. Then the client build folder is walked, and each
 * regular file in it must be found by its path and decode to what is on disk. A damaged copy of
 * one entry must make decode return no value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/decode.h"
#include "assets/embedded.h"
#include "assets/perfect_hash.h"

using namespace veko::shell::assets;
namespace fs = std::filesystem;

namespace {

TEST(PerfectHash, FindsEveryKeyAndRejectsOthers) {
  for (std::size_t n : {1u, 2u, 41u, 500u, 3000u}) {
    SCOPED_TRACE(n);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
    auto h = build_perfect_hash(keys);
    std::vector<EmbeddedFile> files;
    for (const auto& k : keys) files.push_back({k, nullptr, 0, 0});
    PerfectTable table{h.seeds, h.slots, files};
    for (std::size_t i = 0; i < n; ++i) {
      const auto* f = lookup(table, keys[i]);
      ASSERT_NE(f, nullptr) << keys[i];
      // Compares addresses, so lookup has to return the element of files itself and slots must map
      // back to the order of keys.
      EXPECT_EQ(f, &files[i]);
    }
    // Keys hold multiples of 7919 and these probes add one, so none is a key: for i = 1 the key
    // has 7919, the probe 7920. A hash alone would still land on some slot; the path has to be
    // compared too.
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(lookup(table, "/assets/chunk-" + std::to_string(i * 7919 + 1) + ".js"), nullptr);
    EXPECT_EQ(lookup(table, ""), nullptr);
  }
  PerfectTable empty{};
  EXPECT_EQ(lookup(empty, "/index.html"), nullptr);
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  // For an empty file this sets the fail bit on s, yet str() still gives the right answer, an
  // empty string.
  s << in.rdbuf();
  return s.str();
}

// Every file of the interface build is stored, found under its path, and decodes to its bytes.
TEST(EmbeddedTable, RoundTripsTheInterfaceBuild) {
  std::size_t count = 0;
  for (const auto& e : fs::recursive_directory_iterator(VEKO_CLIENT_DIST)) {
    if (!e.is_regular_file()) continue;
    const std::string key = "/" + fs::relative(e.path(), VEKO_CLIENT_DIST).generic_string();
    SCOPED_TRACE(key);
    const auto* f = find(key);
    ASSERT_NE(f, nullptr);
    auto bytes = decode(*f);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, read(e.path()));
    if (f->decoded_size > 4096) {
      EXPECT_LT(f->size, f->decoded_size);
    }
    // Near misses of a real key: for /index.html they are index.html, /index.html/, /index.htmlx
    // and /./index.html. A build holding both a.js and a.jsx would fail here.
    for (const std::string& near : {key.substr(1), key + "/", key + "x", std::string("/.") + key})
      EXPECT_EQ(find(near), nullptr) << near;
    ++count;
  }
  // Each file on disk was found above, so equal counts mean the table holds no extra entries.
  EXPECT_EQ(count, embedded_table().files.size());
  ASSERT_NE(find("/index.html"), nullptr);
}

TEST(EmbeddedTable, DamagedStreamIsReportedNotServed) {
  const auto* f = find("/index.html");
  ASSERT_NE(f, nullptr);
  std::vector<unsigned char> broken(f->data, f->data + f->size);
  // XOR with a non-zero value is sure to change the byte; the last byte is then cut off as well,
  // while decoded_size keeps its old value.
  broken[broken.size() / 2] ^= 0x5a;
  broken.resize(broken.size() - 1);
  EmbeddedFile copy{f->path, broken.data(), broken.size(), f->decoded_size};
  EXPECT_FALSE(decode(copy).has_value());
}

}  // namespace
