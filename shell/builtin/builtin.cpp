/*
 * Answers page commands from stored data, a shared handle table or a supplied callback. Each
 * invoke compares the command name, checks the arguments and answers through inv.respond, with a
 * failure for a name it does not handle. EventComponent keeps one list of subscriptions: listen
 * stores a window's sink in it, and emit, called by pages or native code, looks up the matching
 * sinks there. Its mutex is released before sinks or the observer run, since either may call back
 * into the component.
 */
#include "builtin/builtin.h"

#include <algorithm>

#include "bridge/permissions.h"

namespace veko::shell {

// 4294967295 is accepted; -1, 4294967296 and 3.0 give nullopt. An unsigned value too large for
// int64 turns negative in the conversion and is refused by the same range test.
std::optional<std::uint32_t> u32_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number_integer()) return std::nullopt;
  auto v = it->get<std::int64_t>();
  if (v < 0 || v > 0xffffffffll) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

namespace {
CommandResult unsupported() { return CommandResult::failure(std::string(kNotSupported)); }
}  // namespace

void AppComponent::invoke(Invocation inv) {
  const auto& c = inv.command;
  if (c == "version") return inv.respond(CommandResult::success(id_.version));
  if (c == "name") return inv.respond(CommandResult::success(id_.product_name));
  if (c == "identifier") return inv.respond(CommandResult::success(id_.identifier));
  if (c == "shell_version") return inv.respond(CommandResult::success(id_.shell_version));
  // Not installed from a package: there is no bundle type to report.
  if (c == "bundle_type") return inv.respond(CommandResult::success(nullptr));
  if (c == "register_listener" || c == "remove_listener") {
    // A member that is present but not a string makes value() throw; Router::dispatch turns the
    // exception into the answer.
    auto event = inv.args.value("event", std::string());
    auto handler = u32_arg(inv.args, "handler");
    if (event.empty() || !handler) return inv.respond(CommandResult::failure("event and handler are required"));
    std::lock_guard lock(mu_);
    auto& ids = listeners_[event];
    // A handler registered twice is stored twice, and one removal drops both entries. Removing an
    // unknown handler still succeeds.
    if (c == "register_listener") ids.push_back(*handler);
    else ids.erase(std::remove(ids.begin(), ids.end(), *handler), ids.end());
    return inv.respond(CommandResult::success());
  }
  inv.respond(unsupported());
}

bool EventComponent::valid_event_name(const std::string& name) {
  return !name.empty() && name.size() <= 256 && std::all_of(name.begin(), name.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '/' ||
           ch == ':' || ch == '_';
  });
}

void EventComponent::invoke(Invocation inv) {
  const auto event = inv.args.value("event", std::string());
  if (!valid_event_name(event))
    return inv.respond(CommandResult::failure("invalid event name: letters, digits, '-', '/', ':' and '_' only"));

  if (inv.command == "listen") {
    auto handler = u32_arg(inv.args, "handler");
    if (!handler) return inv.respond(CommandResult::failure("handler must be a callback id"));
    std::uint32_t id;
    {
      // The lock covers only the id and the list entry. The observer may emit, and emit takes this
      // same mutex, which is not recursive.
      std::lock_guard lock(mu_);
      id = next_id_++;
      listeners_.push_back({id, event, inv.window_label, *handler, inv.callback});
    }
    inv.respond(CommandResult::success(id));
    // After the answer, so what the observer emits reaches a page that knows its subscription.
    if (observer_) observer_(event);
    return;
  }
  if (inv.command == "unlisten") {
    auto id = u32_arg(inv.args, "eventId");
    if (!id) return inv.respond(CommandResult::failure("eventId must be an event id"));
    std::lock_guard lock(mu_);
    // Id, event and window must all match, so a window cannot drop another window's subscription
    // by guessing its id. When nothing matches, the answer is still success.
    std::erase_if(listeners_, [&](const Listener& l) {
      return l.id == *id && l.event == event && l.window_label == inv.window_label;
    });
    return inv.respond(CommandResult::success());
  }
  const json payload = inv.args.contains("payload") ? inv.args["payload"] : json(nullptr);
  if (inv.command == "emit") {
    emit(event, payload);
    return inv.respond(CommandResult::success());
  }
  if (inv.command == "emit_to") {
    const json& target = inv.args.contains("target") ? inv.args["target"] : json(nullptr);
    std::string label;
    if (target.is_string()) label = target.get<std::string>();
    else if (target.is_object()) label = target.value("label", std::string());
    // An empty label means every window to emit(), so it passes only when the target object says
    // so. {"kind":"Any"} reaches every listener, {"kind":"Any","label":"main"} only those in main,
    // and a missing target is refused.
    if (label.empty() && !(target.is_object() && target.value("kind", "") == "Any"))
      return inv.respond(CommandResult::failure("emit_to needs a target label"));
    emit(event, payload, label);
    return inv.respond(CommandResult::success());
  }
  inv.respond(unsupported());
}

// Copies the matching subscriptions under the lock and calls them after it. A subscription dropped
// between the two steps can therefore still receive this one event.
void EventComponent::emit(const std::string& event, const json& payload, const std::string& target_label) {
  std::vector<Listener> to_call;
  {
    std::lock_guard lock(mu_);
    for (const auto& l : listeners_)
      if (l.event == event && (target_label.empty() || l.window_label == target_label)) to_call.push_back(l);
  }
  for (const auto& l : to_call) l.sink(l.handler, json{{"event", event}, {"id", l.id}, {"payload", payload}});
}

bool EventComponent::has_listener(const std::string& event) {
  std::lock_guard lock(mu_);
  return std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& l) { return l.event == event; });
}

void EventComponent::forget_window(const std::string& label) {
  std::lock_guard lock(mu_);
  std::erase_if(listeners_, [&](const Listener& l) { return l.window_label == label; });
}

void ResourcesComponent::invoke(Invocation inv) {
  if (inv.command != "close") return inv.respond(unsupported());
  auto rid = u32_arg(inv.args, "rid");
  if (!rid) return inv.respond(CommandResult::failure("rid must be a resource id"));
  // The table entry is removed before the object's close hook runs, so closing the same id a
  // second time fails here.
  if (!table_.close(*rid)) return inv.respond(CommandResult::failure(ResourceTable::invalid(*rid)));
  inv.respond(CommandResult::success());
}

void ProcessComponent::invoke(Invocation inv) {
  if (inv.command != "restart") return inv.respond(unsupported());
  // Only returns on failure.
  inv.respond(CommandResult::failure("restart failed: " + restart_()));
}

void UpdaterComponent::invoke(Invocation inv) { inv.respond(unsupported()); }

}  // namespace veko::shell
