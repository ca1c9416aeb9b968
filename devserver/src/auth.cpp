/*
 * Creates accounts, checks credentials and manages sessions built from pairs of opaque tokens. A
 * session is a family: its access and refresh tokens share a family id, a refresh spends the old
 * refresh token and issues a new pair in the same family, and revoking the family ends them
 * together. The database holds only token hashes, so the plain tokens exist only in the reply that
 * issues them. Password checks at login and in social sign-in go through the shared limiter, which
 * must be asked before the hash is verified and told of the outcome afterwards. Account changes
 * that depend on an email being free look it up and write inside one transaction.
 */
#include "auth.hpp"

#include <algorithm>

#include "crypto.hpp"
#include "routes.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

// The order is fixed by user_from_row, which reads columns 0 to 4 by position. Queries that append
// columns find them from index 5 on.
const char *kUserColumns = "id, email, name, role, created_at";

// Guests are stored with a NULL email, which becomes an empty string here.
User user_from_row(const Row &r) {
  return User{r.text(0), r.opt_text(1).value_or(""), r.opt_text(2), r.text(3), r.text(4)};
}

// Emails are stored and looked up in this form, so case and surrounding blanks do not make a
// second account. The lambda takes unsigned char because tolower is undefined for negative values.
std::string normalise_email(const std::string &text) {
  auto email = trim(text);
  std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
  return email;
}

// The text is returned untrimmed, so blanks in a password count.
std::string required_text(const json &body, const char *key, const char *message) {
  if (!body.contains(key) || !body[key].is_string() || body[key].get<std::string>().empty())
    throw HttpError(400, message, "validation");
  return body[key].get<std::string>();
}

// A name that is missing, blank or not a string means no name; only one that is too long is an
// error.
std::optional<std::string> optional_name(const json &body) {
  if (!body.contains("name") || !body["name"].is_string()) return std::nullopt;
  auto name = trim(body["name"].get_ref<const std::string &>());
  if (name.empty()) return std::nullopt;
  if (name.size() > 200) throw HttpError(400, "Name is too long", "validation");
  return name;
}

// Checks the shape only: something must stand on both sides of the first "@", so "@b" and "a@"
// fail. The length and space tests apply to the normalised text.
std::string valid_email(const json &body) {
  std::string email = normalise_email(required_text(body, "email", "Email is required"));
  auto at = email.find('@');
  if (email.size() > 254 || at == std::string::npos || at == 0 || at + 1 >= email.size() ||
      email.find(' ') != std::string::npos)
    throw HttpError(400, "Please enter a valid email address", "validation");
  return email;
}

// Lengths are in bytes, so a non-ASCII character counts more than once. The upper bound is checked
// before the caller starts the slow hash.
std::string valid_password(const json &body) {
  std::string password = required_text(body, "password", "Password is required");
  if (password.size() < 8) throw HttpError(400, "Password must be at least 8 characters", "validation");
  if (password.size() > 1024) throw HttpError(400, "Password is too long", "validation");
  return password;
}

crypto::HashCost cost(const Context &ctx) {
  return ctx.options.fast_hash ? crypto::HashCost::Interactive : crypto::HashCost::Moderate;
}

// The email must already be normalised, as only the configured address is normalised here. With no
// admin address configured, nobody becomes ADMIN.
std::string role_for(const Context &ctx, const std::string &email) {
  return !ctx.options.admin_email.empty() && normalise_email(ctx.options.admin_email) == email ? "ADMIN" : "USER";
}

// Same work for unknown emails as for known ones, so timing does not reveal accounts.
const std::string &dummy_hash(const Context &ctx) {
  // The hash is computed once, on first use; call_once makes concurrent first callers wait for it
  // instead of reading a half-built string.
  static std::once_flag once;
  static std::string hash;
  std::call_once(once, [&] { hash = crypto::hash_password("not-a-real-password", cost(ctx)); });
  return hash;
}

// Both tables must be updated: with only the refresh tokens revoked, an access token already
// handed out would keep working until it expires.
void revoke_family(Context &ctx, const std::string &family) {
  ctx.db->exec("UPDATE refresh_tokens SET revoked = 1 WHERE family_id = ?", {family});
  ctx.db->exec("UPDATE access_tokens SET revoked = 1 WHERE family_id = ?", {family});
}

// Adds a new pair to the given family without touching its older tokens; spending or revoking
// those is up to the caller. With an access_ttl of 3600, a token issued at second 1000 gets
// expires_at 4600 and is refused from 4600 on.
json issue_in_family(Context &ctx, const User &user, const std::string &family) {
  auto access = crypto::random_token("vat_");
  auto refresh = crypto::random_token("vrt_");
  auto now = now_seconds();
  ctx.db->exec("INSERT INTO access_tokens (token_hash, user_id, family_id, expires_at) VALUES (?, ?, ?, ?)",
               {crypto::token_hash(access), user.id, family, now + ctx.options.access_ttl});
  ctx.db->exec("INSERT INTO refresh_tokens (token_hash, user_id, family_id, expires_at) VALUES (?, ?, ?, ?)",
               {crypto::token_hash(refresh), user.id, family, now + ctx.options.refresh_ttl});
  return {{"accessToken", access},
          {"refreshToken", refresh},
          {"expiresIn", ctx.options.access_ttl},
          {"user", user.to_json()}};
}

// An empty email is stored as NULL, as are an absent name, password hash and provider. The caller
// passes a normalised email and has checked that it is free.
User create_user(Context &ctx, const std::string &email, const std::optional<std::string> &name,
                 const std::optional<std::string> &password_hash, const std::string &role,
                 const std::optional<std::string> &provider) {
  User u{crypto::uuid4(), email, name, role, iso_now()};
  auto opt = [](const std::optional<std::string> &s) -> DbValue { return s ? DbValue(*s) : DbValue(nullptr); };
  ctx.db->exec(
      "INSERT INTO users (id, email, name, password_hash, role, provider, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {u.id, email.empty() ? DbValue(nullptr) : DbValue(email), opt(name), opt(password_hash), role, opt(provider),
       u.created_at});
  return u;
}

}  // namespace

// Counts the failures still inside the window, for the email and for the address separately;
// reaching either limit blocks. With per_email_ at 5, five recent failures block the next attempt.
// It records nothing itself.
bool LoginLimiter::blocked(const std::string &email, const std::string &address) {
  std::lock_guard lock(mutex_);
  auto now = now_seconds();
  auto &e = by_email_[email];
  auto &a = by_address_[address];
  prune(e, now);
  prune(a, now);
  return static_cast<int>(e.size()) >= per_email_ || static_cast<int>(a.size()) >= per_address_;
}

void LoginLimiter::failure(const std::string &email, const std::string &address) {
  std::lock_guard lock(mutex_);
  auto now = now_seconds();
  by_email_[email].push_back(now);
  by_address_[address].push_back(now);
}

// Only the email's failures are forgotten. The address keeps its count, so signing in to one
// account does not reset the tally for guesses at others.
void LoginLimiter::success(const std::string &email) {
  std::lock_guard lock(mutex_);
  by_email_.erase(email);
}

// Failures are appended in time order, so the oldest is in front and the loop can stop at the
// first recent one. With a window of 60, a failure at second 100 is dropped at 160. The caller
// must hold mutex_.
void LoginLimiter::prune(std::deque<int64_t> &q, int64_t now) const {
  while (!q.empty() && q.front() <= now - window_) q.pop_front();
}

std::optional<User> load_user(Context &ctx, const std::string &id) {
  auto row = ctx.db->one(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?", {id});
  if (!row) return std::nullopt;
  return user_from_row(*row);
}

std::optional<User> find_user_by_email(Context &ctx, const std::string &email) {
  auto row =
      ctx.db->one(std::string("SELECT ") + kUserColumns + " FROM users WHERE email = ?", {normalise_email(email)});
  if (!row) return std::nullopt;
  return user_from_row(*row);
}

// Resolves an access token to its user and, when state is given, says why it failed. The join
// reads the user afresh, so a changed role applies to the next request, and a deleted user makes
// the token Invalid.
std::optional<User> user_for_token(Context &ctx, const std::string &token, TokenState *state) {
  auto set = [&](TokenState s) {
    if (state) *state = s;
  };
  if (token.empty()) {
    set(TokenState::Missing);
    return std::nullopt;
  }
  auto row = ctx.db->one(
      "SELECT u.id, u.email, u.name, u.role, u.created_at, t.revoked, t.expires_at FROM access_tokens t "
      "JOIN users u ON u.id = t.user_id WHERE t.token_hash = ?",
      {crypto::token_hash(token)});
  // Revocation is tested before expiry, so a token that is both revoked and expired reports
  // Invalid, not Expired.
  if (!row || row->integer(5)) {
    set(TokenState::Invalid);
    return std::nullopt;
  }
  if (row->integer(6) <= now_seconds()) {
    set(TokenState::Expired);
    return std::nullopt;
  }
  set(TokenState::Valid);
  return user_from_row(*row);
}

// Each sign-in opens its own family, so logging out on one device leaves the user's other sessions
// alone.
json issue_session(Context &ctx, const User &user) { return issue_in_family(ctx, user, crypto::random_id("fam_")); }

// Finds or creates the account for a provider sign-in. When it returns nothing, error holds the
// text to show the user; on success error is left untouched.
std::optional<User> social_user(Context &ctx, const std::string &provider, const std::string &email,
                                const std::optional<std::string> &name, const std::string &password,
                                const std::string &address, std::string &error) {
  auto normal = normalise_email(email);
  auto row = ctx.db->one(std::string("SELECT ") + kUserColumns + ", password_hash, provider FROM users WHERE email = ?",
                         {normal});
  if (!row) {
    return ctx.db->transaction([&] {
      if (auto existing = find_user_by_email(ctx, normal)) return *existing;  // created meanwhile by this provider
      // The administrator role comes only from a password registration with the --admin-email address.
      return create_user(ctx, normal, name, std::nullopt, "USER", provider);
    });
  }
  if (!row->is_null(5)) {
    // An account with a password is reached only with that password, however the sign-in started.
    if (password.empty()) {
      error = "This email belongs to an account with a password. Enter its password to continue.";
      return std::nullopt;
    }
    // Uses the same limiter and normalised key as /auth/login, so failures on either path count
    // together.
    if (ctx.limiter->blocked(normal, address)) {
      error = "Too many attempts. Please try again later.";
      return std::nullopt;
    }
    if (!crypto::verify_password(password, row->text(5))) {
      ctx.limiter->failure(normal, address);
      error = "The password is not correct for this account.";
      return std::nullopt;
    }
    ctx.limiter->success(normal);
    return user_from_row(*row);
  }
  // An account without a password is bound to the provider that created it. A NULL provider reads
  // as empty text and so matches no named provider.
  if (row->opt_text(6).value_or("") == provider) return user_from_row(*row);
  error = "This email is registered with another sign-in method.";
  return std::nullopt;
}

void register_auth_routes(Api &api) {
  auto &ctx = api.ctx();

  api.post("/auth/register", Access::Public, [&ctx](Call &c) {
    auto email = valid_email(c.body);
    auto password = valid_password(c.body);
    auto name = optional_name(c.body);
    auto hash = crypto::hash_password(password, cost(ctx));  // outside the lock: it is slow
    // The email lookup and the insert share one transaction, so that another registration does not
    // take the email between them.
    auto user = ctx.db->transaction([&] {
      if (find_user_by_email(ctx, email)) throw HttpError(409, "Email already registered", "email_taken");
      return create_user(ctx, email, name, hash, role_for(ctx, email), std::nullopt);
    });
    c.reply(issue_session(ctx, user), 201);
  });

  api.post("/auth/login", Access::Public, [&ctx](Call &c) {
    // Only presence is checked, so a malformed email gets the same 401 as a wrong password.
    auto email = normalise_email(required_text(c.body, "email", "Email is required"));
    auto password = required_text(c.body, "password", "Password is required");
    auto address = c.remote_address();
    // Asked before any hashing, so a blocked attempt skips the expensive work.
    if (ctx.limiter->blocked(email, address))
      throw HttpError(429, "Too many attempts. Please try again later.", "rate_limited");
    auto row =
        ctx.db->one(std::string("SELECT ") + kUserColumns + ", password_hash FROM users WHERE email = ?", {email});
    bool ok;
    // Accounts without a password, such as those made by a social sign-in, take the else branch
    // and fail like unknown emails.
    if (row && !row->is_null(5)) ok = crypto::verify_password(password, row->text(5));
    else {
      crypto::verify_password(password, dummy_hash(ctx));
      ok = false;
    }
    if (!ok) {
      ctx.limiter->failure(email, address);
      throw HttpError(401, "Invalid email or password", "invalid_credentials");
    }
    ctx.limiter->success(email);
    c.reply(issue_session(ctx, user_from_row(*row)));
  });

  api.post("/auth/guest", Access::Public, [&ctx](Call &c) {
    // Each call makes a new account with neither email nor password; the session returned is the
    // way into it until /auth/upgrade-guest sets credentials.
    auto user = create_user(ctx, "", std::nullopt, std::nullopt, "GUEST", std::nullopt);
    c.reply(issue_session(ctx, user), 201);
  });

  api.post("/auth/upgrade-guest", Access::User, [&ctx](Call &c) {
    if (c.me().role != "GUEST") throw HttpError(409, "This account is already registered", "not_guest");
    auto email = valid_email(c.body);
    auto password = valid_password(c.body);
    auto name = optional_name(c.body);
    auto hash = crypto::hash_password(password, cost(ctx));
    // The existing row is updated rather than replaced, so the user id stays and data stored under
    // it remains attached.
    auto user = ctx.db->transaction([&] {
      if (find_user_by_email(ctx, email)) throw HttpError(409, "Email already registered", "email_taken");
      ctx.db->exec("UPDATE users SET email = ?, name = ?, password_hash = ?, role = ? WHERE id = ?",
                   {email, name ? DbValue(*name) : DbValue(nullptr), hash, role_for(ctx, email), c.me().id});
      // The guest's tokens end here; the answer carries the account's new session.
      ctx.db->exec("UPDATE refresh_tokens SET revoked = 1 WHERE user_id = ?", {c.me().id});
      ctx.db->exec("UPDATE access_tokens SET revoked = 1 WHERE user_id = ?", {c.me().id});
      // Reloaded so that the reply shows the new email, name and role instead of the guest's
      // values held by the call.
      return *load_user(ctx, c.me().id);
    });
    // Must follow the revocations, which match by user id and would otherwise end the new session
    // too.
    c.reply(issue_session(ctx, user));
  });

  api.post("/auth/refresh", Access::Public, [&ctx](Call &c) {
    if (!c.body.contains("refreshToken") || !c.body["refreshToken"].is_string())
      throw HttpError(400, "refreshToken is required", "validation");
    auto hash = crypto::token_hash(c.body["refreshToken"].get<std::string>());
    // Outcomes are returned instead of thrown, so the transaction finishes normally and the
    // revocation made on reuse is kept; the errors are raised afterwards. Null means refused, and
    // an object with "reuse" means a spent token came back.
    auto answer = ctx.db->transaction([&]() -> json {
      auto row = ctx.db->one(
          "SELECT user_id, family_id, spent, revoked, expires_at FROM refresh_tokens WHERE token_hash = ?", {hash});
      if (!row) return nullptr;
      auto family = row->text(1);
      // Tested before "spent": once a reuse has revoked the family, sending the same token again
      // ends here with the ordinary error and no second log line.
      if (row->integer(3)) return nullptr;  // already ended (logout or an earlier reuse)
      if (row->integer(2)) {
        // A spent token came back: someone holds a copy, so end the whole session.
        revoke_family(ctx, family);
        return json{{"reuse", true}};
      }
      if (row->integer(4) <= now_seconds()) return nullptr;
      // Each refresh token works once. If token A was exchanged for B, presenting A again revokes
      // the family, and B stops working as well.
      ctx.db->exec("UPDATE refresh_tokens SET spent = 1 WHERE token_hash = ?", {hash});
      auto user = load_user(ctx, row->text(0));
      if (!user) return nullptr;
      return issue_in_family(ctx, *user, family);
    });
    if (answer.is_null()) throw HttpError(401, "Session expired. Please sign in again.", "invalid_refresh_token");
    if (answer.contains("reuse")) {
      ctx.log("[auth] refresh token reuse detected; session family revoked");
      throw HttpError(401, "Session expired. Please sign in again.", "refresh_token_reused");
    }
    c.reply(answer);
  });

  api.post("/auth/logout", Access::Public, [&ctx](Call &c) {
    // Neither lookup checks expiry or earlier use, so an expired or spent token can still end its
    // session. Unknown tokens are ignored and the reply is the same.
    if (c.body.contains("refreshToken") && c.body["refreshToken"].is_string()) {
      auto row = ctx.db->one("SELECT family_id FROM refresh_tokens WHERE token_hash = ?",
                             {crypto::token_hash(c.body["refreshToken"].get<std::string>())});
      if (row) revoke_family(ctx, row->text(0));
    }
    // The access token alone ends its whole session, refresh token included.
    auto token = bearer_token(c.req);
    if (!token.empty()) {
      auto row = ctx.db->one("SELECT family_id FROM access_tokens WHERE token_hash = ?", {crypto::token_hash(token)});
      if (row) revoke_family(ctx, row->text(0));
    }
    c.reply({{"ok", true}});
  });

  api.post("/auth/forgot-password", Access::Public, [&ctx](Call &c) {
    auto email = valid_email(c.body);
    // The account's existence shows only in the server log; the reply is identical either way.
    if (auto user = find_user_by_email(ctx, email))
      ctx.log("[outbox] to=" + email +
              " subject=\"Reset your Veko Terminal password\" body=\"Someone asked to reset "
              "the password of this account. The development server issues no reset links; register again or "
              "delete the data directory.\"");
    c.reply({{"ok", true}, {"message", "If an account exists for this email, we sent a link to reset the password."}});
  });

  api.get("/auth/me", Access::User, [](Call &c) { c.reply(c.me().to_json()); });

  api.del("/users/me", Access::User, [&ctx](Call &c) {
    // Every table references users with ON DELETE CASCADE.
    ctx.db->transaction([&] { ctx.db->exec("DELETE FROM users WHERE id = ?", {c.me().id}); });
    c.reply({{"deleted", true}});
  });

  // Native provider-token sign-ins cannot be verified without the providers; the browser flow is served instead.
  for (const char *path : {"/auth/apple", "/auth/firebase"}) {
    // Public, so a client without a session gets the 501 and its explanation instead of an
    // authentication error.
    api.post(path, Access::Public, [](Call &) {
      throw HttpError(501, "This sign-in is not available on the development server; use the browser sign-in",
                      "not_available");
    });
  }
}

}  // namespace veko::dev
