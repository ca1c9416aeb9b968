#include "http.hpp"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <regex>
#include <thread>

#include "auth.hpp"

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
    case 429: return "Too many requests";
    case 500: return "Internal server error";
    case 502: return "Bad gateway";
    case 503: return "Service unavailable";
    default: return "Request failed";
  }
}

std::string default_code(int status) {
  switch (status) {
    case 400: return "bad_request";
    case 401: return "unauthorized";
    case 403: return "forbidden";
    case 404: return "not_found";
    case 409: return "conflict";
    case 429: return "rate_limited";
    case 503: return "unavailable";
    default: return status >= 500 ? "server_error" : "error";
  }
}

std::string dump(const json &j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

json error_body(int status, const std::string &message, const std::string &code) {
  return {{"error", code.empty() ? default_code(status) : code},
          {"message", message.empty() ? default_message(status) : message},
          {"statusCode", status}};
}

std::string Call::query(const std::string &key, const std::string &fallback) const {
  return req.has_param(key.c_str()) ? req.get_param_value(key.c_str()) : fallback;
}

int Call::query_count(const std::string &key, int fallback, int max) const {
  try {
    int v = std::stoi(query(key));
    return v < 1 ? fallback : std::min(v, max);
  } catch (...) {
    return fallback;
  }
}

void Call::reply(const json &payload, int status) {
  res.status = status;
  res.set_content(dump(payload), "application/json; charset=utf-8");
}

void Call::html(const std::string &page, int status) {
  res.status = status;
  res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
  res.set_content(page, "text/html; charset=utf-8");
}

std::string bearer_token(const httplib::Request &req) {
  auto h = req.get_header_value("Authorization");
  if (h.size() > 7 && (h.compare(0, 7, "Bearer ") == 0 || h.compare(0, 7, "bearer ") == 0)) return h.substr(7);
  return {};
}

bool is_loopback(const std::string &a) {
  return a == "127.0.0.1" || a == "::1" || a == "::ffff:127.0.0.1" || a.rfind("127.", 0) == 0;
}

bool origin_allowed(const std::string &origin) {
  static const std::regex loopback(R"(^http://(localhost|127\.0\.0\.1|\[::1\])(:[0-9]{1,5})?$)");
  return origin == "veko-app://localhost" || std::regex_match(origin, loopback);
}

std::string sse_block(const json &event) { return "data: " + dump(event) + "\n\n"; }

void install_cors(httplib::Server &server) {
  server.set_pre_routing_handler([](const httplib::Request &req, httplib::Response &res) {
    auto origin = req.get_header_value("Origin");
    bool allowed = !origin.empty() && origin_allowed(origin);
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Vary", "Origin");
      res.set_header("Access-Control-Expose-Headers", "Content-Type, Retry-After");
    }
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

httplib::Server::Handler Api::wrap(Access access, Handler h, bool parse_json) {
  // Captures the context, not the Api: the Api is only a registration helper.
  return [&ctx = ctx_, access, h = std::move(h), parse_json](const httplib::Request &req, httplib::Response &res) {
    Call call{ctx, req, res, json::object(), std::nullopt, FaultPlan{}};
    try {
      if (ctx.stopping) throw HttpError(503, "Server is shutting down");
      if (ctx.options.faults_enabled && req.path.rfind("/__dev/", 0) != 0) {
        if (auto rule = ctx.faults->take(req.method, req.path)) call.fault.merge(*rule);
        if (req.has_header("X-Veko-Fault")) {
          auto plan = Faults::parse_header(req.get_header_value("X-Veko-Fault"));
          if (!plan) throw HttpError(400, "Malformed X-Veko-Fault header", "bad_fault");
          call.fault.merge(*plan);
        }
        if (call.fault.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(call.fault.delay_ms));
        if (call.fault.status) {
          if (call.fault.status == 429 || call.fault.status == 503) res.set_header("Retry-After", "1");
          call.reply(error_body(call.fault.status, call.fault.message), call.fault.status);
          return;
        }
      }
      auto token = bearer_token(req);
      TokenState state = TokenState::Missing;
      if (!token.empty()) call.user = user_for_token(ctx, token, &state);
      if (access == Access::User && !call.user) {
        const char *msg = state == TokenState::Expired   ? "Access token expired"
                          : state == TokenState::Missing ? "Missing access token"
                                                         : "Invalid access token";
        throw HttpError(401, msg, state == TokenState::Expired ? "token_expired" : "unauthorized");
      }
      if (parse_json && !req.body.empty()) {
        auto type = req.get_header_value("Content-Type");
        if (type.empty() || type.find("json") != std::string::npos) {
          call.body = json::parse(req.body, nullptr, false);
          if (call.body.is_discarded()) throw HttpError(400, "Request body is not valid JSON", "bad_json");
          if (call.body.is_null()) call.body = json::object();
          if (!call.body.is_object()) throw HttpError(400, "Request body must be a JSON object", "bad_json");
        }
      }
      h(call);
    } catch (const HttpError &e) {
      call.reply(error_body(e.status, e.what(), e.code), e.status);
    } catch (const json::exception &e) {
      call.reply(error_body(400, std::string("Invalid field: ") + e.what(), "bad_request"), 400);
    } catch (const std::exception &e) {
      ctx.log(std::string("[error] ") + req.method + " " + req.path + ": " + e.what());
      call.reply(error_body(500, "Internal server error"), 500);
    }
  };
}

void Api::get(const std::string &p, Access a, Handler h) { server_.Get(p, wrap(a, std::move(h), false)); }
void Api::post(const std::string &p, Access a, Handler h) { server_.Post(p, wrap(a, std::move(h), true)); }
void Api::put(const std::string &p, Access a, Handler h) { server_.Put(p, wrap(a, std::move(h), true)); }
void Api::patch(const std::string &p, Access a, Handler h) { server_.Patch(p, wrap(a, std::move(h), true)); }
void Api::del(const std::string &p, Access a, Handler h) { server_.Delete(p, wrap(a, std::move(h), true)); }

}  // namespace veko::dev
