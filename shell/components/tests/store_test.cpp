/*
 * Runs store commands against real files in a temporary folder and checks both the answers and
 * what lies on disk. StoreTest builds components over one folder and one resource table;
 * destroying a component and making another plays a restart, so values carried over must have been
 * written. FakeSecrets plays the secret service and can outlive a component through its
 * shared_ptr, which lets the keyring tests change its state between steps and then drive retries
 * by hand: retry_secret_service(), then flush(), then the checks. Other tests exercise the atomic
 * writer, the key file and the secret service client directly.
 */
#include "store.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "support.h"

namespace veko::shell {
namespace {

namespace fs = std::filesystem;
using test_support::call;
using test_support::read_text;
using test_support::TempDir;
using test_support::write_text;

using platform::SecretAnswer;
using platform::SecretOutcome;
using platform::StoreKey;

// Repeating one byte makes keys easy to tell apart: keys filled with 5 and 7 differ everywhere, so
// a comparison shows at once which key won.
StoreKey key_filled_with(unsigned char b) {
  StoreKey k;
  k.fill(b);
  return k;
}

// A secret service whose state the test sets between steps; it answers at once.
class FakeSecrets : public platform::SecretService {
 public:
  explicit FakeSecrets(SecretOutcome mode, std::optional<StoreKey> held = std::nullopt) : mode_(mode), held_(held) {}

  // The mode is checked before the key, so a held key stays hidden while the mode is busy and
  // shows again after set(found). Mode found with no key held answers missing, which is how a
  // service that works but is still empty looks. The bool argument makes no difference here.
  SecretAnswer lookup(bool) override {
    std::lock_guard lock(mu_);
    ++lookups_;
    if (mode_ != SecretOutcome::found) return {mode_, std::nullopt, "fake"};
    if (!held_) return {SecretOutcome::missing, std::nullopt, "fake"};
    return {SecretOutcome::found, held_, "fake"};
  }
  // The answer carries the held key, not the one passed in: with 5 held, storing 9 answers found
  // with 5. A caller must go on with the returned key, or it would seal data under one the service
  // does not have.
  SecretAnswer store(const StoreKey& key) override {
    std::lock_guard lock(mu_);
    if (mode_ != SecretOutcome::found) return {mode_, std::nullopt, "fake"};
    if (!held_) held_ = key;  // like the real one: an existing key is never replaced
    return {SecretOutcome::found, held_, "fake"};
  }

  // Changes only how the service answers; the held key survives, so busy followed by found is a
  // lock and unlock without loss.
  void set(SecretOutcome mode) {
    std::lock_guard lock(mu_);
    mode_ = mode;
  }
  // Reads the key whatever the mode, so a test can check it even while lookup() would hide it.
  std::optional<StoreKey> held() {
    std::lock_guard lock(mu_);
    return held_;
  }
  int lookups() {
    std::lock_guard lock(mu_);
    return lookups_;
  }

 private:
  // Guards the fields below, since components work on their own threads while the test thread
  // changes the mode.
  std::mutex mu_;
  SecretOutcome mode_;
  std::optional<StoreKey> held_;
  int lookups_ = 0;
};

class StoreTest : public ::testing::Test {
 protected:
  // Two levels under the temporary folder, so the parent "com.veko.terminal" can play the web
  // profile in the move test. The fixture does not create it; tests that plant files first must
  // call create_directories.
  fs::path data() const { return tmp_.path() / "com.veko.terminal" / "store"; }
  fs::path file() const { return data() / "session.json"; }

  // Every call gets a fresh fake, but the same byte gives the same key. Two plain make() calls can
  // therefore read each other's tokens, while make(9) cannot open what make() sealed.
  std::unique_ptr<StoreComponent> make(unsigned char key_byte = 7) {
    return make_with(std::make_shared<FakeSecrets>(SecretOutcome::found, key_filled_with(key_byte)));
  }
  std::unique_ptr<StoreComponent> make_with(std::shared_ptr<platform::SecretService> secrets,
                                            StoreOptions options = {}) {
    // Overrides whatever the caller passed. With no retries in the background, the secret service
    // is asked again only when a test calls retry_secret_service(), so the states between steps
    // can be checked without a race.
    options.background_retries = false;
    return std::make_unique<StoreComponent>(table_, data(), std::move(secrets), std::move(options));
  }

  // With autoSave off by default, a set stays in memory until the test saves, so a check of the
  // file sees the result of a known step. Each call opens a new handle, even for a store that is
  // already loaded.
  std::uint32_t load(StoreComponent& s, json options = {{"autoSave", false}}) {
    auto r = call(s, "load", {{"path", "session.json"}, {"options", options}});
    EXPECT_TRUE(r.ok) << r.error;
    return r.value.get<std::uint32_t>();
  }

  // Declared before table_, so it is destroyed after it: the folder still exists while the table
  // and its resources go away.
  TempDir tmp_;
  ResourceTable table_;
};

TEST_F(StoreTest, CommandsFollowTheContractAndPersist) {
  {
    // This component lives only inside the block. The one made after it has to read the saved
    // file, not shared memory.
    auto store = make();
    auto rid = load(*store, {{"autoSave", false}, {"defaults", {{"veko:lang", "en"}}}});
    // Takes its argument by value and adds the handle, so each call below lists only what is
    // special to it.
    auto args = [&](json extra) {
      extra["rid"] = rid;
      return extra;
    };
    // get answers a pair of value and found flag. The flag separates a missing key, [null, false],
    // from a key that is present.
    EXPECT_EQ(call(*store, "get", args({{"key", "veko:lang"}})).value, json::array({"en", true}));
    EXPECT_TRUE(call(*store, "set", args({{"key", "veko:user"}, {"value", "{\"id\":1}"}})).ok);
    EXPECT_EQ(call(*store, "get", args({{"key", "missing"}})).value, json::array({nullptr, false}));
    EXPECT_EQ(call(*store, "has", args({{"key", "veko:user"}})).value, true);
    // The default veko:lang counts as an entry next to the veko:user just set, which makes two.
    EXPECT_EQ(call(*store, "length", args({})).value, 2);
    EXPECT_EQ(call(*store, "keys", args({})).value, json::array({"veko:lang", "veko:user"}));
    EXPECT_EQ(call(*store, "entries", args({})).value,
              json::parse(R"([["veko:lang","en"],["veko:user","{\"id\":1}"]])"));
    EXPECT_EQ(call(*store, "delete", args({{"key", "veko:lang"}})).value, true);
    // The answer tells whether something was removed, so the second delete of the same key is
    // false and not an error.
    EXPECT_EQ(call(*store, "delete", args({{"key", "veko:lang"}})).value, false);
    EXPECT_EQ(call(*store, "values", args({})).value, json::array({"{\"id\":1}"}));
    EXPECT_FALSE(fs::exists(file())) << "autoSave off: nothing written before save";
    EXPECT_TRUE(call(*store, "save", args({})).ok);
  }
  auto again = make();
  // Passes the same defaults as the first run. veko:lang was deleted before the save, so merging
  // defaults into an existing file would bring it back and break the next check.
  auto rid = load(*again, {{"autoSave", false}, {"defaults", {{"veko:lang", "en"}}}});
  EXPECT_EQ(call(*again, "keys", {{"rid", rid}}).value, json::array({"veko:user"}))
      << "an existing file wins over defaults";
  // reset goes back to the defaults, dropping veko:user and restoring veko:lang; clear, below,
  // leaves nothing, not even defaults.
  EXPECT_TRUE(call(*again, "reset", {{"rid", rid}}).ok);
  EXPECT_EQ(call(*again, "entries", {{"rid", rid}}).value, json::parse(R"([["veko:lang","en"]])"));
  EXPECT_TRUE(call(*again, "clear", {{"rid", rid}}).ok);
  EXPECT_EQ(call(*again, "length", {{"rid", rid}}).value, 0);
}

TEST_F(StoreTest, LoadsOfOnePathShareOneStoreAndClosedHandlesGoStale) {
  auto store = make();
  auto a = load(*store);
  auto b = load(*store);
  // The handles differ although the store is shared, so closing one can leave the other working.
  EXPECT_NE(a, b);
  call(*store, "set", {{"rid", a}, {"key", "k"}, {"value", 1}});
  EXPECT_EQ(call(*store, "get", {{"rid", b}, {"key", "k"}}).value, json::array({1, true}));
  EXPECT_TRUE(call(*store, "get_store", {{"path", "session.json"}}).value.is_number());
  // get_store only finds stores that are loaded. For a path nobody loaded it answers null and does
  // not open it.
  EXPECT_TRUE(call(*store, "get_store", {{"path", "other.json"}}).value.is_null());

  // Closes the handle through the table, not through a store command. The store must then reject a
  // while b still reaches the same value.
  table_.close(a);
  auto stale = call(*store, "get", {{"rid", a}, {"key", "k"}});
  EXPECT_FALSE(stale.ok);
  EXPECT_EQ(stale.error, "resource id " + std::to_string(a) + " is invalid");
  EXPECT_EQ(call(*store, "get", {{"rid", b}, {"key", "k"}}).value, json::array({1, true}));
}

TEST_F(StoreTest, AutoSaveWritesPendingChangesEvenWhenTheShellStops) {
  {
    auto store = make();
    // A delay of 60000 ms cannot run out within the test, so the file checked after the block can
    // only come from the component's destruction.
    auto rid = load(*store, {{"autoSave", 60000}});
    call(*store, "set", {{"rid", rid}, {"key", "veko:lang"}, {"value", "es"}});
  }
  EXPECT_EQ(json::parse(read_text(file()))["veko:lang"], "es");
  {
    auto store = make();
    // Now the delay is short and the component stays alive. The first block left "es" in the file,
    // so the loop has something to parse from the start and waits for it to turn into "en", for
    // about two seconds at most.
    auto rid = load(*store, {{"autoSave", 20}});
    call(*store, "set", {{"rid", rid}, {"key", "veko:lang"}, {"value", "en"}});
    for (int i = 0; i < 200 && json::parse(read_text(file()))["veko:lang"] != "en"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(json::parse(read_text(file()))["veko:lang"], "en") << "saved without waiting for shutdown";
  }
}

TEST_F(StoreTest, FilesAndFolderAreOwnerOnly) {
  // The folder is made beforehand and opened up to 0755, which shows that the store tightens a
  // folder it finds and not just one it creates.
  fs::create_directories(data());
  ::chmod(data().c_str(), 0755);
  auto store = make();
  auto rid = load(*store);
  call(*store, "set", {{"rid", rid}, {"key", "k"}, {"value", "v"}});
  ASSERT_TRUE(call(*store, "save", {{"rid", rid}}).ok);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(data().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StoreTest, TokensAreEncryptedAtRestAndReadBackPlain) {
  const std::string access = "eyWuuKaoJkTMEjF1JxO8.access-secret-4711";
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
  // The whole file is searched as raw text, so a token would be found wherever it sat. The part of
  // the access token before the dot is searched by itself, to catch a token that was only partly
  // hidden.
  std::string raw = read_text(file());
  for (const std::string& secret :
       {std::string("access-secret-4711"), std::string("refresh-secret-0815"), std::string("eyWuuKaoJkTMEjF1JxO8")})
    EXPECT_EQ(raw.find(secret), std::string::npos) << "found in the file: " << secret;
  json on_disk = json::parse(raw);
  // A sealed value is an object with a "$enc" string starting with "v1:", while an ordinary value
  // stays as it was set. This shape is the on-disk format that later runs must still read.
  EXPECT_TRUE(on_disk["veko:accessToken"]["$enc"].get<std::string>().starts_with("v1:"));
  EXPECT_EQ(on_disk["veko:user"], "plain-user") << "other values stay plain";

  {
    // A new component with the same key byte: the tokens open after a restart because the key is
    // the same, not because anything stayed in memory.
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

// Sealed values are tied to the name they are stored under. Without that, anyone editing the file
// could pass one token off as the other and it would still open.
TEST_F(StoreTest, SwappedCiphertextDoesNotDecryptUnderTheOtherKeyName) {
  {
    auto store = make();
    auto rid = load(*store);
    call(*store, "set", {{"rid", rid}, {"key", "veko:accessToken"}, {"value", "short-lived"}});
    call(*store, "save", {{"rid", rid}});
  }
  json on_disk = json::parse(read_text(file()));
  // Copies the sealed object unchanged, so the key and the ciphertext are both right and only the
  // name is wrong. The access token must still open afterwards, which shows that one bad entry
  // does not spoil the rest.
  on_disk["veko:refreshToken"] = on_disk["veko:accessToken"];
  write_text(file(), on_disk.dump());
  auto store = make();
  auto rid = load(*store);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:refreshToken"}}).value, json::array({nullptr, false}));
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:accessToken"}}).value, json::array({"short-lived", true}));
}

TEST_F(StoreTest, PlaintextTokensFromAnOlderBuildAreReadAndRewrittenEncrypted) {
  fs::create_directories(data());
  write_text(file(),
             R"({"veko:accessToken":"legacy-access-123","veko:refreshToken":"legacy-refresh-456","veko:lang":"es"})");
  auto store = make();
  // Loading is enough to trigger the rewrite: autoSave is off and no save is called, yet the file
  // read below no longer holds either token in plain text.
  auto rid = load(*store);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:accessToken"}}).value,
            json::array({"legacy-access-123", true}));
  std::string raw = read_text(file());
  EXPECT_EQ(raw.find("legacy-access-123"), std::string::npos);
  EXPECT_EQ(raw.find("legacy-refresh-456"), std::string::npos);
  EXPECT_EQ(json::parse(raw)["veko:lang"], "es");
}

// A directory placed at the key file's path makes creating the file fail even for a user with full
// rights. The save must still succeed, leaving the token out of the file while memory goes on
// answering it.
TEST_F(StoreTest, WithoutAKeyTokensNeverReachTheDisk) {
  // No secret service, and the key file cannot be written.
  fs::create_directories(data() / platform::kStoreKeyFile);
  auto store = make_with(std::make_shared<FakeSecrets>(SecretOutcome::no_service));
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
  // Planted with known bytes so the last check can tell whether a refused load touched it.
  write_text(data() / platform::kStoreKeyFile, std::string(32, 'k'));
  auto store = make();
  // Covers climbing out, absolute paths, subfolders, both kinds of slash, names with a leading
  // dot, control characters and the empty name. Only a plain file name directly in the data folder
  // may pass.
  for (const char* name : {"../escape.json", "..", ".", "", "/etc/passwd", "sub/session.json", "a\\b.json",
                           ".store.key", ".hidden", "x\n.json", "..\\..\\x"}) {
    auto r = call(*store, "load", {{"path", name}});
    EXPECT_FALSE(r.ok) << "accepted: " << name;
  }
  // A path that is not a string must come back as an error answer and not as an exception.
  EXPECT_FALSE(call(*store, "load", {{"path", 5}}).ok);
  // This is where "../escape.json" would land if it were joined to the data folder.
  EXPECT_FALSE(fs::exists(data().parent_path() / "escape.json"));
  EXPECT_EQ(read_text(data() / platform::kStoreKeyFile), std::string(32, 'k')) << "the key file is untouched";
}

TEST_F(StoreTest, CorruptFileIsKeptAsideAndDefaultsApply) {
  fs::create_directories(data());
  // Cut off in the middle of a member. The part before the cut reads well, but the load must not
  // salvage "es" from it: the default "en" applies, and the damaged text is kept byte for byte.
  write_text(file(), "{\"veko:lang\": \"es\", trunc");
  auto store = make();
  auto r = call(*store, "load", {{"path", "session.json"}, {"options", {{"defaults", {{"veko:lang", "en"}}}}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(call(*store, "get", {{"rid", r.value}, {"key", "veko:lang"}}).value, json::array({"en", true}));
  EXPECT_EQ(read_text(data() / "session.json.corrupt"), "{\"veko:lang\": \"es\", trunc");
}

TEST_F(StoreTest, AnOverDeepFileIsSetAsideLikeAnyDamageAndThePageIsTold) {
  fs::create_directories(data());
  // Nesting of 64 is ordinary data and must load; 10000 and 100000 must be refused as damage
  // before they can exhaust the stack of a recursive parser or destructor.
  const struct {
    std::size_t depth;
    bool damaged;
  } cases[] = {{64, false}, {10000, true}, {100000, true}};
  for (const auto& c : cases) {
    // Removes the copy left by the case before, so a .corrupt file found below belongs to this
    // case.
    fs::remove(data() / "session.json.corrupt");
    // For depth 2 the text ends in "veko:layout":[[]]}. It is valid JSON at any depth, so depth
    // alone decides whether it counts as damaged.
    const std::string text =
        R"({"veko:lang":"es","veko:layout":)" + std::string(c.depth, '[') + std::string(c.depth, ']') + "}";
    write_text(file(), text);
    auto store = make();
    auto r = call(*store, "load", {{"path", "session.json"}, {"options", {{"defaults", {{"veko:lang", "en"}}}}}});
    ASSERT_TRUE(r.ok) << c.depth << ": " << r.error;
    // damaged answers null for a healthy load and otherwise names the copy. It is asked for both
    // kinds of case, so a false alarm at depth 64 would show as well.
    auto told = call(*store, "damaged", {{"rid", r.value}});
    ASSERT_TRUE(told.ok) << told.error;
    EXPECT_EQ(call(*store, "get", {{"rid", r.value}, {"key", "veko:lang"}}).value,
              json::array({c.damaged ? "en" : "es", true}))
        << c.depth;
    if (c.damaged) {
      EXPECT_EQ(told.value, json({{"keptAs", "session.json.corrupt"}})) << c.depth;
      EXPECT_EQ(read_text(data() / "session.json.corrupt"), text) << c.depth;
      // Started clean: the next save writes a readable file, so the next start is not a crash loop.
      EXPECT_TRUE(call(*store, "save", {{"rid", r.value}}).ok);
      // Reads the file just saved through a second component. Its null answer shows that the
      // damage is reported for the load that met it and not on every start.
      auto next = make();
      auto again = call(*next, "load", {{"path", "session.json"}});
      EXPECT_EQ(call(*next, "damaged", {{"rid", again.value}}).value, nullptr) << c.depth;
    } else {
      EXPECT_EQ(told.value, nullptr) << c.depth;
      EXPECT_FALSE(fs::exists(data() / "session.json.corrupt")) << c.depth;
    }
  }
}

TEST_F(StoreTest, RepeatedDamageKeepsTheLastFewCopies) {
  fs::create_directories(data());
  // Each round damages the file anew and loads it with a new component, so each one sets a copy
  // aside.
  for (int i = 1; i <= 7; ++i) {
    write_text(file(), "damaged " + std::to_string(i));
    auto store = make();
    ASSERT_TRUE(call(*store, "load", {{"path", "session.json"}}).ok);
  }
  // Newest first; the two oldest fell off.
  EXPECT_EQ(read_text(data() / "session.json.corrupt"), "damaged 7");
  // Copies shift by one place each time. After seven rounds .corrupt holds 7, .2 holds 6 and .5
  // holds 3, hence 8 - n; copies 1 and 2 are gone and a .6 never appears.
  for (int n = 2; n <= 5; ++n)
    EXPECT_EQ(read_text(data() / ("session.json.corrupt." + std::to_string(n))), "damaged " + std::to_string(8 - n));
  EXPECT_FALSE(fs::exists(data() / "session.json.corrupt.6"));
}

TEST_F(StoreTest, ReloadPicksUpChangesMadeOnDisk) {
  auto store = make();
  auto rid = load(*store);
  call(*store, "set", {{"rid", rid}, {"key", "a"}, {"value", 1}});
  call(*store, "save", {{"rid", rid}});
  // Changes the file behind the store's back. Memory still says 1, so the 2 read below can only
  // come from the reload.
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
  // Makes a file of roughly 260 KB, so that writing it takes long enough for a kill to land in the
  // middle.
  for (int i = 0; i < 5000; ++i) big_json["key" + std::to_string(i)] = std::string(40, 'x');
  const std::string big = big_json.dump();
  // A complete file must exist before the first round, because a child killed before it finishes
  // any write has to leave that one in place.
  ASSERT_TRUE(write_file_atomically(file, small, nullptr));

  for (int round = 0; round < 12; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot run on into the test code it shares with
      // the parent. It alternates two texts of very different length, which makes a mix of old and
      // new easy to spot.
      for (int i = 0;; ++i) write_file_atomically(file, i % 2 ? small : big, nullptr);
    }
    // The wait grows from 3 ms to 25 ms over the twelve rounds, so the kills fall at different
    // points of the write cycle.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 2));
    ::kill(child, SIGKILL);
    // The wait below collects the child, so it is certain to be gone before the file is read.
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
  // The folder does not exist yet, so the call has to create it along with the key file.
  auto first = platform::create_store_key_file(dir, key_filled_with(1), &error);
  ASSERT_EQ(first, key_filled_with(1)) << error;
  struct stat st {};
  ASSERT_EQ(::stat((dir / platform::kStoreKeyFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second creator gets the key already in the file, not its own. Two starts that race therefore
  // end up with one key, and tokens sealed under the first stay readable.
  EXPECT_EQ(platform::create_store_key_file(dir, key_filled_with(2), &error), first) << "an existing key wins";
  EXPECT_EQ(platform::read_store_key_file(dir), first);

  // Five bytes cannot be a key of 32. Reading reports no key instead of padding it, and creating
  // may then replace the file, since nothing can be opened with it any more.
  write_text(dir / platform::kStoreKeyFile, "short");
  EXPECT_FALSE(platform::read_store_key_file(dir));
  EXPECT_EQ(platform::create_store_key_file(dir, key_filled_with(3), &error), key_filled_with(3)) << error;
  EXPECT_EQ(read_text(dir / platform::kStoreKeyFile).size(), 32u);
}

TEST(SecretService, NoSessionBusMeansNoService) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied because the pointer from getenv may stop being valid once the variable is removed.
  std::string saved_value = saved ? saved : "";
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  auto service = platform::make_secret_service("com.veko.terminal");
  auto lookup = service->lookup(false);
  auto store = service->store(key_filled_with(1));
  // Put back before the checks so later tests see the original environment. Both calls have to run
  // while it is unset.
  if (saved) ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_value.c_str(), 1);
  EXPECT_EQ(lookup.outcome, SecretOutcome::no_service);
  EXPECT_EQ(store.outcome, SecretOutcome::no_service);
}

// The keyring outcomes a user meets. In each, the tokens written in one run are there in a
// later one, and a key the secret service holds is never replaced.
class KeyringTest : public StoreTest {
 protected:
  const std::string access = "access-token-1";
  const std::string refresh = "refresh-token-1";

  // Plays one sign-in: both tokens set and saved. It loads its own handle, which reaches the same
  // store as any other handle on that component.
  void sign_in(StoreComponent& store, const std::string& a, const std::string& r) {
    auto rid = load(store);
    call(store, "set", {{"rid", rid}, {"key", "veko:accessToken"}, {"value", a}});
    call(store, "set", {{"rid", rid}, {"key", "veko:refreshToken"}, {"value", r}});
    ASSERT_TRUE(call(store, "save", {{"rid", rid}}).ok);
  }
  // Gives the two get answers side by side, access token first, in the same shape as signed_in()
  // and signed_out, so a single comparison covers both tokens.
  json tokens(StoreComponent& store, std::uint32_t rid) {
    return json::array({call(store, "get", {{"rid", rid}, {"key", "veko:accessToken"}}).value,
                        call(store, "get", {{"rid", rid}, {"key", "veko:refreshToken"}}).value});
  }
  // Loads first, which is what a freshly made component needs. Tests that already hold a handle
  // pass it to the other overload.
  json tokens(StoreComponent& store) { return tokens(store, load(store)); }
  json signed_in(const std::string& a, const std::string& r) {
    return json::array({json::array({a, true}), json::array({r, true})});
  }
  const json signed_out = json::array({json::array({nullptr, false}), json::array({nullptr, false})});
  json on_disk() { return json::parse(read_text(file())); }
};

TEST_F(KeyringTest, NoSecretServiceKeepsTheKeyInAnOwnerOnlyFile) {
  auto none = std::make_shared<FakeSecrets>(SecretOutcome::no_service);
  // The temporary component is destroyed at the end of this statement, so the one made for the
  // last check is a new run that must find its key in the file.
  sign_in(*make_with(none), access, refresh);
  EXPECT_EQ(read_text(file()).find(access), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((data() / platform::kStoreKeyFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(tokens(*make_with(none)), signed_in(access, refresh));
}

TEST_F(KeyringTest, ALockedKeyringHidesTheTokensUntilUnlockedAndNeverLosesThem) {
  auto keyring = std::make_shared<FakeSecrets>(SecretOutcome::found, key_filled_with(5));
  sign_in(*make_with(keyring), access, refresh);
  // A copy of the sealed values as first written. Comparing with it later shows that saving
  // without the key carried them through unchanged instead of dropping them.
  const json sealed = on_disk();

  keyring->set(SecretOutcome::busy);  // locked (a slow service answers the same)
  auto store = make_with(keyring);
  auto rid = load(*store);
  EXPECT_EQ(tokens(*store, rid), signed_out) << "the store answers without the key";
  // Setting an unrelated value forces a real rewrite of the file while the tokens cannot be
  // opened, the moment at which they could get lost.
  call(*store, "set", {{"rid", rid}, {"key", "veko:user"}, {"value", "u"}});
  ASSERT_TRUE(call(*store, "save", {{"rid", rid}}).ok);
  store->retry_secret_service();  // still locked
  store->flush();
  EXPECT_EQ(on_disk()["veko:accessToken"], sealed["veko:accessToken"]) << "kept untouched";
  EXPECT_EQ(on_disk()["veko:refreshToken"], sealed["veko:refreshToken"]);
  EXPECT_FALSE(fs::exists(data() / platform::kStoreKeyFile)) << "no key of its own while one may exist";

  keyring->set(SecretOutcome::found);  // unlocked
  store->retry_secret_service();
  store->flush();
  // The handle opened while the keyring was locked now sees the tokens; no new load is needed.
  EXPECT_EQ(tokens(*store, rid), signed_in(access, refresh));
  EXPECT_EQ(keyring->held(), key_filled_with(5));
  // Destroys the component through its unique_ptr; this is not the reset command. The next line
  // then reads in a new run.
  store.reset();
  EXPECT_EQ(tokens(*make_with(keyring)), signed_in(access, refresh));
}

TEST_F(KeyringTest, SigningInWhileTheServiceIsSlowKeepsTheNewTokensUnderTheServiceKey) {
  auto keyring = std::make_shared<FakeSecrets>(SecretOutcome::found, key_filled_with(5));
  sign_in(*make_with(keyring), access, refresh);

  keyring->set(SecretOutcome::busy);
  auto store = make_with(keyring);
  EXPECT_EQ(tokens(*store), signed_out);
  // Overwrites tokens the store could not open. Unlike the locked case above, there is something
  // new to seal, so a key of its own is created instead of waiting for the service.
  sign_in(*store, "access-2", "refresh-2");  // the user signs in again meanwhile
  EXPECT_TRUE(fs::exists(data() / platform::kStoreKeyFile)) << "the new tokens needed a key now";
  EXPECT_EQ(read_text(file()).find("access-2"), std::string::npos);

  keyring->set(SecretOutcome::found);
  // The late key 5 takes over: the new tokens are sealed again under it, and the key file goes
  // once nothing depends on it. The old tokens must not return.
  store->retry_secret_service();
  store->flush();
  EXPECT_EQ(keyring->held(), key_filled_with(5)) << "the service's key was not replaced";
  EXPECT_FALSE(fs::exists(data() / platform::kStoreKeyFile)) << "everything is under the service's key again";
  store.reset();
  EXPECT_EQ(tokens(*make_with(keyring)), signed_in("access-2", "refresh-2"));
}

TEST_F(KeyringTest, AKeyFileMovesIntoTheServiceOnceOneAnswers) {
  sign_in(*make_with(std::make_shared<FakeSecrets>(SecretOutcome::no_service)), access, refresh);
  // Remembered so the end of the test can show that this very key moved. A newly made one would
  // leave the saved tokens unreadable.
  const auto file_key = platform::read_store_key_file(data());
  ASSERT_TRUE(file_key);

  // Holds no key at all, unlike the other keyring tests, so once the mode is found a lookup
  // answers missing.
  auto keyring = std::make_shared<FakeSecrets>(SecretOutcome::busy);  // starting up
  auto store = make_with(keyring);
  EXPECT_EQ(tokens(*store), signed_in(access, refresh)) << "the key file opens them meanwhile";
  keyring->set(SecretOutcome::found);  // answers, holding no key yet
  // Two retries are needed: the first learns that the service works but is empty, and the second
  // stores the file's key there. flush() after each lets that step finish before the next. The
  // file is gone only once the service holds the key.
  store->retry_secret_service();       // asks
  store->flush();
  store->retry_secret_service();  // moves the key
  store->flush();
  EXPECT_EQ(keyring->held(), file_key);
  EXPECT_FALSE(fs::exists(data() / platform::kStoreKeyFile));
  store.reset();
  EXPECT_EQ(tokens(*make_with(keyring)), signed_in(access, refresh));
}

TEST_F(KeyringTest, SigningOutRemovesTokensThatCouldNotBeOpened) {
  auto keyring = std::make_shared<FakeSecrets>(SecretOutcome::found, key_filled_with(5));
  sign_in(*make_with(keyring), access, refresh);
  keyring->set(SecretOutcome::busy);
  auto store = make_with(keyring);
  auto rid = load(*store);
  // The tokens read as missing at this point, yet deleting them must also remove the sealed values
  // kept for a later unlock. Otherwise the key arriving below would sign the user in again.
  call(*store, "delete", {{"rid", rid}, {"key", "veko:accessToken"}});
  call(*store, "delete", {{"rid", rid}, {"key", "veko:refreshToken"}});
  ASSERT_TRUE(call(*store, "save", {{"rid", rid}}).ok);
  keyring->set(SecretOutcome::found);
  store->retry_secret_service();
  store->flush();
  EXPECT_EQ(tokens(*store, rid), signed_out) << "a later sign-out wins over the late key";
  EXPECT_FALSE(on_disk().contains("veko:refreshToken"));
}

// Earlier builds kept the store beside the web engine's files; it moves into its own folder.
TEST_F(StoreTest, TheStoreMovesOutOfTheWebProfileAndNoNameReachesIt) {
  const fs::path profile = tmp_.path() / "com.veko.terminal";
  auto none = std::make_shared<FakeSecrets>(SecretOutcome::no_service);
  {
    // What an earlier build left: the store and its key file in the profile folder.
    auto old = std::make_unique<StoreComponent>(table_, profile, none, StoreOptions{{}, false});
    auto rid = load(*old);
    call(*old, "set", {{"rid", rid}, {"key", "veko:refreshToken"}, {"value", "kept-across"}});
    call(*old, "set", {{"rid", rid}, {"key", "veko:user"}, {"value", "u"}});
    ASSERT_TRUE(call(*old, "save", {{"rid", rid}}).ok);
  }
  // Written after the old component is gone; it plays a file of the web engine that shares the
  // folder and must stay where it is.
  write_text(profile / "hsts-storage.sqlite", "engine data");

  // The option names the folder to move from. Store and key file must move together, since the
  // token can be opened only with that key; the checks below also show that both left the profile.
  auto store = make_with(none, StoreOptions{profile});
  auto rid = load(*store);
  EXPECT_EQ(call(*store, "get", {{"rid", rid}, {"key", "veko:refreshToken"}}).value,
            json::array({"kept-across", true}));
  EXPECT_FALSE(fs::exists(profile / "session.json"));
  EXPECT_FALSE(fs::exists(profile / platform::kStoreKeyFile));
  EXPECT_TRUE(fs::exists(data() / platform::kStoreKeyFile));

  // The name is a valid one, so the load succeeds, but it means a file in the data folder.
  // Clearing and saving it must leave the engine's file of the same name alone.
  auto engine = call(*store, "load", {{"path", "hsts-storage.sqlite"}});
  ASSERT_TRUE(engine.ok);
  call(*store, "clear", {{"rid", engine.value}});
  ASSERT_TRUE(call(*store, "save", {{"rid", engine.value}}).ok);
  EXPECT_EQ(read_text(profile / "hsts-storage.sqlite"), "engine data");
}

// Against a real keyring on a private session bus (secret_service_check.sh sets it up).
TEST(RealSecretService, LockedIsBusyAndAnExistingKeyIsNeverReplaced) {
  // Skipped unless the variable is set, because the test stores a key and locks the login
  // collection, which must not happen to a user's own keyring.
  if (!std::getenv("VEKO_REAL_SECRET_SERVICE"))
    GTEST_SKIP() << "needs the throwaway keyring of secret_service_check.sh";
  auto service = platform::make_secret_service("com.veko.terminal.check");
  // Needs a keyring without a key for this name. The steps build on each other: missing, then
  // stored, then locked.
  EXPECT_EQ(service->lookup(false).outcome, SecretOutcome::missing);
  auto stored = service->store(key_filled_with(1));
  ASSERT_EQ(stored.outcome, SecretOutcome::found) << stored.detail;
  EXPECT_EQ(service->lookup(false).key, key_filled_with(1));
  EXPECT_EQ(service->store(key_filled_with(2)).key, key_filled_with(1)) << "the saved key was replaced";

  // Locks the collection from outside, through the service's own bus interface, so the client
  // meets the lock as it would in use.
  ASSERT_EQ(std::system("gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
                        "--method org.freedesktop.Secret.Service.Lock "
                        "\"[objectpath '/org/freedesktop/secrets/collection/login']\" >/dev/null"),
            0);
  auto locked = service->lookup(false);
  EXPECT_EQ(locked.outcome, SecretOutcome::busy) << "a locked keyring must not read as missing: " << locked.detail;
  // A store into a locked keyring must not claim success, or the caller would seal tokens under
  // key 3, which was never saved.
  EXPECT_EQ(service->store(key_filled_with(3)).outcome, SecretOutcome::busy);
  // Without a display the unlock prompt cannot appear: still busy, never missing.
  EXPECT_EQ(service->lookup(true).outcome, SecretOutcome::busy);
}

}  // namespace
}  // namespace veko::shell
