#pragma once
// Accounts and sessions shared by the auth and social routes.
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "context.hpp"

namespace veko::dev {

enum class TokenState { Valid, Missing, Invalid, Expired };

// Resolves an access token to its user; never throws for bad tokens.
std::optional<User> user_for_token(Context &ctx, const std::string &token, TokenState *state = nullptr);
std::optional<User> load_user(Context &ctx, const std::string &id);
std::optional<User> find_user_by_email(Context &ctx, const std::string &email);
// Creates a new token family for the user and answers {accessToken, refreshToken, user}.
json issue_session(Context &ctx, const User &user);
// The account a social sign-in reaches: a new account of that provider (never an administrator), an earlier
// account of the same provider, or an account with a password when that password is given. Otherwise nullopt
// and `error` says why.
std::optional<User> social_user(Context &ctx, const std::string &provider, const std::string &email,
                                const std::optional<std::string> &name, const std::string &password,
                                const std::string &address, std::string &error);

// Failed logins per email and per address in a sliding window.
class LoginLimiter {
 public:
  LoginLimiter(int per_email, int per_address, int64_t window)
      : per_email_(per_email), per_address_(per_address), window_(window) {}
  bool blocked(const std::string &email, const std::string &address);
  void failure(const std::string &email, const std::string &address);
  void success(const std::string &email);

 private:
  void prune(std::deque<int64_t> &q, int64_t now) const;
  std::mutex mutex_;
  std::map<std::string, std::deque<int64_t>> by_email_, by_address_;
  int per_email_, per_address_;
  int64_t window_;
};

}  // namespace veko::dev
