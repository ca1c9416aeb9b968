#pragma once
// HTTP glue: JSON replies, errors, CORS, bearer identification and fault hooks for every route.
#include <httplib.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "context.hpp"
#include "faults.hpp"

namespace veko::dev {

// Thrown by handlers; turned into {"error", "message"} with the status.
class HttpError : public std::runtime_error {
public:
  HttpError(int status, std::string message, std::string code = {})
      : std::runtime_error(message), status(status), code(std::move(code)) {}
  int status;
  std::string code;
};

enum class Access {
  Public,    // no token needed; a token, when valid, still identifies the user
  User,      // a valid access token is required (401 otherwise)
};

struct Call {
  Context &ctx;
  const httplib::Request &req;
  httplib::Response &res;
  json body = json::object();
  std::optional<User> user;
  FaultPlan fault;

  const std::string param(size_t i) const { return req.matches[i]; }
  std::string query(const std::string &key, const std::string &fallback = {}) const;
  // A count from the query: `fallback` when missing, unreadable or below 1, at most `max`.
  int query_count(const std::string &key, int fallback, int max) const;
  const User &me() const { return *user; }
  void reply(const json &payload, int status = 200);
  void html(const std::string &page, int status = 200);
  std::string remote_address() const { return req.remote_addr; }
};

using Handler = std::function<void(Call &)>;

class Api {
public:
  Api(httplib::Server &server, Context &ctx) : server_(server), ctx_(ctx) {}
  void get(const std::string &pattern, Access access, Handler h);
  void post(const std::string &pattern, Access access, Handler h);
  void put(const std::string &pattern, Access access, Handler h);
  void patch(const std::string &pattern, Access access, Handler h);
  void del(const std::string &pattern, Access access, Handler h);
  Context &ctx() { return ctx_; }
  httplib::Server &server() { return server_; }

private:
  httplib::Server::Handler wrap(Access access, Handler h, bool parse_json);
  httplib::Server &server_;
  Context &ctx_;
};

// Origins the web-mode interface may use: loopback on any port, and the app scheme.
bool origin_allowed(const std::string &origin);
void install_cors(httplib::Server &server);
bool is_loopback(const std::string &address);
json error_body(int status, const std::string &message, const std::string &code = {});
std::string bearer_token(const httplib::Request &req);

// Writes one server-sent event block ("data: {json}\n\n").
std::string sse_block(const json &event);

}  // namespace veko::dev
