/*
 * Runs a local imitation of the Google and Apple sign-in, from consent page to issued session. The
 * authorize route shows a form that carries the state along, and the callback turns the submitted
 * form into a user and a session, or into an error. The result then takes one of two ways: a
 * redirect to an allowed web origin named in the state, or storage in SocialSessions until the
 * poll route collects it. Stored results are keyed by provider and session id, guarded by a mutex
 * and handed out once.
 */
#include "social.hpp"

#include <algorithm>

#include "auth.hpp"
#include "routes.hpp"

namespace veko::dev {

namespace {

constexpr int64_t kOutcomeLifetime = 10 * 60;  // seconds a finished sign-in waits for its poll

// Escapes for both element text and quoted attributes, which is why the two quote characters are
// included. Each input character is handled once, so the ampersands it adds are not escaped again.
std::string escape_html(const std::string &s) {
  std::string out;
  for (char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += ch;
    }
  }
  return out;
}

std::string url_encode(const std::string &s) {
  static const char *hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a negative char would be invalid for isalnum and would give a
  // negative index into hex. Encoding goes byte by byte, so a space becomes %20 and a UTF-8 é
  // becomes %C3%A9.
  for (unsigned char ch : s) {
    if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') out += static_cast<char>(ch);
    else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

// The poll session id is the state, or its part before "|" in web builds.
std::pair<std::string, std::string> split_state(const std::string &state) {
  // Splits at the first bar: "abcd1234|origin" gives "abcd1234" and "origin". Without a bar the
  // origin is empty, which sends the callback down the poll path.
  auto bar = state.find('|');
  if (bar == std::string::npos) return {state, ""};
  return {state.substr(0, bar), state.substr(bar + 1)};
}

// Accepts 8 to 64 letters, digits or hyphens, so a 36-character UUID passes. Since neither ":" nor
// "|" can occur, the "provider:session" keys stay unambiguous.
bool valid_session_id(const std::string &id) {
  return id.size() >= 8 && id.size() <= 64 &&
         std::all_of(id.begin(), id.end(), [](unsigned char ch) { return std::isalnum(ch) || ch == '-'; });
}

// Only the title is escaped here. The body is inserted as it is, so callers must escape any
// variable text they put in it.
std::string page(const std::string &title, const std::string &body) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + escape_html(title) +
         "</title><style>body{font-family:system-ui,sans-serif;background:#09090b;color:#fafafa;display:flex;"
         "justify-content:center;padding-top:8vh}main{width:360px;background:#18181b;border-radius:12px;padding:28px}"
         "label{display:block;margin:12px 0 4px;font-size:13px;color:#a1a1aa}input{width:100%;box-sizing:border-box;"
         "padding:8px;border-radius:6px;border:1px solid #3f3f46;background:#09090b;color:#fafafa}"
         "button{margin-top:18px;padding:9px 16px;border-radius:6px;border:0;font-weight:600;cursor:pointer}"
         ".primary{background:#fafafa;color:#09090b}.secondary{background:#27272a;color:#fafafa;margin-left:8px}"
         "p{color:#a1a1aa;font-size:14px}</style></head><body><main>" +
         body + "</main></body></html>";
}

// The last three arguments are empty on first display and filled when the callback asks again, so
// the user keeps the typed email and name but must retype the password. An empty name shows a
// default such as "Demo Google User". Cancel submits the same form with an extra error field, and
// formnovalidate lets it through even when the email is blank.
std::string consent_page(const std::string &provider, const std::string &label, const std::string &state,
                         const std::string &email = {}, const std::string &name = {}, const std::string &problem = {}) {
  std::string action = "/auth/" + provider + "/callback";
  std::string st = escape_html(state);
  return page("Sign in with " + label,
              "<h1>Sign in with " + escape_html(label) + "</h1><p>Development sign-in: no " + escape_html(label) +
                  " account is contacted. Continue to finish the sign-in in Veko Terminal.</p>" +
                  (problem.empty() ? "" : "<p role=\"alert\">" + escape_html(problem) + "</p>") +
                  "<form method=\"post\" action=\"" + action + "\"><input type=\"hidden\" name=\"state\" value=\"" +
                  st +
                  "\"><input type=\"hidden\" name=\"code\" value=\"dev\"><label for=\"email\">Email</label>"
                  "<input id=\"email\" name=\"email\" type=\"email\" required value=\"" +
                  escape_html(email.empty() ? provider + ".user@example.com" : email) +
                  "\"><label for=\"name\">Name</label><input id=\"name\" name=\"name\" value=\"" +
                  escape_html(name.empty() ? "Demo " + label + " User" : name) +
                  "\"><label for=\"password\">Password (only for an email that already has one)</label>"
                  "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\">"
                  "<button class=\"primary\" type=\"submit\">Continue</button>"
                  "<button class=\"secondary\" type=\"submit\" name=\"error\" value=\"user_cancelled\" formnovalidate>"
                  "Cancel</button></form>");
}

}  // namespace

void SocialSessions::finish(const std::string &key, Outcome outcome) {
  std::lock_guard lock(mutex_);
  auto now = now_seconds();
  // Each finish also sweeps out expired results, so sign-ins nobody polls for do not pile up.
  // erase returns the next iterator, which keeps the loop valid.
  for (auto it = done_.begin(); it != done_.end();)
    it = it->second.at < now - kOutcomeLifetime ? done_.erase(it) : std::next(it);
  outcome.at = now;
  // A second result for the same key replaces the first.
  done_[key] = std::move(outcome);
}

std::optional<SocialSessions::Outcome> SocialSessions::take(const std::string &key) {
  std::lock_guard lock(mutex_);
  auto it = done_.find(key);
  if (it == done_.end()) return std::nullopt;
  // Age is checked again because the sweep runs only in finish. A result stored at second 1000 is
  // still returned at 1600 and dropped at 1601.
  if (it->second.at < now_seconds() - kOutcomeLifetime) {
    done_.erase(it);
    return std::nullopt;
  }
  // Moved out and erased under the same lock, so two concurrent polls cannot both receive the
  // session.
  auto out = std::move(it->second);
  done_.erase(it);
  return out;
}

void register_social_routes(Api &api) {
  auto &ctx = api.ctx();
  // The handlers outlive the loop, so they copy provider and label and hold a reference only to
  // the context.
  for (std::string provider : {"google", "apple"}) {
    std::string label = provider == "google" ? "Google" : "Apple";

    api.get("/auth/" + provider + "/poll", Access::Public, [&ctx, provider](Call &c) {
      auto session = c.query("session");
      if (!valid_session_id(session)) throw HttpError(400, "Missing or malformed sign-in session", "bad_session");
      // The provider is part of the key, so a Google result cannot be collected through the Apple
      // poll.
      auto outcome = ctx.social->take(provider + ":" + session);
      // An unknown, expired or already collected session also ends up here; the poller sees the
      // same 204 for each.
      if (!outcome) {
        c.res.status = 204;  // still waiting for the browser
        return;
      }
      // The error text serves as both message and code. It has already been taken, so the next
      // poll gets 204 again.
      if (!outcome->error.empty()) throw HttpError(400, outcome->error, outcome->error);
      c.reply(outcome->answer);
    });

    // Local stand-in for the provider's authorisation page.
    api.get("/auth/" + provider + "/authorize", Access::Public, [provider, label](Call &c) {
      auto state = c.query("state");
      if (!valid_session_id(split_state(state).first)) throw HttpError(400, "Missing or malformed state", "bad_state");
      // The origin comes from the request's own state, so it is passed on only if origin_allowed
      // accepts it.
      auto origin = split_state(state).second;
      c.html(consent_page(provider, label, state), 200, origin_allowed(origin) ? origin : std::string());
    });

    auto callback = [&ctx, provider, label](Call &c) {
      // Apple posts a form; Google redirects with a query.
      httplib::Params form;
      // Matching only the start of the header also accepts a type followed by a charset parameter.
      if (c.req.get_header_value("Content-Type").find("application/x-www-form-urlencoded") == 0)
        httplib::detail::parse_query_text(c.req.body, form);
      // A posted field wins over the query even when it is empty. A blank posted email therefore
      // does not fall back to the default and fails the check for "@" below.
      auto field = [&](const std::string &key, const std::string &fallback = {}) {
        auto it = form.find(key);
        return it != form.end() ? it->second : c.query(key, fallback);
      };
      auto state = field("state");
      auto [session, origin] = split_state(state);
      if (!valid_session_id(session)) throw HttpError(400, "Missing or malformed state", "bad_state");
      auto error = field("error");
      SocialSessions::Outcome outcome;
      // Errors are handled before the fields are validated, so cancelling works with an empty or
      // invalid form. A provider's access_denied is reported like the Cancel button, and other
      // values are cut to 100 bytes.
      if (!error.empty()) {
        outcome.error = error == "access_denied" ? "user_cancelled" : error.substr(0, 100);
      } else {
        auto email = field("email", provider + ".user@example.com");
        auto name = field("name");
        // Throwing here stores no outcome, so the poll keeps answering 204 and the form can be
        // submitted again.
        if (email.find('@') == std::string::npos || email.size() > 254)
          throw HttpError(400, "Please enter a valid email address", "validation");
        if (name.size() > 200) throw HttpError(400, "Name is too long", "validation");
        // A password travels only in the posted form, never in an address.
        auto posted = form.find("password");
        std::string password = posted != form.end() ? posted->second : "";
        if (password.size() > 1024) throw HttpError(400, "Password is too long", "validation");
        std::string problem;
        // An empty name is passed as no name at all. On refusal, problem holds the text shown on
        // the repeated page.
        auto user = social_user(ctx, provider, email, name.empty() ? std::nullopt : std::optional(name), password,
                                c.remote_address(), problem);
        if (!user) {
          // The sign-in stays pending: the page asks again, and the poll keeps waiting.
          c.html(consent_page(provider, label, state, email, name, problem), 403,
                 origin_allowed(origin) ? origin : std::string());
          return;
        }
        outcome.answer = issue_session(ctx, *user);
      }
      // Web builds come back to their own page; only the allowed origins receive tokens.
      if (!origin.empty() && origin_allowed(origin)) {
        // The values follow the "#", a part of the URL that browsers do not send to the server.
        // They are encoded because the user is JSON, whose quotes and separators would break the
        // parameter list.
        std::string target = origin + "/#auth-callback";
        if (outcome.error.empty())
          target += "?accessToken=" + url_encode(outcome.answer["accessToken"]) +
                    "&refreshToken=" + url_encode(outcome.answer["refreshToken"]) +
                    "&user=" + url_encode(outcome.answer["user"].dump());
        else target += "?error=" + url_encode(outcome.error);
        // Status 303 makes the browser follow a posted form with a GET. Returning here means a
        // redirected sign-in is not stored for the poll.
        c.res.set_redirect(target, 303);
        return;
      }
      // Read before the move below, which leaves outcome in an unspecified state.
      bool ok = outcome.error.empty();
      ctx.social->finish(provider + ":" + session, std::move(outcome));
      c.html(page(label + " sign-in",
                  ok ? "<h1>You're signed in</h1><p>You can close this window and return to Veko Terminal.</p>"
                     : "<h1>Sign-in cancelled</h1><p>You can close this window and return to Veko Terminal.</p>"));
    };
    // One handler serves both methods: a GET has its fields in the query, a POST in the form body.
    api.get("/auth/" + provider + "/callback", Access::Public, callback);
    api.post("/auth/" + provider + "/callback", Access::Public, callback, Body::Form);
  }
}

}  // namespace veko::dev
