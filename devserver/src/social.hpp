#pragma once
// Pending social sign-ins, keyed by the poll session id the client sent as OAuth state.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "context.hpp"

namespace veko::dev {

class SocialSessions {
 public:
  struct Outcome {
    json answer;        // session answer once finished
    std::string error;  // or an error text
    int64_t at = 0;
  };
  void finish(const std::string &key, Outcome outcome);
  // Returns and removes a finished outcome; nullopt while pending.
  std::optional<Outcome> take(const std::string &key);

 private:
  std::mutex mutex_;
  std::map<std::string, Outcome> done_;
};

}  // namespace veko::dev
