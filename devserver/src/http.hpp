#pragma once
// HTTP glue: JSON replies, errors, CORS, bearer identification and fault hooks for every route.
#include <httplib.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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
  Public,  // no token needed; a token, when valid, still identifies the user
  User,    // a valid access token is required (401 otherwise)
  Admin,   // the --admin-email account's token (401 without a token, 403 for anyone else)
};

// What a route accepts as its request body; anything else with a body answers 415.
enum class Body {
  Json,       // application/json (or +json), a JSON object
  Form,       // application/x-www-form-urlencoded, read by the route
  Multipart,  // multipart/form-data, read by the route
};

// Deepest nesting a request body may have: serialising deeper documents recurses per level.
constexpr int kMaxJsonDepth = 64;
// True when the JSON text nests arrays and objects at most `max_depth` deep (a linear scan; strings skipped).
bool json_depth_within(std::string_view text, int max_depth = kMaxJsonDepth);
// Parses a request body as a JSON object; HttpError 400 for bad JSON, too deep a document or not an object.
json parse_json_body(std::string_view text);

// Largest request body a route takes (413 above it, answered before the body is read).
size_t body_limit(const std::string &method, const std::string &path);

// Text of a JSON member when it is a string no longer than `max` bytes; "" when absent or not a string.
// HttpError 400 naming the field when it is longer.
std::string text_field(const json &body, const char *key, size_t max);

struct Call {
  Context &ctx;
  const httplib::Request &req;
  httplib::Response &res;
  json body = json::object();
  std::optional<User> user;
  FaultPlan fault;

  const std::string param(size_t i) const { return req.matches[i]; }
  std::string query(const std::string &key, const std::string &fallback = {}) const;
  // A count from the query: `fallback` when missing or empty, at most `max`. HttpError 400 naming the key when
  // it is not a whole number, is below 1 or lies outside int64.
  int query_count(const std::string &key, int fallback, int max) const;
  // A decimal from the query: `fallback` when missing or empty; HttpError 400 naming the key when it is not a
  // finite number.
  double query_number(const std::string &key, double fallback) const;
  const User &me() const { return *user; }
  void reply(const json &payload, int status = 200);
  // `return_origin`: a web page the form's answer may send the browser back to (already vetted).
  void html(const std::string &page, int status = 200, const std::string &return_origin = {});
  std::string remote_address() const { return req.remote_addr; }
};

using Handler = std::function<void(Call &)>;

class Api {
 public:
  Api(httplib::Server &server, Context &ctx) : server_(server), ctx_(ctx) {}
  void get(const std::string &pattern, Access access, Handler h);
  void post(const std::string &pattern, Access access, Handler h, Body body = Body::Json);
  void put(const std::string &pattern, Access access, Handler h, Body body = Body::Json);
  void patch(const std::string &pattern, Access access, Handler h, Body body = Body::Json);
  void del(const std::string &pattern, Access access, Handler h, Body body = Body::Json);
  Context &ctx() { return ctx_; }
  httplib::Server &server() { return server_; }

 private:
  httplib::Server::Handler wrap(Access access, Handler h, std::optional<Body> body);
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
