/*
 * Wraps route handlers in the checks and error replies they share, and holds the helpers for
 * parsing bodies, reading query values and writing answers. Api's registration methods pass each
 * handler through wrap, which applies faults, then checks origin, size, token, role and content
 * type before the handler runs. Handlers and helpers report failure by throwing, and wrap turns
 * the exception into a JSON error. The CORS hook from install_cors runs ahead of routing and
 * answers preflight requests itself.
 */
#include "http.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <thread>

#include "auth.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

const char *kAllowedHeaders =
    "Authorization, Content-Type, Accept, X-Device-Id, X-Veko-Fault, Cache-Control, Last-Event-ID";
const char *kAllowedMethods = "GET, POST, PUT, PATCH, DELETE, OPTIONS";

std::string default_message(int status) {
  switch (status) {
    case 400: return "Bad request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not found";
    case 409: return "Conflict";
    case 408: return "Request timed out";
    case 413: return "Request body is too large";
    case 415: return "Unsupported content type";
    case 429: return "Too many requests";
    case 500: return "Internal server error";
    case 502: return "Bad gateway";
    case 503: return "Service unavailable";
    default: return "Request failed";
  }
}

// Codes not listed fall back by class: 502 gives "server_error" and 418 gives "error".
std::string default_code(int status) {
  switch (status) {
    case 400: return "bad_request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not_found";
    case 409: return "conflict";
    case 408: return "timeout";
    case 413: return "too_large";
    case 415: return "unsupported_media_type";
    case 429: return "rate_limited";
    case 503: return "unavailable";
    default: return status >= 500 ? "server_error" : "error";
  }
}

// Invalid UTF-8 is replaced instead of making the dump throw, so stored or echoed text cannot
// break a reply. The indent of -1 keeps the output on one line, which sse_block depends on.
std::string dump(const json &j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (auto &ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The media type without parameters, lower case ("Application/JSON; charset=utf-8" -> "application/json").
std::string media_type(const std::string &content_type) {
  // Without a semicolon, find returns npos and substr keeps the whole value.
  return lower(trim(std::string_view(content_type).substr(0, content_type.find(';'))));
}

// Expects the output of media_type, in lower case. Structured types such as
// "application/problem+json" count as JSON too.
bool is_json_type(const std::string &type) {
  return type == "application/json" ||
         (starts_with(type, "application/") && type.size() > 5 && type.compare(type.size() - 5, 5, "+json") == 0);
}

bool changes_state(const std::string &method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

}  // namespace

// Scans without recursion, so deep input is refused before the parser sees it. With a limit of 1,
// "[[1]]" fails at the second bracket. Brackets need not pair up here; the parser judges that.
bool json_depth_within(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // still taken as text.
      if (ch == '\\') ++i;
      else if (ch == '"') in_string = false;
    } else if (ch == '"') {
      in_string = true;
    } else if (ch == '[' || ch == '{') {
      if (++depth > max_depth) return false;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return true;
}

json parse_json_body(std::string_view text) {
  if (!json_depth_within(text)) throw HttpError(400, "Request body is nested too deeply", "too_deep");
  // With exceptions turned off, a syntax error comes back as a discarded value.
  auto body = json::parse(text, nullptr, false);
  if (body.is_discarded()) throw HttpError(400, "Request body is not valid JSON", "bad_json");
  // A literal null counts as an empty object, so handlers can look up fields without a special
  // case.
  if (body.is_null()) return json::object();
  if (!body.is_object()) throw HttpError(400, "Request body must be a JSON object", "bad_json");
  return body;
}

// The first match decides. The limit of 0 means a GET, HEAD or OPTIONS request with any body at
// all gets a 413 from wrap.
size_t body_limit(const std::string &method, const std::string &path) {
  constexpr size_t KiB = 1024, MiB = 1024 * 1024;
  if (method == "GET" || method == "HEAD" || method == "OPTIONS") return 0;
  if (path == "/attachments/upload") return 24 * MiB;  // 20 MiB documents plus form overhead
  if (path == "/chat/stream") return 4 * MiB;          // the whole history of a long conversation
  if (path == "/analytics/event") return 2 * MiB;      // 500 events of up to 8 KiB metadata
  if (starts_with(path, "/memory/facts")) return 1 * MiB;
  if (starts_with(path, "/watchlists")) return 1 * MiB;  // the folder document route answers its own 400 above 256 KiB
  if (starts_with(path, "/auth/")) return 16 * KiB;
  return 256 * KiB;
}

// A missing field and one that is not a string both read as empty, so the caller decides whether
// it is required. contains must come first, because operator[] on a const object needs the key to
// exist.
std::string text_field(const json &body, const char *key, size_t max) {
  if (!body.contains(key) || !body[key].is_string()) return {};
  const auto &s = body[key].get_ref<const std::string &>();
  if (s.size() > max)
    throw HttpError(400, std::string(key) + " is too long (at most " + std::to_string(max) + " characters)",
                    "validation");
  return s;
}

json error_body(int status, const std::string &message, const std::string &code) {
  return {{"error", code.empty() ? default_code(status) : code},
          {"message", message.empty() ? default_message(status) : message},
          {"statusCode", status}};
}

// A parameter that is present but empty gives an empty string, not the fallback.
std::string Call::query(const std::string &key, const std::string &fallback) const {
  return req.has_param(key.c_str()) ? req.get_param_value(key.c_str()) : fallback;
}

// Values above max are lowered to it and values below 1 are refused: with a max of 100, "250"
// gives 100 and "0" gives a 400. The fallback is returned as it is, without the cap.
int Call::query_count(const std::string &key, int fallback, int max) const {
  auto text = query(key);
  if (text.empty()) return fallback;
  auto v = parse_int(text);
  // Tells a whole number too large to parse from text that is no number, so the message fits the
  // mistake.
  if (!v && integral_text(text)) throw HttpError(400, key + " is out of range", "validation");
  if (!v || *v < 1) throw HttpError(400, key + " must be a whole number of at least 1", "validation");
  return static_cast<int>(std::min<int64_t>(*v, max));
}

double Call::query_number(const std::string &key, double fallback) const {
  auto text = query(key);
  if (text.empty()) return fallback;
  auto v = parse_number(text);
  if (!v) throw HttpError(400, key + " must be a number", "validation");
  return *v;
}

void Call::reply(const json &payload, int status) {
  res.status = status;
  res.set_content(dump(payload), "application/json; charset=utf-8");
}

void Call::html(const std::string &page, int status, const std::string &return_origin) {
  res.status = status;
  // form-action also governs the redirect that answers the post, so a web build's own page must be listed.
  std::string form_action = "'self'";
  // A space or semicolon in the origin would begin another source or directive in the policy, so a
  // value with such characters is left out and only 'self' remains.
  if (!return_origin.empty() && return_origin.find_first_of(" ;,'\"\t\r\n") == std::string::npos)
    form_action += " " + return_origin;
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; form-action " + form_action);
  res.set_content(page, "text/html; charset=utf-8");
}

// Accepts two spellings of the scheme. "Bearer " with nothing after it is seven characters long
// and gives an empty result, the same as no header.
std::string bearer_token(const httplib::Request &req) {
  auto h = req.get_header_value("Authorization");
  if (h.size() > 7 && (h.compare(0, 7, "Bearer ") == 0 || h.compare(0, 7, "bearer ") == 0)) return h.substr(7);
  return {};
}

// Compares text only, so it needs a numeric peer address and not a host name. The mapped form is
// how a dual-stack socket shows an IPv4 peer.
bool is_loopback(const std::string &a) {
  return a == "127.0.0.1" || a == "::1" || a == "::ffff:127.0.0.1" || a.rfind("127.", 0) == 0;
}

bool origin_allowed(const std::string &origin) {
  if (origin == "veko-app://localhost") return true;
  std::string_view rest(origin);
  if (!starts_with(rest, "http://")) return false;
  rest.remove_prefix(7);
  bool host = false;
  for (std::string_view h : {"localhost", "127.0.0.1", "[::1]"})
    if (starts_with(rest, h)) {
      rest.remove_prefix(h.size());
      host = true;
      break;
    }
  if (!host) return false;
  if (rest.empty()) return true;
  if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6) return false;
  return std::all_of(rest.begin() + 1, rest.end(), [](unsigned char ch) { return std::isdigit(ch); });
}

// The blank line ends the event. JSON escapes line breaks inside strings, so the payload stays
// within a single data line.
std::string sse_block(const json &event) { return "data: " + dump(event) + "\n\n"; }

void install_cors(httplib::Server &server) {
  server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
    auto origin = req.get_header_value("Origin");
    bool allowed = !origin.empty() && origin_allowed(origin);
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      // The answer differs by origin, so a cache must not serve one origin's copy to another.
      res.set_header("Vary", "Origin");
      // Browsers hide Retry-After from scripts on other origins unless it is listed here.
      res.set_header("Access-Control-Expose-Headers", "Content-Type, Retry-After");
    }
    // Other methods go on to their route even from an unknown origin; without the headers above, a
    // browser will not let that page read the answer.
    if (req.method != "OPTIONS") return httplib::Server::HandlerResponse::Unhandled;
    if (!allowed) {
      res.status = 403;
      res.set_content(dump(error_body(403, "Origin not allowed")), "application/json");
      return httplib::Server::HandlerResponse::Handled;
    }
    res.status = 204;
    res.set_header("Access-Control-Allow-Methods", kAllowedMethods);
    // The known headers, plus whatever else an allowed origin asks for (header-name characters only).
    std::string allow = kAllowedHeaders;
    auto asked = req.get_header_value("Access-Control-Request-Headers");
    // The requested names are echoed into a response header, so the whole list is dropped if one
    // character falls outside this set.
    if (!asked.empty() && std::all_of(asked.begin(), asked.end(), [](unsigned char ch) {
          return std::isalnum(ch) || ch == '-' || ch == '_' || ch == ',' || ch == ' ';
        }))
      allow += ", " + asked;
    res.set_header("Access-Control-Allow-Headers", allow);
    if (req.has_header("Access-Control-Request-Private-Network"))
      res.set_header("Access-Control-Allow-Private-Network", "true");
    res.set_header("Access-Control-Max-Age", "600");
    return httplib::Server::HandlerResponse::Handled;
  });
}

// The order of checks matters: a fault answers before any authentication, and size and token are
// settled before the body is parsed. The context is captured by reference and so must outlive the
// server's handlers.
httplib::Server::Handler Api::wrap(Access access, Handler h, std::optional<Body> kind) {
  // Captures the context, not the Api: the Api is only a registration helper.
  return [&ctx = ctx_, access, h = std::move(h), kind](const httplib::Request &req, httplib::Response &res) {
    // Built outside the try so that the catch blocks can still reply through it.
    Call call{ctx, req, res, json::object(), std::nullopt, FaultPlan{}};
    try {
      if (ctx.stopping) throw HttpError(503, "Server is shutting down");
      // Paths under /__dev/ take no faults, so a rule for "*" cannot shut them off.
      if (ctx.options.faults_enabled && req.path.rfind("/__dev/", 0) != 0) {
        // The rule is merged first and the header second, so a field set in the header wins for
        // this request.
        if (auto rule = ctx.faults->take(req.method, req.path)) call.fault.merge(*rule);
        if (req.has_header("X-Veko-Fault")) {
          auto plan = Faults::parse_header(req.get_header_value("X-Veko-Fault"));
          if (!plan) throw HttpError(400, "Malformed X-Veko-Fault header", "bad_fault");
          call.fault.merge(*plan);
        }
        // The sleep holds this worker thread. It comes before the status check, so a plan with
        // both answers late with the error; with a delay alone, the route then runs as usual.
        if (call.fault.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(call.fault.delay_ms));
        if (call.fault.status) {
          if (call.fault.status == 429 || call.fault.status == 503) res.set_header("Retry-After", "1");
          call.reply(error_body(call.fault.status, call.fault.message), call.fault.status);
          return;
        }
      }
      // A page on another site may post forms and simple requests here; only the app's own origins may change state.
      if (changes_state(req.method) && req.has_header("Origin") && !origin_allowed(req.get_header_value("Origin")))
        throw HttpError(403, "Origin not allowed", "origin_not_allowed");
      if (req.body.size() > body_limit(req.method, req.path))
        throw HttpError(413, "Request body is too large", "too_large");
      auto token = bearer_token(req);
      TokenState state = TokenState::Missing;
      // A token is looked up on public routes too, so they can know the user; there a bad one just
      // leaves call.user empty.
      if (!token.empty()) call.user = user_for_token(ctx, token, &state);
      if (access != Access::Public && !call.user) {
        const char *msg = state == TokenState::Expired   ? "Access token expired"
                          : state == TokenState::Missing ? "Missing access token"
                                                         : "Invalid access token";
        throw HttpError(401, msg, state == TokenState::Expired ? "token_expired" : "unauthorized");
      }
      // call.user can be dereferenced here, because the check above has thrown for every
      // non-public route without a user.
      if (access == Access::Admin && call.user->role != "ADMIN")
        throw HttpError(403, "Administrators only", "forbidden");
      // An empty body skips the type check and leaves call.body as the empty object it started as.
      if (kind && !req.body.empty()) {
        auto type = media_type(req.get_header_value("Content-Type"));
        bool accepted = *kind == Body::Json   ? is_json_type(type)
                        : *kind == Body::Form ? type == "application/x-www-form-urlencoded"
                                              : type == "multipart/form-data";
        if (!accepted)
          throw HttpError(
              415, *kind == Body::Multipart ? "Send the document as a multipart form" : "Send the request body as JSON",
              "unsupported_media_type");
        // Only JSON is parsed here; for form and multipart routes call.body stays empty and the
        // handler reads the request itself.
        if (*kind == Body::Json) call.body = parse_json_body(req.body);
      }
      h(call);
    } catch (const HttpError &e) {
      call.reply(error_body(e.status, e.what(), e.code), e.status);
    } catch (const DbBusy &) {
      res.set_header("Retry-After", "1");
      call.reply(error_body(503, "The database is busy; try again shortly", "database_busy"), 503);
    } catch (const json::exception &) {
      // The parser's own text names internals; the client needs only to know the body was wrong.
      call.reply(error_body(400, "A field of the request has the wrong type", "bad_request"), 400);
    } catch (const std::exception &e) {
      // The exception text goes to the log alone, while the client gets a fixed message.
      ctx.log(std::string("[error] ") + req.method + " " + req.path + ": " + e.what());
      call.reply(error_body(500, "Internal server error"), 500);
    }
  };
}

// GET routes pass no body kind, so wrap checks no content type and parses nothing for them.
void Api::get(const std::string &p, Access a, Handler h) { server_.Get(p, wrap(a, std::move(h), std::nullopt)); }
void Api::post(const std::string &p, Access a, Handler h, Body b) { server_.Post(p, wrap(a, std::move(h), b)); }
void Api::put(const std::string &p, Access a, Handler h, Body b) { server_.Put(p, wrap(a, std::move(h), b)); }
void Api::patch(const std::string &p, Access a, Handler h, Body b) { server_.Patch(p, wrap(a, std::move(h), b)); }
void Api::del(const std::string &p, Access a, Handler h, Body b) { server_.Delete(p, wrap(a, std::move(h), b)); }

}  // namespace veko::dev
