#include "store.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support.h"

namespace veko::shell {
namespace {

namespace fs = std::filesystem;
using test_support::call;
using test_support::read_text;
using test_support::TempDir;
using test_support::write_text;

platform::StoreKey key_filled_with(unsigned char b) {
  platform::StoreKey k;
  k.fill(b);
  return k;
}

class StoreTest : public ::testing::Test {
 protected:
  fs::path data() const { return tmp_.path() / "com.veko.terminal"; }
  fs::path file() const { return data() / "session.json"; }

  std::unique_ptr<StoreComponent> make(unsigned char key_byte = 7) {
    return std::make_unique<StoreComponent>(table_, data(), [key_byte](std::string*) {
      return std::optional<platform::StoreKey>(key_filled_with(key_byte));
    });
  }

  std::uint32_t load(StoreComponent& s, json options = {{"autoSave", false}}) {
    auto r = call(s, "load", {{"path", "session.json"}, {"options", options}});
    EXPECT_TRUE(r.ok) << r.error;
    return r.value.get<std::uint32_t>();
  }

  TempDir tmp_;
  ResourceTable table_;
};

TEST_F(StoreTest, CommandsFollowTheContractAndPersist) {
  {
    auto store = make();
    auto rid = load(*store, {{"autoSave", false}, {"defaults", {{"veko:lang", "en"}}}});
    auto args = [&](json extra) {
      extra["rid"] = rid;
      return extra;
    };
    EXPECT_EQ(call(*store, "get", args({{"key", "veko:lang"}})).value, json::array({"en", true}));
    EXPECT_TRUE(call(*store, "set", args({{"key", "veko:user"}, {"value", "{\"id\":1}"}})).ok);
    EXPECT_EQ(call(*store, "get", args({{"key", "missing"}})).value, json::array({nullptr, false}));
    EXPECT_EQ(call(*store, "has", args({{"key", "veko:user"}})).value, true);
    EXPECT_EQ(call(*store, "length", args({})).value, 2);
    EXPECT_EQ(call(*store, "keys", args({})).value, json::array({"veko:lang", "veko:user"}));
    EXPECT_EQ(call(*store, "entries", args({})).value,
              json::parse(R"([["veko:lang","en"],["veko:user","{\"id\":1}"]])"));
    EXPECT_EQ(call(*store, "delete", args({{"key", "veko:lang"}})).value, true);
    EXPECT_EQ(call(*store, "delete", args({{"key", "veko:lang"}})).value, false);
    EXPECT_EQ(call(*store, "values", args({})).value, json::array({"{\"id\":1}"}));
    EXPECT_FALSE(fs::exists(file())) << "autoSave off: nothing written before save";
    EXPECT_TRUE(call(*store, "save", args({})).ok);
  }
  auto again = make();
  auto rid = load(*again, {{"autoSave", false}, {"defaults", {{"veko:lang", "en"}}}});
  EXPECT_EQ(call(*again, "keys", {{"rid", rid}}).value, json::array({"veko:user"}))
      << "an existing file wins over defaults";
  EXPECT_TRUE(call(*again, "reset", {{"rid", rid}}).ok);
  EXPECT_EQ(call(*again, "entries", {{"rid", rid}}).value, json::parse(R"([["veko:lang","en"]])"));
  EXPECT_TRUE(call(*again, "clear", {{"rid", rid}}).ok);
  EXPECT_EQ(call(*again, "length", {{"rid", rid}}).value, 0);
}

TEST_F(StoreTest, LoadsOfOnePathShareOneStoreAndClosedHandlesGoStale) {
  auto store = make();
  auto a = load(*store);
  auto b = load(*store);
  EXPECT_NE(a, b);
  call(*store, "set", {{"rid", a}, {"key", "k"}, {"value", 1}});
  EXPECT_EQ(call(*store, "get", {{"rid", b}, {"key", "k"}}).value, json::array({1, true}));
  EXPECT_TRUE(call(*store, "get_store", {{"path", "session.json"}}).value.is_number());
  EXPECT_TRUE(call(*store, "get_store", {{"path", "other.json"}}).value.is_null());

  table_.close(a);
  auto stale = call(*store, "get", {{"rid", a}, {"key", "k"}});
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.error, "resource id " + std::to_string(a) + " is invalid");
  EXPECT_EQ(call(*store, "get", {{"rid", b}, {"key", "k"}}).value, json::array({1, true}));
}

TEST_F(StoreTest, AutoSaveWritesPendingChangesEvenWhenTheShellStops) {
  {
    auto store = make();
    auto rid = load(*store, {{"autoSave", 60000}});
    call(*store, "set", {{"rid", rid}, {"key", "veko:lang"}, {"value", "es"}});
  }
  EXPECT_EQ(json::parse(read_text(file()))["veko:lang"], "es");
  {
    auto store = make();
    auto rid = load(*store, {{"autoSave", 20}});
    call(*store, "set", {{"rid", rid}, {"key", "veko:lang"}, {"value", "en"}});
    for (int i = 0; i < 200 && json::parse(read_text(file()))["veko:lang"] != "en"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(json::parse(read_text(file()))["veko:lang"], "en") << "saved without waiting for shutdown";
  }
}

TEST_F(StoreTest, FilesAndFolderAreOwnerOnly) {
  fs::create_directories(data());
  ::chmod(data().c_str(), 0755);
  auto store = make();
  auto rid = load(*store);
  call(*store, "set", {{"rid", rid}, {"key", "k"}, {"value", "v"}});
  ASSERT_TRUE(call(*store, "save", {{"rid", rid}}).ok);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(data().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StoreTest, TokensAreEncryptedAtRestAndReadBackPlain) {
  const std::string access = "eyJhbGciOiJIUzI1NiJ9.access-secret-4711";
  const std::string refresh = "refresh-secret-0815";
  {
    auto store = make();
    auto rid = load(*store);
    call(*store, "set", {{"rid", rid}, {"key", "veko:accessToken"}, {"value", access}});
    call(*store, "set", {{"rid", rid}, {"key", "veko:refreshToken"}, {"value", refresh}});
    call(*store, "set", {{"rid", rid}, {"key", "veko:user"}, {"value", "plain-user"}});
    ASSERT_TRUE(call(*store, "save", {{"rid", rid}}).ok);
    EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:accessToken"}}).value, json::array({access, true}));
  }
  std::string raw = read_text(file());
  for (const std::string& secret : {std::string("access-secret-4711"), std::string("refresh-secret-0815"),
                                    std::string("eyJhbGciOiJIUzI1NiJ9")})
    EXPECT_EQ(raw.find(secret), std::string::npos) << "found in the file: " << secret;
  json on_disk = json::parse(raw);
  EXPECT_TRUE(on_disk["veko:accessToken"]["$enc"].get<std::string>().starts_with("v1:"));
  EXPECT_EQ(on_disk["veko:user"], "plain-user") << "other values stay plain";

  {
    auto store = make();
    auto rid = load(*store);
    EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:refreshToken"}}).value, json::array({refresh, true}));
  }
  {
    // Another key (a different user or machine): the tokens are unreadable and count as missing.
    auto store = make(9);
    auto rid = load(*store);
    EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:accessToken"}}).value, json::array({nullptr, false}));
    EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:user"}}).value, json::array({"plain-user", true}));
  }
}

TEST_F(StoreTest, SwappedCiphertextDoesNotDecryptUnderTheOtherKeyName) {
  {
    auto store = make();
    auto rid = load(*store);
    call(*store, "set", {{"rid", rid}, {"key", "veko:accessToken"}, {"value", "short-lived"}});
    call(*store, "save", {{"rid", rid}});
  }
  json on_disk = json::parse(read_text(file()));
  on_disk["veko:refreshToken"] = on_disk["veko:accessToken"];
  write_text(file(), on_disk.dump());
  auto store = make();
  auto rid = load(*store);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:refreshToken"}}).value, json::array({nullptr, false}));
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:accessToken"}}).value,
            json::array({"short-lived", true}));
}

TEST_F(StoreTest, PlaintextTokensFromAnOlderBuildAreReadAndRewrittenEncrypted) {
  fs::create_directories(data());
  write_text(file(), R"({"veko:accessToken":"legacy-access-123","veko:refreshToken":"legacy-refresh-456","veko:lang":"es"})");
  auto store = make();
  auto rid = load(*store);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:accessToken"}}).value,
            json::array({"legacy-access-123", true}));
  std::string raw = read_text(file());
  EXPECT_EQ(raw.find("legacy-access-123"), std::string::npos);
  EXPECT_EQ(raw.find("legacy-refresh-456"), std::string::npos);
  EXPECT_EQ(json::parse(raw)["veko:lang"], "es");
}

TEST_F(StoreTest, WithoutAKeyTokensNeverReachTheDisk) {
  auto store = std::make_unique<StoreComponent>(table_, data(), [](std::string* error) {
    *error = "no key here";
    return std::optional<platform::StoreKey>();
  });
  auto rid = load(*store);
  call(*store, "set", {{"rid", rid}, {"key", "veko:refreshToken"}, {"value", "kept-in-memory"}});
  call(*store, "set", {{"rid", rid}, {"key", "veko:lang"}, {"value", "en"}});
  ASSERT_TRUE(call(*store, "save", {{"rid", rid}}).ok);
  EXPECT_EQ(read_text(file()).find("kept-in-memory"), std::string::npos);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:refreshToken"}}).value,
            json::array({"kept-in-memory", true}));
}

TEST_F(StoreTest, FileNamesThatLeaveTheDataFolderAreRefused) {
  fs::create_directories(data());
  write_text(data() / platform::kStoreKeyFile, std::string(32, 'k'));
  auto store = make();
  for (const char* name : {"../escape.json", "..", ".", "", "/etc/passwd", "sub/session.json", "a\\b.json",
                           ".store.key", ".hidden", "x\n.json", "..\\..\\x"}) {
    auto r = call(*store, "load", {{"path", name}});
    EXPECT_FALSE(r.ok) << "accepted: " << name;
  }
  EXPECT_FALSE(call(*store, "load", {{"path", 5}}).ok);
  EXPECT_FALSE(fs::exists(tmp_.path() / "escape.json"));
  EXPECT_EQ(read_text(data() / platform::kStoreKeyFile), std::string(32, 'k')) << "the key file is untouched";
}

TEST_F(StoreTest, CorruptFileIsKeptAsideAndDefaultsApply) {
  fs::create_directories(data());
  write_text(file(), "{\"veko:lang\": \"es\", trunc");
  auto store = make();
  auto r = call(*store, "load", {{"path", "session.json"}, {"options", {{"defaults", {{"veko:lang", "en"}}}}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(call(*store, "get", {{"rid", r.value}, {"key", "veko:lang"}}).value, json::array({"en", true}));
  EXPECT_EQ(read_text(data() / "session.json.corrupt"), "{\"veko:lang\": \"es\", trunc");
}

TEST_F(StoreTest, ReloadPicksUpChangesMadeOnDisk) {
  auto store = make();
  auto rid = load(*store);
  call(*store, "set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  call(*store, "save", {{"rid", rid}});
  write_text(file(), R"({"a":2})");
  ASSERT_TRUE(call(*store, "reload", {{"rid", rid}}).ok);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "a"}}).value, json::array({2, true}));
}

// A writer killed at any moment leaves either the old or the new file, never a torn one.
TEST(AtomicWrite, SurvivesAKillMidWrite) {
  TempDir tmp;
  const fs::path file = tmp.path() / "session.json";
  const std::string small = json{{"n", "small"}}.dump();
  json big_json = json::object();
  for (int i = 0; i < 5000; ++i) big_json["key" + std::to_string(i)] = std::string(40, 'x');
  const std::string big = big_json.dump();
  ASSERT_TRUE(write_file_atomically(file, small, nullptr));

  for (int round = 0; round < 12; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) write_file_atomically(file, i % 2 ? small : big, nullptr);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 2));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string text = read_text(file);
    EXPECT_TRUE(text == small || text == big) << "torn file after round " << round << ", " << text.size() << " bytes";
  }
}

TEST(StoreKeyFile, CreatedOwnerOnlyOnceAndReplacedWhenTruncated) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "data";
  std::string error;
  auto first = platform::load_store_key_file(dir, &error);
  ASSERT_TRUE(first) << error;
  struct stat st {};
  ASSERT_EQ(::stat((dir / platform::kStoreKeyFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(platform::load_store_key_file(dir, &error), first);

  write_text(dir / platform::kStoreKeyFile, "short");
  auto replaced = platform::load_store_key_file(dir, &error);
  ASSERT_TRUE(replaced) << error;
  EXPECT_EQ(read_text(dir / platform::kStoreKeyFile).size(), 32u);
}

TEST(StoreKeyFile, UsedWhenThereIsNoSessionBus) {
  TempDir tmp;
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  std::string saved_value = saved ? saved : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  std::string error;
  auto key = platform::load_store_key("com.veko.terminal", tmp.path(), &error);
  if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_value.c_str(), 1);
  ASSERT_TRUE(key) << error;
  EXPECT_EQ(platform::load_store_key_file(tmp.path(), &error), key);
}

}  // namespace
}  // namespace veko::shell
