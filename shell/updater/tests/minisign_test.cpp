/*
 * Tests the release gate from key and signature text to verdict, then how versions are read and
 * ordered. Signer supplies real key pairs and signature files, and the releases are judged against
 * a running version of 1.0.30. The tables name the exact Failure expected, so they also pin down
 * the order in which check_release makes its checks.
 */
#include "minisign.h"

#include <gtest/gtest.h>

#include <functional>

#include "signing.h"

using namespace veko::shell;
using namespace veko::shell::testing;
using minisign::Failure;

namespace {

// 8 + 16 bytes of header come first, so index 100, which a case below flips, lies in the filler.
const std::string kPayload = std::string("!<arch>\ndebian-binary   ") + std::string(4096, '\x7f') + "release body";

// Swaps one line, counted from 0, and ends each line with a break. The text must itself end in a
// break, because the loop stops only when start reaches its end.
std::string replace_line(const std::string& text, int index, const std::string& line) {
  std::string out;
  int i = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    std::string cur = text.substr(start, nl - start);
    out += (i == index ? line : cur) + "\n";
    ++i;
    start = nl + 1;
  }
  return out;
}

// In a signature file 0 is the untrusted comment, 1 the signature, 2 the trusted comment and 3 the
// global signature. The index must exist in the text.
std::string line_of(const std::string& text, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// One row of the release table. Signing happens only when make runs, with the signers the test has
// created by then; an expected value of nullopt means the release must pass.
struct Case {
  const char* name;
  // Builds (signature setting, payload, announced version) from the two signers.
  std::function<std::tuple<std::string, std::string, std::string>(Signer&, Signer&)> make;
  std::optional<Failure> expected;
};

}  // namespace

TEST(Minisign, OnlyGenuineNewerReleasesPass) {
  Signer ours("ours"), theirs("theirs");
  const std::string key = ours.key_setting();
  const Case cases[] = {
      {"genuine",
       [](Signer& s, Signer&) {
         // sign names version 1.0.31 in the trusted comment unless told otherwise, one above the
         // running 1.0.30.
         return std::tuple{b64(s.sign(kPayload)), kPayload, "1.0.31"};
       },
       std::nullopt},
      {"genuine, prehashed",
       [](Signer& s, Signer&) {
         return std::tuple{b64(s.sign(kPayload, true)), kPayload, "v1.0.31"};
       },
       std::nullopt},
      {"genuine, version named in the trusted comment",
       [](Signer& s, Signer&) {
         return std::tuple{b64(s.sign(kPayload, false, "version:1.1.0 file:x.deb")), kPayload, "1.1.0"};
       },
       std::nullopt},
      {"tampered byte",
       [](Signer& s, Signer&) {
         std::string bad = kPayload;
         bad[100] ^= 1;
         return std::tuple{b64(s.sign(kPayload)), bad, "1.0.31"};
       },
       Failure::bad_signature},
      {"tampered byte, prehashed",
       [](Signer& s, Signer&) {
         return std::tuple{b64(s.sign(kPayload, true)), kPayload + "x", "1.0.31"};
       },
       Failure::bad_signature},
      {"tampered trusted comment",
       [](Signer& s, Signer&) {
         // The file signature still matches, so only the global signature can notice. The new
         // comment also names no version, yet the altered comment is reported first.
         std::string sig = replace_line(s.sign(kPayload), 2, "trusted comment: timestamp:0 file:other.deb");
         return std::tuple{b64(sig), kPayload, "1.0.31"};
       },
       Failure::bad_trusted_comment},
      {"signed by another key",
       [](Signer&, Signer& t) {
         return std::tuple{b64(t.sign(kPayload)), kPayload, "1.0.31"};
       },
       Failure::key_mismatch},
      {"another key posing with our key id",
       [](Signer& s, Signer& t) {
         // Their signature line with our key id spliced in.
         auto ours_line = *minisign::base64_decode(line_of(s.sign(kPayload), 1));
         auto theirs_sig = t.sign(kPayload);
         auto line = *minisign::base64_decode(line_of(theirs_sig, 1));
         // Bytes 2 to 9 of the decoded line hold the key id. With ours in place the id check
         // passes and the Ed25519 check has to refuse.
         std::copy_n(ours_line.begin() + 2, 8, line.begin() + 2);
         return std::tuple{b64(replace_line(theirs_sig, 1, minisign::base64_encode(line))), kPayload, "1.0.31"};
       },
       Failure::bad_signature},
      {"signature not Base64",
       [](Signer&, Signer&) {
         // 20 characters, a multiple of four, so it is the characters that are refused, not the
         // length.
         return std::tuple{std::string("untrusted comment: x"), kPayload, "1.0.31"};
       },
       Failure::malformed_signature},
      {"signature file with a broken line",
       [](Signer& s, Signer&) {
         return std::tuple{b64(replace_line(s.sign(kPayload), 1, "RWQ@@@@")), kPayload, "1.0.31"};
       },
       Failure::malformed_signature},
      {"signature file without its trusted comment",
       [](Signer& s, Signer&) {
         auto sig = s.sign(kPayload);
         return std::tuple{b64(line_of(sig, 0) + "\n" + line_of(sig, 1) + "\n"), kPayload, "1.0.31"};
       },
       Failure::malformed_signature},
      {"empty signature",
       [](Signer&, Signer&) {
         return std::tuple{std::string(), kPayload, "1.0.31"};
       },
       Failure::empty_signature},
      {"genuine but older",
       [](Signer& s, Signer&) {
         return std::tuple{b64(s.sign(kPayload, false, {}, "1.0.29")), kPayload, "1.0.29"};
       },
       Failure::not_newer},
      {"genuine but the running version",
       [](Signer& s, Signer&) {
         return std::tuple{b64(s.sign(kPayload, false, {}, "1.0.30")), kPayload, "1.0.30"};
       },
       Failure::not_newer},
      {"genuine pre-release of the running version",
       [](Signer& s, Signer&) {
         return std::tuple{b64(s.sign(kPayload, false, {}, "1.0.30-rc.1")), kPayload, "1.0.30-rc.1"};
       },
       Failure::not_newer},
      {"old signed build announced as newer",
       [](Signer& s, Signer&) {
         // A genuine signature, but the signed 1.0.29 is compared with the announced 1.0.31 before
         // the running version is looked at.
         return std::tuple{b64(s.sign(kPayload, false, "version:1.0.29")), kPayload, "1.0.31"};
       },
       Failure::version_mismatch},
      {"old build, default comment, announced newer",
       [](Signer& s, Signer&) {
         return std::tuple{b64(s.sign_unversioned(kPayload)), kPayload, "99.0.0"};
       },
       Failure::unsigned_version},
  };
  for (const auto& c : cases) {
    auto [sig, payload, version] = c.make(ours, theirs);
    // Release holds views, so key, sig and version must outlive the call, as these locals do.
    auto got =
        minisign::check_release({key, sig, version, "1.0.30"},
                                std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
    EXPECT_EQ(got, c.expected) << c.name << ": " << (got ? minisign::describe(*got) : "passed");
  }
}

TEST(Minisign, ABrokenOrMissingBuiltInKeyRefusesEverything) {
  Signer ours("key");
  const std::string sig = b64(ours.sign(kPayload));
  const std::string pub = slurp(ours.dir() / "key.pub");
  const struct {
    const char* name;
    std::string key;
    Failure expected;
  } cases[] = {
      {"no key", "", Failure::empty_key},
      {"not Base64", "*not base64*", Failure::malformed_key},
      {"key line cut short", b64(line_of(pub, 0) + "\n" + line_of(pub, 1).substr(0, 40) + "\n"),
       Failure::malformed_key},
      {"three lines", b64(pub + "extra\n"), Failure::malformed_key},
  };
  // The cut key line has 40 characters, which decode to 30 bytes instead of 42. The signature and
  // versions are good in each row, so the key alone causes the refusal.
  for (const auto& c : cases) {
    auto got =
        minisign::check_release({c.key, sig, "1.0.31", "1.0.30"},
                                std::span(reinterpret_cast<const std::uint8_t*>(kPayload.data()), kPayload.size()));
    EXPECT_EQ(got, c.expected) << c.name;
  }
  // The setting is the 152-character Base64 of the two-line key file.
  EXPECT_EQ(ours.key_setting().size(), 152u);
  EXPECT_TRUE(std::holds_alternative<minisign::PublicKey>(minisign::parse_public_key(pub)));
}

TEST(Minisign, VersionsOrderAsSemanticVersions) {
  const struct {
    const char *a, *b;
    int order;
  } cases[] = {
      {"1.0.31", "1.0.30", 1},
      {"v1.0.30", "1.0.30", 0},
      {"1.0.30+build.7", "1.0.30", 0},
      {"1.0.10", "1.0.9", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.0.30-rc.1", "1.0.30", -1},
      {"1.0.30-rc.2", "1.0.30-rc.10", -1},
      {"1.0.30-alpha", "1.0.30-alpha.1", -1},
      {"1.0.30-1", "1.0.30-a", -1},
  };
  // Each pair is compared both ways round. Negating the order works because compare returns
  // exactly -1, 0 or 1.
  for (const auto& c : cases) {
    auto a = minisign::parse_version(c.a), b = minisign::parse_version(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(minisign::compare(*a, *b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(minisign::compare(*b, *a), -c.order) << c.b << " vs " << c.a;
  }
  // Missing or extra parts, leading zeros, empty identifiers and plain words must all give no
  // version.
  for (const char* bad : {"", "1.0", "1.0.x", "1..0", "01.0.0", "1.0.0-", "1.0.0-a..b", "1.0.0.0", "latest"})
    EXPECT_FALSE(minisign::parse_version(bad)) << bad;
}
