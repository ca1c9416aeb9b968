/*
 * Holds an ordered list of fault rules and picks the plan that applies to a request. Rules come
 * from JSON through rule_from_json and add, while parse_header turns a header value into a plan
 * that belongs to no rule. take hands out a copy of the matching plan and uses up one of the
 * rule's calls. A mutex guards the list, as its methods may be called from several threads.
 */
#include "faults.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "text.hpp"

namespace veko::dev {

// Fields set in o win and unset ones leave the current value: status 503 merged with a plan of
// delay 200 keeps both. A break_after of 0 counts as set, since -1 is the unset mark.
void FaultPlan::merge(const FaultPlan &o) {
  if (o.status) status = o.status;
  if (o.break_after >= 0) break_after = o.break_after;
  if (o.delay_ms > 0) delay_ms = o.delay_ms;
  if (!o.message.empty()) message = o.message;
}

namespace {
bool valid_status(int s) { return s >= 400 && s <= 599; }

bool matches(const FaultRule &r, const std::string &method, const std::string &path) {
  if (!r.method.empty() && r.method != method) return false;
  if (!r.path.empty() && r.path.back() == '*')
    return path.compare(0, r.path.size() - 1, r.path, 0, r.path.size() - 1) == 0;
  return r.path == path;
}

}  // namespace

void Faults::add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  rules_.push_back(std::move(rule));
}

void Faults::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

nlohmann::json Faults::list() const {
  std::lock_guard lock(mutex_);
  auto out = nlohmann::json::array();
  for (const auto &r : rules_) {
    nlohmann::json j = {{"method", r.method}, {"path", r.path}, {"times", r.remaining}};
    if (r.plan.status) j["status"] = r.plan.status;
    if (r.plan.break_after >= 0) j["breakAfter"] = r.plan.break_after;
    if (r.plan.delay_ms) j["delayMs"] = r.plan.delay_ms;
    if (!r.plan.message.empty()) j["message"] = r.plan.message;
    out.push_back(j);
  }
  return out;
}

// Earlier rules win, and at most one is used per call. The plan is copied before the erase
// destroys its rule: with two calls left, the first take leaves 1 and the second removes the rule.
std::optional<FaultPlan> Faults::take(const std::string &method, const std::string &path) {
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (!matches(*it, method, path)) continue;
    FaultPlan plan = it->plan;
    if (--it->remaining <= 0) rules_.erase(it);
    return plan;
  }
  return std::nullopt;
}

std::optional<FaultPlan> Faults::parse_header(const std::string &value) {
  FaultPlan plan;
  size_t start = 0;
  while (start <= value.size()) {
    // Both separators also split a message, so "message=a, b" fails on the part "b", which has no
    // equals sign.
    size_t end = value.find_first_of(";,", start);
    if (end == std::string::npos) end = value.size();
    std::string part = trim(value.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    auto eq = part.find('=');
    if (eq == std::string::npos) return std::nullopt;
    std::string key = trim(part.substr(0, eq)), val = trim(part.substr(eq + 1));
    if (key == "message") {
      plan.message = val;
      continue;
    }
    int *field = key == "status"  ? &plan.status
                 : key == "break" ? &plan.break_after
                 : key == "delay" ? &plan.delay_ms
                                  : nullptr;
    auto n = parse_int(val);
    // An unknown key leaves field null; the range test comes before the narrowing to int.
    if (!field || !n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
      return std::nullopt;
    *field = static_cast<int>(*n);
  }
  if ((plan.status && !valid_status(plan.status)) || plan.delay_ms < 0 || plan.delay_ms > 120000) return std::nullopt;
  return plan;
}

FaultRule Faults::rule_from_json(const nlohmann::json &j) {
  if (!j.is_object() || !j.contains("path") || !j["path"].is_string() || j["path"].get<std::string>().empty())
    throw std::invalid_argument("path is required");
  FaultRule r;
  r.path = j["path"].get<std::string>();
  r.method = j.value("method", "");
  // matches() compares methods exactly, so lower-case input is raised here.
  std::transform(r.method.begin(), r.method.end(), r.method.begin(), ::toupper);
  r.remaining = j.value("times", 1);
  r.plan.status = j.value("status", 0);
  r.plan.break_after = j.value("breakAfter", -1);
  r.plan.delay_ms = j.value("delayMs", 0);
  r.plan.message = j.value("message", "");
  if (r.remaining < 1) throw std::invalid_argument("times must be at least 1");
  if (r.plan.status && !valid_status(r.plan.status)) throw std::invalid_argument("status must be 400-599");
  if (r.plan.delay_ms < 0 || r.plan.delay_ms > 120000) throw std::invalid_argument("delayMs must be 0-120000");
  // A message alone is refused, because any() does not count it.
  if (!r.plan.any()) throw std::invalid_argument("give status, breakAfter or delayMs");
  return r;
}

}  // namespace veko::dev
