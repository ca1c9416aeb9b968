#pragma once
// Fault injection for tests: make calls of a path fail, stall, or break their stream.
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace veko::dev {

struct FaultPlan {
  int status = 0;        // answer this status instead of running the route
  int break_after = -1;  // streams: close the body after this many events, without "done"
  int delay_ms = 0;      // wait before answering
  std::string message;   // optional error message
  bool any() const { return status || break_after >= 0 || delay_ms > 0; }
  void merge(const FaultPlan &other);
};

struct FaultRule {
  std::string method;  // empty = any method
  std::string path;    // exact path, or a prefix when it ends with '*'
  int remaining = 1;   // calls left that this rule applies to
  FaultPlan plan;
};

class Faults {
 public:
  void add(FaultRule rule);
  void clear();
  nlohmann::json list() const;
  // Consumes one use of the first matching rule.
  std::optional<FaultPlan> take(const std::string &method, const std::string &path);

  // "status=503; break=3; delay=200; message=..." -> plan; nullopt when malformed.
  static std::optional<FaultPlan> parse_header(const std::string &value);
  static FaultRule rule_from_json(const nlohmann::json &j);  // throws std::invalid_argument

 private:
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
};

}  // namespace veko::dev
