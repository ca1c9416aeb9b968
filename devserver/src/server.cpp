/*
 * Assembles the development backend and controls its lifetime. The constructor prepares the data
 * directory, fills one shared context with the database and the in-memory helpers, configures the
 * HTTP server and registers the route areas against that context. After that, bind() fixes the
 * port and the base URL, and run() serves on the calling thread, while start() does both with a
 * background thread. stop() ends either mode and is also what the destructor calls. The small
 * clock, logging and path helpers serve the rest of the program.
 */
#include "server.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "auth.hpp"
#include "crypto.hpp"
#include "faults.hpp"
#include "market.hpp"
#include "notes.hpp"
#include "research.hpp"
#include "routes.hpp"
#include "social.hpp"

namespace veko::dev {

// The name key is left out when no name is set, rather than sent as null.
json User::to_json() const {
  json j = {{"id", id}, {"email", email}, {"role", role}, {"createdAt", created_at}};
  if (name) j["name"] = *name;
  return j;
}

int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t now_millis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string iso_now() { return iso_from_millis(now_millis()); }

void Context::log(const std::string &line) const {
  // The mutex is a function static, so every Context in the process shares it and lines from
  // different worker threads do not interleave.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::cerr << "[devserver] " << line << std::endl;
}

std::filesystem::path default_data_dir() {
  // A variable that is set but empty counts as unset, which avoids building a relative path from
  // it.
  if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "veko-devserver";
  if (const char *home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "veko-devserver";
  return std::filesystem::temp_directory_path() / "veko-devserver";
}

DevServer::DevServer(Options options) : ctx_(std::make_unique<Context>()) {
  crypto::init();
  if (options.data_dir.empty()) options.data_dir = default_data_dir();
  std::filesystem::create_directories(options.data_dir);
  // Replacing the mode narrows a directory that already existed to its owner as well. This
  // overload throws on failure, so the constructor stops here.
  std::filesystem::permissions(options.data_dir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  // Stored only after the default directory is filled in, so readers of the context see the
  // resolved path.
  ctx_->options = options;
  ctx_->db = std::make_unique<Db>((options.data_dir / "devserver.db").string(), options.db_busy_ms);
  // With an error code passed, a failure to change the file mode does not stop startup, unlike the
  // directory call above.
  std::error_code ec;
  std::filesystem::permissions(options.data_dir / "devserver.db",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ec);
  ctx_->faults = std::make_unique<Faults>();
  ctx_->market = std::make_unique<MarketModel>(options.seed);
  ctx_->limiter = std::make_unique<LoginLimiter>(options.login_failures_per_email, options.login_failures_per_address,
                                                 options.login_window);
  ctx_->social = std::make_unique<SocialSessions>();

  ConnectionLimits limits;
  // At least four workers are kept: threads = 2 gives 4, threads = 16 gives 16.
  limits.workers = std::max(4, options.threads);
  server_.set_connection_limits(limits);
  server_.set_payload_max_length(24 * 1024 * 1024);  // the largest route limit; each route has its own
  server_.set_tcp_nodelay(true);
  // SO_REUSEADDR alone: a restart takes the port back while the last run's connections are still
  // closing, and a second server on a port in use is refused (SO_REUSEPORT would share it silently).
  server_.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  install_cors(server_);
  server_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
    // Only an empty body is filled in, so an error body already written by a route survives; an
    // unmatched path gets the generic JSON.
    if (res.body.empty()) res.set_content(error_body(res.status, "").dump(), "application/json; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }));
  if (!options.quiet) {
    // The raw pointer stays valid for the logger because ctx_ is declared before server_ and is
    // therefore destroyed after it.
    auto *ctx = ctx_.get();
    // Method, path and status only: queries, headers and bodies may carry secrets.
    server_.set_logger([ctx](const httplib::Request &req, const httplib::Response &res) {
      ctx->log(req.method + " " + req.path + " " + std::to_string(res.status));
    });
  }

  // Api is a local that ends with the constructor, so handlers must capture the context it refers
  // to, not the Api itself.
  Api api(server_, *ctx_);
  register_app_routes(api);
  register_auth_routes(api);
  register_social_routes(api);
  register_conversation_routes(api);
  register_chat_routes(api);
  register_attachment_routes(api);
  register_memory_routes(api);
  register_asset_routes(api);
  register_watchlist_routes(api);
  register_dashboard_routes(api);
  register_activity_routes(api);
  register_attribution_routes(api);
  register_research_routes(api);
  register_research_market_routes(api);
  register_note_routes(api);
  register_updater_routes(api);
  register_dev_routes(api);
}

// Destroying a std::thread that is still joinable would terminate the process, so the join in
// stop() has to happen first.
DevServer::~DevServer() { stop(); }

int DevServer::bind() {
  const auto &o = ctx_->options;
  // Both branches report failure as a non-positive port, so the single check below covers them.
  if (o.port == 0) port_ = server_.bind_to_any_port(o.host);
  else port_ = server_.bind_to_port(o.host, o.port) ? o.port : -1;
  if (port_ <= 0) throw std::runtime_error("cannot listen on " + o.host + ":" + std::to_string(o.port));
  server_.widen_backlog(512);
  // An IPv6 literal needs brackets in a URL: host ::1 on port 8080 becomes [::1]:8080. The URL
  // uses port_, not the option, because port 0 is only resolved by the bind.
  std::string host = o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host;
  ctx_->base_url = "http://" + host + ":" + std::to_string(port_);
  return port_;
}

void DevServer::run() { server_.listen_after_bind(); }

void DevServer::start() {
  // Binding on the caller's thread lets a failure throw to the caller, and the port is known
  // before the thread starts.
  bind();
  thread_ = std::thread([this] { run(); });
  // Waits up to about one second (500 steps of 2 ms) for the server to report running, then
  // returns either way.
  for (int i = 0; i < 500 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void DevServer::stop() {
  // The flag goes up before the server is stopped, so that streams can end early and the join
  // below is not held up. A repeated call skips the join, because the thread is no longer
  // joinable.
  ctx_->stopping = true;
  server_.stop();
  server_.stop_connections();
  if (thread_.joinable()) thread_.join();
}

}  // namespace veko::dev
