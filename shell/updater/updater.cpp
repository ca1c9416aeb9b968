/*
 * Runs update commands for a page: it fetches a release manifest, offers a newer version as an
 * Update resource, then downloads, verifies and installs it. invoke rejects bad commands at once
 * and queues the rest on the worker; check must come first, because download and install find
 * their Update through the rid it returns. Both network steps go through http_get, which drives a
 * TransferPlan with a Fetch as the shared state of the curl callbacks. An Update carries the
 * package from download to install, with its busy flag and file guarded by its own mutex, while
 * the component's mutex guards the installed path.
 */
#include "updater.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <variant>

#include "bridge/bounded_json.h"
#include "bridge/permissions.h"
#include "builtin/builtin.h"
#include "manifest.h"
#include "minisign.h"
#include "transfer.h"

namespace veko::shell {

namespace {

constexpr int kMaxHops = 5;
constexpr long kCheckTimeoutMs = 30000;
// Applies to check and download alike, since http_get sets it on every plan; the total limit is
// the caller's timeout_ms.
constexpr long kConnectTimeoutMs = 15000;

// A private folder (0700) holding one owner-only file; removed with everything in it.
struct PrivateFile {
  std::filesystem::path dir, file;
  ~PrivateFile() {
    std::error_code ec;
    // An empty dir means no folder was created, so there is nothing to remove. The error_code
    // overload reports failure without throwing, since an exception leaving a destructor would end
    // the process.
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

// Held by shared_ptr, so a queued or running task keeps it alive after the page closes the
// resource. Nothing sets cancelled back to false, so a closed Update cannot complete another
// transfer.
struct UpdateComponent::Update : Resource {
  updater::ReleaseInfo release;
  std::atomic<bool> cancelled{false};
  std::mutex mu;
  std::unique_ptr<PrivateFile> file;  // set once downloaded and verified
  // True while a download or install works on this Update. It is read and written under mu, but
  // the long work itself runs without the lock.
  bool busy = false;
  void close() override { cancelled = true; }
};

namespace {

// State of one http_get call, filled by the curl callbacks and read by the caller afterwards. The
// caller must set limit, as the default of 0 refuses any non-empty 2xx body. The descriptor is
// borrowed: whoever opened fd closes it.
struct Fetch {
  long status = 0;
  // Needed besides status, which http_get sets only after the transfer has ended, too late for
  // on_body to decide whether to keep a chunk.
  long live_status = 0;  // of the answer being received, from its status line
  std::string location;
  std::string body;  // when not streaming to a file
  int fd = -1;
  std::uint64_t received = 0, limit = 0;
  std::optional<std::uint64_t> length;
  std::function<void(std::size_t)> on_chunk;
  std::function<bool()> cancelled;
  bool too_big = false, write_failed = false;
};

// libcurl calls this once per header line, including those of redirects and interim answers.
// Returning the full byte count tells it to go on.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* f = static_cast<Fetch*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    // A status line begins a new answer, so values from the one before are dropped. Otherwise a
    // redirect's Content-Length could be reported as the size of the package.
    f->location.clear();
    f->length.reset();
    auto sp = line.find(' ');
    // Takes the three characters after the first space: "HTTP/1.1 200 OK" has it at index 8, so
    // characters 9 to 11 give 200. A line without a space gives 0, which on_body treats as not
    // 2xx.
    f->live_status = sp == std::string_view::npos ? 0 : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    // Header names are case-insensitive, and HTTP/2 sends them in lower case. The cast to unsigned
    // char is needed because tolower is undefined for negative values.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    // libcurl passes the line with its line ending, which would otherwise become part of the
    // redirect address.
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
      value.remove_suffix(1);
    if (name == "location") f->location = value;
    if (name == "content-length") {
      // stoull throws on text that is not a number or is out of range. The length then stays
      // empty, which costs only the contentLength in the progress event, as the size limit counts
      // received bytes instead.
      try {
        f->length = std::stoull(std::string(value));
      } catch (...) {
      }
    }
  }
  return size * n;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* f = static_cast<Fetch*>(user);
  std::size_t len = size * n;
  if (f->live_status / 100 != 2) return len;  // a redirect's or error's body is not kept
  // Tested before any byte of the chunk is kept: with a limit of 1048576 and 1048000 received, a
  // chunk of 1000 is refused, while a body of exactly the limit passes. Returning less than len
  // makes libcurl abort, and the flag lets http_get name the cause.
  if (f->received + len > f->limit) {
    f->too_big = true;
    return 0;
  }
  f->received += len;
  if (f->fd >= 0) {
    // write may take only part of the buffer, so the loop continues from done; an interrupted call
    // is repeated.
    for (std::size_t done = 0; done < len;) {
      ssize_t w = ::write(f->fd, data + done, len - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        f->write_failed = true;
        return 0;
      }
      done += static_cast<std::size_t>(w);
    }
  } else {
    f->body.append(data, len);
  }
  if (f->on_chunk) f->on_chunk(len);
  return len;
}

// GET with each redirect hop checked against the scope before it is followed. Returns the error
// text, empty on success (f.status holds the final status).
std::string http_get(const HttpScope& scope, std::string url, Fetch& f, long timeout_ms,
                     const std::function<void()>& on_final_headers = {}) {
  // Started goes out once the final answer's headers are known, before its first chunk.
  bool announced = false;
  auto chunk = f.on_chunk;
  // Wraps the caller's callback so that on_final_headers precedes the first chunk. on_body calls
  // it for 2xx bodies only, so a redirect's body does not trigger the announcement.
  f.on_chunk = [&](std::size_t n) {
    if (!announced) {
      announced = true;
      if (on_final_headers) on_final_headers();
    }
    if (chunk) chunk(n);
  };
  TransferPlan plan;
  plan.url = std::move(url);
  plan.max_redirects = kMaxHops;
  plan.connect_timeout_ms = kConnectTimeoutMs;
  plan.timeout_ms = timeout_ms;
  plan.prepare = [&f](CURL* easy, const std::string&, bool) -> curl_slist* {
    f.status = 0;
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &f);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &f);
    return nullptr;
  };
  // A 3xx without a Location header is not a redirect here; it ends the transfer, and the caller
  // reports its status.
  plan.is_redirect = [&f](long status) { return status >= 300 && status < 400 && !f.location.empty(); };
  plan.cancelled = f.cancelled;
  ScopedTransfer transfer(scope);
  TransferResult r = transfer.run(plan);
  // The wrapper refers to locals of this function, so the original callback goes back before f
  // outlives them.
  f.on_chunk = chunk;
  f.status = r.status;
  switch (r.outcome) {
    using enum TransferResult::Outcome;
    case kDone: break;
    case kCancelled: return "the download was cancelled";
    case kFailed:
      // The flags come first because both cases reach libcurl as the same write error, whose text
      // would not tell the page what went wrong.
      if (f.too_big) return "the download is larger than allowed";
      if (f.write_failed) return "cannot write the downloaded file";
      return r.sending_error();
    case kRefused: return "the address is not allowed for updates: " + r.detail;
    case kUnreadableRedirect: return "the redirect address cannot be read: " + f.location;
    case kTooManyRedirects: return "too many redirects";
  }
  // A 2xx answer with an empty body produces no chunk, so the announcement is made here instead.
  if (!announced && f.status / 100 == 2 && on_final_headers) on_final_headers();
  return {};
}

}  // namespace

UpdateSource update_source(std::string_view api_url, std::string_view api_origin, std::string_view maker_domain,
                           const std::vector<int>& dev_backend_ports, bool development) {
  if (development)
    return {std::string(api_url) + "/updater/latest",
            HttpScope::from_config(api_origin, maker_domain, dev_backend_ports)};
  std::vector<std::string> patterns{"https://*." + std::string(maker_domain)};
  // A misconfigured plain-http origin stays out of the scope, so the check refuses it.
  if (api_origin.starts_with("https://")) patterns.emplace_back(api_origin);
  return {std::string(api_origin) + "/updater/latest", HttpScope::from_patterns(patterns)};
}

UpdateComponent::UpdateComponent(ResourceTable& resources, UpdaterSettings settings,
                                 std::shared_ptr<platform::Installer> installer)
    : resources_(resources), settings_(std::move(settings)), installer_(std::move(installer)) {
  init_curl();
}

// Set before any member is destroyed, so a running transfer sees it through its cancelled callback
// and ends early while worker_ is being joined.
UpdateComponent::~UpdateComponent() { stopping_ = true; }

std::optional<std::filesystem::path> UpdateComponent::restart_target() const {
  std::lock_guard lock(mu_);
  return installed_;
}

void UpdateComponent::invoke(Invocation inv) {
  const std::string& cmd = inv.command;
  if (cmd == "check") {
    // The program sends no headers, time-out or target: the build decides them.
    worker_.post([this, respond = std::move(inv.respond)]() mutable { check(std::move(respond)); });
    return;
  }
  if (cmd != "download" && cmd != "install" && cmd != "download_and_install")
    return inv.respond(CommandResult::failure(std::string(kNotSupported)));
  auto rid = u32_arg(inv.args, "rid");
  // A missing or malformed rid and one that resolves to no Update get the same kind of answer,
  // with 0 standing in for an absent number.
  auto update = rid ? resources_.get<Update>(*rid) : nullptr;
  if (!update) return inv.respond(CommandResult::failure(ResourceTable::invalid(rid.value_or(0))));
  if (cmd == "install") {
    worker_.post([this, update, respond = std::move(inv.respond)]() mutable { install(update, std::move(respond)); });
    return;
  }
  std::shared_ptr<Channel> channel;
  // Progress is optional: without a readable onEvent the channel stays null and the download runs
  // silently.
  if (auto it = inv.args.find("onEvent"); it != inv.args.end())
    if (auto id = channel_id(*it)) channel = std::make_shared<Channel>(inv.callback, *id);
  worker_.post(
      [this, update, channel, then_install = cmd == "download_and_install",
       respond = std::move(inv.respond)]() mutable { download(update, channel, then_install, std::move(respond)); });
}

void UpdateComponent::check(Responder respond) {
  std::string error;
  if (!settings_.scope.allows(settings_.endpoint, &error))
    return respond(CommandResult::failure("the update endpoint must use https: " + settings_.endpoint));
  Fetch f;
  f.limit = 1 << 20;
  f.cancelled = [this] { return stopping_.load(); };
  if (auto e = http_get(settings_.scope, settings_.endpoint, f, kCheckTimeoutMs); !e.empty())
    return respond(CommandResult::failure(e));
  // 204 means no release is on offer, answered as success with null, the same answer as for a
  // version that is not newer.
  if (f.status == 204) return respond(CommandResult::success(nullptr));
  if (f.status / 100 != 2)
    return respond(CommandResult::failure("the update endpoint answered with status " + std::to_string(f.status)));
  json body = parse_bounded_json(f.body);
  if (body.is_discarded())
    return respond(CommandResult::failure(json_depth_within(f.body) ? "the updater response is not valid JSON"
                                                                    : "the updater response nests too deeply"));
  auto parsed =
      updater::parse_manifest(body, updater::platform_targets(settings_.platform, std::string(installer_->kind())));
  if (auto* e = std::get_if<std::string>(&parsed)) return respond(CommandResult::failure(*e));
  auto& release = std::get<updater::ReleaseInfo>(parsed);
  auto offered = minisign::parse_version(release.version);
  auto running = minisign::parse_version(settings_.current_version);
  // Equal versions compare as 0 and yield null, as does a version that cannot be parsed on either
  // side.
  if (!offered || !running || minisign::compare(*offered, *running) <= 0)
    return respond(CommandResult::success(nullptr));

  // Without a usable built-in key nothing could ever be verified: say so now, not after a download.
  if (auto key = minisign::parse_public_key_setting(settings_.public_key);
      std::holds_alternative<minisign::Failure>(key))
    return respond(CommandResult::failure(minisign::describe(std::get<minisign::Failure>(key))));

  auto u = std::make_shared<Update>();
  u->release = release;
  json result = json::object();
  result["currentVersion"] = settings_.current_version;
  result["version"] = release.version;
  result["date"] = release.pub_date ? json(*release.pub_date) : json(nullptr);
  result["body"] = release.notes ? json(*release.notes) : json(nullptr);
  result["rawJson"] = release.raw;
  // Registers the Update so that download and install can find it by this number.
  result["rid"] = resources_.add(u);
  respond(CommandResult::success(std::move(result)));
}

void UpdateComponent::download(std::shared_ptr<Update> u, std::shared_ptr<Channel> channel, bool then_install,
                               Responder respond) {
  {
    std::lock_guard lock(u->mu);
    // Answers directly instead of through done, which would clear the busy flag belonging to the
    // other task.
    if (u->busy) return respond(CommandResult::failure("this update is already being downloaded"));
    u->busy = true;
  }
  // A private folder only this user can enter, and a file only this user can read: nobody else
  // can swap the package between its check and its installation.
  auto file = std::make_unique<PrivateFile>();
  // From here until the package is stored, each exit goes through done, or the Update would stay
  // busy for good. On success the local file pointer has already been moved into the Update, so
  // there is nothing to drop.
  auto done = [&](CommandResult r) {
    if (!r.ok) file.reset();  // gone before the page hears of the failure
    {
      std::lock_guard lock(u->mu);
      u->busy = false;
    }
    respond(std::move(r));
  };
  std::string tmpl = (settings_.temp_root / "veko-update-XXXXXX").string();
  // mkdtemp replaces the six X characters inside tmpl, so the folder's name can be read from it
  // only after the call.
  if (!::mkdtemp(tmpl.data()))
    return done(CommandResult::failure(std::string("cannot create a temporary folder: ") + std::strerror(errno)));
  file->dir = tmpl;
  file->file = file->dir / ("veko-terminal-update." + std::string(installer_->kind()));
  // O_EXCL fails if the name already exists, and read access is needed as well as write because
  // the same descriptor is mapped for verification.
  int fd = ::open(file->file.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return done(CommandResult::failure(std::string("cannot create the download file: ") + std::strerror(errno)));

  Fetch f;
  f.fd = fd;
  f.limit = settings_.max_bytes;
  f.cancelled = [this, u] { return stopping_.load() || u->cancelled.load(); };
  f.on_chunk = [&](std::size_t n) {
    if (channel) channel->send({{"event", "Progress"}, {"data", {{"chunkLength", n}}}});
  };
  auto started = [&] {
    json data = json::object();
    if (f.length) data["contentLength"] = *f.length;
    if (channel) channel->send({{"event", "Started"}, {"data", data}});
  };
  std::string error = http_get(settings_.scope, u->release.url, f, 0, started);
  if (error.empty() && f.status / 100 != 2) error = "the download answered with status " + std::to_string(f.status);
  if (!error.empty()) {
    ::close(fd);
    return done(CommandResult::failure(error));
  }

  // Verify the bytes as they are on disk, the same bytes the installer will read.
  std::optional<minisign::Failure> failure;
  const std::uint64_t size = f.received;
  // mmap rejects a length of 0, so an empty download is checked as an empty span.
  if (size == 0) {
    failure = minisign::check_release(
        {settings_.public_key, u->release.signature, u->release.version, settings_.current_version}, {});
  } else {
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      ::close(fd);
      return done(CommandResult::failure("cannot read the downloaded file"));
    }
    failure = minisign::check_release(
        {settings_.public_key, u->release.signature, u->release.version, settings_.current_version},
        std::span(static_cast<const std::uint8_t*>(map), size));
    ::munmap(map, size);
  }
  ::close(fd);
  if (failure) {
    std::fprintf(stderr, "[Updater] refused the release %s: %s\n", u->release.version.c_str(),
                 minisign::describe(*failure).c_str());
    return done(CommandResult::failure(minisign::describe(*failure)));
  }
  if (channel) channel->send({{"event", "Finished"}, {"data", json::object()}});
  {
    std::lock_guard lock(u->mu);
    // If an earlier download had stored a package, this assignment destroys it and its folder.
    u->file = std::move(file);
  }
  if (!then_install) return done(CommandResult::success(nullptr));
  {
    std::lock_guard lock(u->mu);
    // install refuses a busy Update, so the flag is cleared first. done is not used here because
    // it would answer the command before the installation.
    u->busy = false;
  }
  install(u, std::move(respond));
}

void UpdateComponent::install(std::shared_ptr<Update> u, Responder respond) {
  std::filesystem::path path;
  {
    std::lock_guard lock(u->mu);
    if (!u->file) return respond(CommandResult::failure("the update has not been downloaded"));
    if (u->busy) return respond(CommandResult::failure("this update is already being downloaded"));
    u->busy = true;
    // The path is copied because the installer runs without the lock; busy keeps other tasks off
    // the Update, so the file stays in place meanwhile.
    path = u->file->file;
  }
  std::string error = installer_->install(path);
  {
    std::lock_guard lock(u->mu);
    u->busy = false;
    // Also happens when the installer failed, so another attempt needs a new download.
    u->file.reset();  // the package is not needed once the installer has run
  }
  if (!error.empty()) return respond(CommandResult::failure(error));
  {
    std::lock_guard lock(mu_);
    // Set only after success, so a failed install leaves restart_target with its earlier value.
    installed_ = installer_->installed_program();
  }
  respond(CommandResult::success(nullptr));
}

}  // namespace veko::shell
