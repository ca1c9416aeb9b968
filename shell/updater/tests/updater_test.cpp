/*
 * Drives UpdateComponent from outside: a local HTTP server plays the release endpoint and the
 * download host, Signer makes real signatures, and a fake installer records what it is given. A
 * test sets the answer with offer, sends check to get a resource id, then passes that id to
 * download_and_install and waits on the future. Server handlers and component callbacks may run on
 * other threads, so the served answer, the events and the installer's record each have a mutex.
 */
#include "updater.h"

#include <httplib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <thread>

#include "../../components/tests/local_server.h"
#include "signing.h"

namespace veko::shell {
namespace {

using namespace std::chrono_literals;
using test_support::LocalServer;
using testing::b64;
using testing::Signer;

// Records what it was asked to install, and what the file looked like at that moment.
class ProbeInstaller : public platform::Installer {
 public:
  std::string_view kind() const override { return "deb"; }
  std::string install(const std::filesystem::path& file) override {
    std::lock_guard lock(mu);
    installed_path = file;
    // The bytes are read now because the package is expected to be gone once the command has
    // ended.
    installed_bytes = testing::slurp(file);
    struct stat f {
    }, d{};
    ::lstat(file.c_str(), &f);
    ::lstat(file.parent_path().c_str(), &d);
    // Keeps the permission bits and drops the file type, so the test can compare with plain 0600
    // and 0700. With lstat a symbolic link would show its own mode, not its target's.
    file_mode = f.st_mode & 07777;
    dir_mode = d.st_mode & 07777;
    // An empty text means the install succeeded; anything else becomes the command's error.
    return fail_with;
  }
  std::filesystem::path installed_program() const override { return "/opt/new/veko-terminal"; }

  std::mutex mu;
  std::string fail_with;
  std::filesystem::path installed_path;
  std::string installed_bytes;
  unsigned file_mode = 0, dir_mode = 0;
};

// A command in flight. The events and their mutex are shared with the event callback, which may
// hold them after this object is gone.
struct Call {
  std::future<CommandResult> result;
  std::shared_ptr<std::vector<json>> events = std::make_shared<std::vector<json>>();
  std::shared_ptr<std::mutex> mu = std::make_shared<std::mutex>();
};

// Turns a hang into an ordinary failure after 20 s. It takes the value out of the future, so it
// works once per call.
CommandResult wait(std::future<CommandResult>& f) {
  if (f.wait_for(20s) != std::future_status::ready) return CommandResult::failure("no answer within 20 s");
  return f.get();
}

const std::string kPackage = "package bytes " + std::string(300000, 'p');

// Gives each test its own server, key pair, temporary root and component. The installer is shared
// with the component and outlives it, so its record survives a call to make().
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "veko-updater-test-XXXXXX").string();
    temp_ = ::mkdtemp(tmpl.data());
    server_.svr.Get("/updater/latest", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu_);
      res.status = status_;
      // A 204 carries no body. Text in raw_ wins over the manifest, for answers a test wants sent
      // exactly as written.
      if (status_ != 204) res.set_content(raw_.empty() ? manifest_.dump() : raw_, "application/json");
    });
    server_.svr.Get("/releases/pkg.deb", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mu_);
      res.set_content(served_, "application/octet-stream");
    });
    server_.svr.Get("/releases/moved.deb",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/releases/pkg.deb"); });
    make();
  }
  void TearDown() override {
    updater_.reset();
    std::filesystem::remove_all(temp_);
  }

  // Replaces the component with a fresh one running 1.0.30, whose scope lists only the local
  // server. An empty key selects the signer's good key, so a test that wants a bad one must pass
  // some text.
  void make(std::string key = {}) {
    updater_.reset();
    UpdaterSettings s;
    s.endpoint = server_.origin() + "/updater/latest";
    s.public_key = key.empty() ? signer_.key_setting() : key;
    s.current_version = "1.0.30";
    s.scope = HttpScope::from_patterns({server_.origin()});
    s.temp_root = temp_;
    updater_ = std::make_unique<UpdateComponent>(table_, s, installer_);
  }

  void offer(const json& manifest, const std::string& served, int status = 200) {
    std::lock_guard lock(mu_);
    raw_.clear();
    manifest_ = manifest;
    served_ = served;
    status_ = status;
  }
  // The signature file is wrapped in Base64 here, so pass its plain text. The entry sits under the
  // installer-specific target.
  json release(const std::string& version, const std::string& signature_file,
               const std::string& path = "/releases/pkg.deb") {
    return {
        {"version", version},
        {"notes", "Faster charts"},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms", {{"linux-x86_64-deb", {{"url", server_.origin() + path}, {"signature", b64(signature_file)}}}}}};
  }

  Call invoke(const std::string& command, json args) {
    Call c;
    // Shared, because the answer callback needs the promise after this function has returned. The
    // component must answer once: a second set_value would throw.
    auto p = std::make_shared<std::promise<CommandResult>>();
    c.result = p->get_future();
    updater_->invoke(Invocation{"main", "updater", command, std::move(args),
                                [p](CommandResult r) { p->set_value(std::move(r)); },
                                [events = c.events, mu = c.mu](std::uint32_t, json payload) {
                                  std::lock_guard lock(*mu);
                                  events->push_back(std::move(payload));
                                }});
    return c;
  }
  CommandResult check() {
    auto c = invoke("check", json::object());
    return wait(c.result);
  }

  // Counts the entries directly under the temporary root, where a download gets its own folder; 0
  // means everything was cleaned up.
  std::size_t private_folders_left() const {
    return std::distance(std::filesystem::directory_iterator(temp_), std::filesystem::directory_iterator());
  }

  LocalServer server_;
  Signer signer_{"updater"};
  ResourceTable table_;
  std::shared_ptr<ProbeInstaller> installer_ = std::make_shared<ProbeInstaller>();
  // Declared after the table and installer it uses, so it is destroyed before them even without
  // TearDown.
  std::unique_ptr<UpdateComponent> updater_;
  std::filesystem::path temp_;
  std::mutex mu_;
  json manifest_;
  std::string served_;
  int status_ = 200;
  std::string raw_;  // served instead of the manifest when set
};

// Each row pairs an HTTP answer with what check must give, and the JSON type of expected picks the
// kind of assertion: an error text, no update, or members of the result.
TEST_F(UpdaterTest, CheckReadsTheManifestContract) {
  const std::string sig = b64(signer_.sign(kPackage));
  const std::string url = server_.origin() + "/releases/pkg.deb";
  const struct {
    const char* name;
    json manifest;
    int status;
    // null: no update; a string: the error; an object: expected members of the result.
    json expected;
  } cases[] = {
      {"204", json::object(), 204, nullptr},
      {"same version", {{"version", "1.0.30"}, {"url", url}, {"signature", sig}}, 200, nullptr},
      {"older version", {{"version", "v1.0.2"}, {"url", url}, {"signature", sig}}, 200, nullptr},
      {"top-level download",
       {{"version", "v1.0.31"}, {"url", url}, {"signature", sig}},
       200,
       {{"version", "v1.0.31"}, {"currentVersion", "1.0.30"}, {"body", nullptr}, {"date", nullptr}}},
      {"plain target key",
       {{"version", "1.1.0"},
        {"notes", "n"},
        {"pub_date", "2026-12-01T10:00:00.5+01:00"},
        {"platforms",
         {{"windows-x86_64", {{"url", "x"}, {"signature", "y"}}},
          {"linux-x86_64", {{"url", url}, {"signature", sig}}}}}},
       200,
       {{"version", "1.1.0"}, {"body", "n"}, {"date", "2026-12-01T10:00:00.5+01:00"}}},
      {"no url",
       {{"version", "1.0.31"}, {"signature", sig}},
       200,
       "the `url` field was not set on the updater response"},
      {"no signature",
       {{"version", "1.0.31"}, {"url", url}},
       200,
       "the `signature` field was not set on the updater response"},
      {"no entry for this platform",
       {{"version", "1.0.31"}, {"platforms", {{"windows-x86_64", {{"url", url}, {"signature", sig}}}}}},
       200,
       "the platform `linux-x86_64-deb` or `linux-x86_64` was not found on the response `platforms` object"},
      {"bad date",
       {{"version", "1.0.31"}, {"pub_date", "yesterday"}, {"url", url}, {"signature", sig}},
       200,
       "invalid value for `pub_date`: yesterday"},
      {"server error", json::object(), 500, "the update endpoint answered with status 500"},
  };
  for (const auto& c : cases) {
    offer(c.manifest, kPackage, c.status);
    auto r = check();
    if (c.expected.is_string()) {
      EXPECT_FALSE(r.ok) << c.name;
      EXPECT_EQ(r.error, c.expected.get<std::string>()) << c.name;
      continue;
    }
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    if (c.expected.is_null()) {
      EXPECT_TRUE(r.value.is_null()) << c.name;
      continue;
    }
    // Only the listed members are compared. An expected null also fits an absent member, since
    // operator[] on a mutable JSON object adds a missing key as null.
    for (auto& [k, v] : c.expected.items()) EXPECT_EQ(r.value[k], v) << c.name << " " << k;
    EXPECT_TRUE(r.value["rid"].is_number_integer()) << c.name;
    EXPECT_EQ(r.value["rawJson"], c.manifest) << c.name;
  }
}

TEST_F(UpdaterTest, AnUnreachableEndpointFailsAsANetworkError) {
  // The origin is taken from a server that is then destroyed, which leaves an address where
  // nothing should answer.
  LocalServer* gone = new LocalServer;
  std::string origin = gone->origin();
  delete gone;
  UpdaterSettings s;
  s.endpoint = origin + "/updater/latest";
  s.public_key = signer_.key_setting();
  s.current_version = "1.0.30";
  // The dead origin is in scope, so the failure must come from the connection and not from the
  // scope.
  s.scope = HttpScope::from_patterns({origin});
  updater_ = std::make_unique<UpdateComponent>(table_, s, installer_);
  auto r = check();
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.starts_with("error sending request for url")) << r.error;
}

TEST_F(UpdaterTest, AnEndpointOutsideTheScopeIsRefusedWithoutAConnection) {
  // Key and version stay unset: the endpoint must be refused before either is needed. The .invalid
  // domain never resolves, so a connection attempt would give a different error.
  UpdaterSettings s;
  s.endpoint = "http://example.invalid/updater/latest";
  s.scope = HttpScope::from_patterns({server_.origin()});
  updater_ = std::make_unique<UpdateComponent>(table_, s, installer_);
  auto r = check();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "the update endpoint must use https: http://example.invalid/updater/latest");
}

TEST_F(UpdaterTest, AnOverDeepManifestFailsTheCheckAndTheNextCheckWorks) {
  const std::string sig = b64(signer_.sign(kPackage));
  const std::string url = server_.origin() + "/releases/pkg.deb";
  // nested(3) is "[[[]]]". The text is built by hand and served through raw_, so the test needs no
  // JSON tree of that depth.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  auto manifest_with_notes = [&](std::size_t depth) {
    return R"({"version":"1.0.31","url":")" + url + R"(","signature":")" + sig + R"(","extra":)" + nested(depth) + "}";
  };
  const struct {
    std::size_t depth;
    const char* error;  // null: the release is offered
  } cases[] = {{64, nullptr},
               {10000, "the updater response nests too deeply"},
               {100000, "the updater response nests too deeply"}};
  for (const auto& c : cases) {
    // Each depth is tried inside a manifest and as a bare array. The bare 64 levels fail only for
    // being no manifest; from 10000 on both bodies must report the depth, so that check has to
    // come before the one for an object.
    for (const std::string& body : {manifest_with_notes(c.depth), nested(c.depth)}) {
      {
        std::lock_guard lock(mu_);
        raw_ = body;
        status_ = 200;
      }
      auto r = check();
      const bool bare = body.front() == '[';
      if (c.error) {
        EXPECT_FALSE(r.ok) << c.depth;
        EXPECT_EQ(r.error, c.error) << c.depth;
      } else if (bare) {
        EXPECT_FALSE(r.ok) << "an array is no manifest";
      } else {
        ASSERT_TRUE(r.ok) << c.depth << ": " << r.error;
        EXPECT_EQ(r.value["rawJson"]["extra"].dump(), nested(c.depth)) << "printed back whole";
      }
    }
  }
  // offer clears raw_, so the next check sees a normal release again, from the same component that
  // refused the deep ones.
  offer(release("1.0.31", signer_.sign(kPackage)), kPackage);
  auto r = check();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["version"], "1.0.31");
}

// Outside development the https release domain is reachable and loopback is not; a plain-http
// origin still gives an endpoint, which the scope then refuses. In development the loopback
// address is the endpoint, limited to the listed ports: 3001 passes and 9999 does not.
TEST(UpdateSource, ReleaseBuildsAskOnlyTheHttpsOriginLoopbackOnlyInDevelopment) {
  const std::vector<int> ports{3001, 3002};
  const struct {
    const char* name;
    const char* api_origin;
    bool development;
    const char* endpoint;
    std::vector<std::pair<const char*, bool>> reach;
  } cases[] = {
      {"release",
       "https://api.veko.example",
       false,
       "https://api.veko.example/updater/latest",
       {{"https://api.veko.example/updater/latest", true},
        {"https://cdn.veko.example/pkg.deb", true},
        {"http://127.0.0.1:3001/updater/latest", false},
        {"http://api.veko.example/updater/latest", false}}},
      {"release with a plain-http origin",
       "http://api.veko.example",
       false,
       "http://api.veko.example/updater/latest",
       {{"http://api.veko.example/updater/latest", false}}},
      {"development",
       "https://api.veko.example",
       true,
       "http://127.0.0.1:3001/updater/latest",
       {{"http://127.0.0.1:3001/updater/latest", true}, {"http://127.0.0.1:9999/updater/latest", false}}},
  };
  for (const auto& c : cases) {
    auto s = update_source("http://127.0.0.1:3001", c.api_origin, "veko.example", ports, c.development);
    EXPECT_EQ(s.endpoint, c.endpoint) << c.name;
    for (const auto& [url, allowed] : c.reach) EXPECT_EQ(s.scope.allows(url), allowed) << c.name << " " << url;
  }
}

TEST_F(UpdaterTest, DownloadReportsProgressThenInstallsTheVerifiedPrivateFile) {
  // One flag changes two things: the first round downloads directly with a plain signature, the
  // second through a redirect with a prehashed one.
  for (bool via_redirect : {false, true}) {
    offer(release("1.0.31", signer_.sign(kPackage, via_redirect),
                  via_redirect ? "/releases/moved.deb" : "/releases/pkg.deb"),
          kPackage);
    auto found = check();
    ASSERT_TRUE(found.ok && found.value.is_object()) << found.error;
    EXPECT_FALSE(updater_->restart_target());
    auto c = invoke("download_and_install", {{"rid", found.value["rid"]}, {"onEvent", "__CHANNEL__:7"}});
    auto r = wait(c.result);
    ASSERT_TRUE(r.ok) << r.error;

    std::lock_guard lock(*c.mu);
    ASSERT_GE(c.events->size(), 3u);
    EXPECT_EQ(c.events->front()["message"]["event"], "Started");
    EXPECT_EQ(c.events->front()["message"]["data"]["contentLength"], kPackage.size());
    EXPECT_EQ(c.events->back()["message"]["event"], "Finished");
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < c.events->size(); ++i) {
      EXPECT_EQ((*c.events)[i]["index"], i);
      if ((*c.events)[i]["message"]["event"] == "Progress")
        sum += (*c.events)[i]["message"]["data"]["chunkLength"].get<std::uint64_t>();
    }
    EXPECT_EQ(sum, kPackage.size());

    std::lock_guard ilock(installer_->mu);
    EXPECT_EQ(installer_->installed_bytes, kPackage);
    EXPECT_EQ(installer_->file_mode, 0600u);
    EXPECT_EQ(installer_->dir_mode, 0700u);
    EXPECT_EQ(installer_->installed_path.parent_path().parent_path(), temp_);
    EXPECT_EQ(updater_->restart_target(), std::filesystem::path("/opt/new/veko-terminal"));
    EXPECT_EQ(private_folders_left(), 0u) << "the package is removed once installed";
    // Cleared so that the second round cannot pass on the first round's bytes; make() then gives a
    // component with no restart target, as the start of the round demands.
    installer_->installed_bytes.clear();
    make();
  }
}

TEST_F(UpdaterTest, NothingIsInstalledWhenTheDownloadDoesNotVerify) {
  Signer stranger("stranger");
  std::string tampered = kPackage;
  // The "g" at index 5 becomes "X"; the length is unchanged, so only the signature can tell.
  tampered[5] = 'X';
  const struct {
    const char* name;
    std::string announced, signature, served;
    std::string error;
  } cases[] = {
      {"tampered download", "1.0.31", signer_.sign(kPackage), tampered,
       "signature verification failed: the downloaded file does not match its signature"},
      {"another key", "1.0.31", stranger.sign(kPackage), kPackage, "the release was signed with another key"},
      {"old build signed as such, announced newer", "1.0.31", signer_.sign(kPackage, false, "version:1.0.29"), kPackage,
       "the signed version differs from the announced version"},
      {"old build, default comment, announced newer", "99.0.0", signer_.sign_unversioned(kPackage), kPackage,
       "the release signature does not name its version"},
  };
  for (const auto& c : cases) {
    offer(release(c.announced, c.signature), c.served);
    auto found = check();
    // The check still offers these releases, since the signature can be verified only against the
    // downloaded bytes.
    ASSERT_TRUE(found.ok && found.value.is_object()) << c.name << ": " << found.error;
    auto call = invoke("download_and_install", {{"rid", found.value["rid"]}, {"onEvent", "__CHANNEL__:1"}});
    auto r = wait(call.result);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    std::lock_guard lock(*call.mu);
    for (auto& e : *call.events) EXPECT_NE(e["message"]["event"], "Finished") << c.name;
    // The installer is shared by the rows and never reset, so one install would fail each later
    // row too.
    EXPECT_TRUE(installer_->installed_path.empty()) << c.name;
    EXPECT_FALSE(updater_->restart_target()) << c.name;
    EXPECT_EQ(private_folders_left(), 0u) << c.name;
  }
}

TEST_F(UpdaterTest, AFailedInstallKeepsTheRunningProgram) {
  installer_->fail_with = "the installation was not authorised";
  offer(release("1.0.31", signer_.sign(kPackage)), kPackage);
  auto found = check();
  auto c = invoke("download_and_install", {{"rid", found.value["rid"]}});
  auto r = wait(c.result);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "the installation was not authorised");
  EXPECT_FALSE(updater_->restart_target());
  EXPECT_EQ(private_folders_left(), 0u);
}

TEST_F(UpdaterTest, ClosingTheUpdateCancelsItsDownload) {
  // The server's handler may still be waking up after the test body has returned: what it waits
  // on is shared with it, never a local it could outlive.
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    void release() {
      {
        // Set under the lock, or a waiter that has just tested released could miss the
        // notification and sleep on.
        std::lock_guard lock(m);
        released = true;
      }
      cv.notify_all();
    }
  };
  auto gate = std::make_shared<Gate>();
  server_.svr.Get("/releases/slow.deb", [gate](const httplib::Request&, httplib::Response& res) {
    // Announces ten times the package size, 3,000,140 bytes, but sends 1000 and then blocks, so
    // the download stays open until it is cancelled.
    res.set_content_provider(10 * kPackage.size(), "application/octet-stream",
                             [gate](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset == 0) return sink.write(kPackage.data(), 1000);
                               std::unique_lock lock(gate->m);
                               gate->cv.wait(lock, [&] { return gate->released; });
                               return false;
                             });
  });
  // Lets the server's handler go however the test ends.
  struct Release {
    std::shared_ptr<Gate> gate;
    ~Release() { gate->release(); }
  } release_guard{gate};
  offer(release("1.0.31", signer_.sign(kPackage), "/releases/slow.deb"), kPackage);
  auto found = check();
  auto rid = found.value["rid"].get<std::uint32_t>();
  auto c = invoke("download_and_install", {{"rid", rid}, {"onEvent", "__CHANNEL__:2"}});
  // Close once the first chunk has arrived.
  for (;;) {
    {
      std::lock_guard lock(*c.mu);
      bool progressed = false;
      for (auto& e : *c.events) progressed |= e["message"]["event"] == "Progress";
      if (progressed) break;
    }
    // A timeout means the command is still running. Waiting outside the lock lets the callback add
    // events meanwhile, and an early end fails the test instead of polling for ever.
    ASSERT_EQ(c.result.wait_for(5ms), std::future_status::timeout) << "ended before its first chunk";
  }
  // Closing the handle is the cancel signal. The gate is still shut, so the answer must come while
  // the server is sending nothing.
  EXPECT_TRUE(table_.close(rid));
  auto r = wait(c.result);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "the download was cancelled");
  EXPECT_TRUE(installer_->installed_path.empty());
}

TEST_F(UpdaterTest, ABuildWithoutAKeyRefusesAtTheCheckButStillSeesNoUpdate) {
  make("bm90IGEga2V5");  // Base64 of something that is not a key file
  // With no release on offer the bad key must go unnoticed; the offer further down has to bring it
  // up at the check, before any download.
  offer(json::object(), kPackage, 204);
  auto none = check();
  EXPECT_TRUE(none.ok && none.value.is_null()) << none.error;
  offer(release("1.0.31", signer_.sign(kPackage)), kPackage);
  auto r = check();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "the built-in update key is not a valid minisign public key");
}

TEST_F(UpdaterTest, AnUnknownHandleIsRefused) {
  // No check has run in this test, so no update was given this id.
  auto c = invoke("download_and_install", {{"rid", 999}});
  auto r = wait(c.result);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "resource id 999 is invalid");
}

}  // namespace
}  // namespace veko::shell
