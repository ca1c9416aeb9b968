#pragma once
// What every route area shares: options, the database, the market model and fault rules.
#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "db.hpp"
#include "text.hpp"

namespace veko::dev {

using json = nlohmann::json;

struct Options {
  std::string host = "127.0.0.1";
  int port = 3001;  // 0 = any free port
  std::filesystem::path data_dir;
  int64_t access_ttl = 3600;             // seconds
  int64_t refresh_ttl = 30 * 24 * 3600;  // seconds
  uint64_t seed = 7;
  int pace_ms = 25;        // delay between streamed text chunks
  bool fast_hash = false;  // interactive argon2id limits instead of moderate
  bool faults_enabled = true;
  bool quiet = false;       // no request log
  std::string admin_email;  // registrations with this email get role ADMIN
  int threads = 160;        // enough for 100 concurrent streams plus ordinary calls
  int db_busy_ms = 2000;    // how long a write waits for another writer's lock before answering 503
  int login_failures_per_email = 5;
  int login_failures_per_address = 20;
  int64_t login_window = 15 * 60;  // seconds
};

struct User {
  std::string id;
  std::string email;
  std::optional<std::string> name;
  std::string role;  // "USER", "GUEST" or "ADMIN"
  std::string created_at;
  json to_json() const;
};

class Faults;
class MarketModel;
class LoginLimiter;
class SocialSessions;

struct Context {
  Options options;
  std::unique_ptr<Db> db;
  std::unique_ptr<Faults> faults;
  std::unique_ptr<MarketModel> market;
  std::unique_ptr<LoginLimiter> limiter;
  std::unique_ptr<SocialSessions> social;
  std::atomic<bool> stopping{false};
  std::string base_url;  // http://host:port once bound

  void log(const std::string &line) const;
};

// Current time helpers.
int64_t now_seconds();
int64_t now_millis();
std::string iso_now();  // with milliseconds

}  // namespace veko::dev
