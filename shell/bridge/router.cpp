/*
 * Checks a command from a window and either answers with a failure or passes an Invocation to the
 * component registered under that name. dispatch tests the name form, the grant, the argument type
 * and the registration in that order, so a window without the grant cannot tell whether the
 * component exists. The router owns its components and finds them by a linear search.
 */
#include "bridge/router.h"

#include <algorithm>

#include "bridge/permissions.h"

namespace veko::shell {

namespace {
bool valid_part(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}
}  // namespace

// Splits at the first bar and writes the outputs only on success. "plugin:store|get" gives "store"
// and "get"; in "plugin:a|b|c" the second bar lands in the command part, which valid_part refuses.
bool parse_command_name(std::string_view name, std::string* component, std::string* command) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  auto bar = name.find('|');
  if (bar == std::string_view::npos) return false;
  auto comp = name.substr(0, bar), cmd = name.substr(bar + 1);
  if (!valid_part(comp) || !valid_part(cmd)) return false;
  *component = comp;
  *command = cmd;
  return true;
}

bool Router::add(std::unique_ptr<Component> component) {
  if (!component || find(component->name())) return false;
  components_.push_back(std::move(component));
  return true;
}

Component* Router::find(std::string_view name) const {
  for (const auto& c : components_)
    if (c->name() == name) return c.get();
  return nullptr;
}

std::vector<std::string_view> Router::names() const {
  std::vector<std::string_view> out;
  for (const auto& c : components_) out.push_back(c->name());
  return out;
}

void Router::dispatch(std::string_view window_label, std::string_view command_name, json args, Responder respond,
                      CallbackSink callback) const {
  std::string component, command;
  if (!parse_command_name(command_name, &component, &command)) {
    // The echoed name is cut to 200 characters, so an overlong one does not come back whole.
    respond(CommandResult::failure("invalid command name " + std::string(command_name.substr(0, 200))));
    return;
  }
  if (!is_granted(window_label, component, command)) {
    respond(CommandResult::failure(refusal_message(window_label, component, command)));
    return;
  }
  // Absent arguments become an empty object, so components can look up members without a null
  // check.
  if (args.is_null()) args = json::object();
  if (!args.is_object()) {
    respond(CommandResult::failure("arguments of plugin:" + component + "|" + command + " must be an object"));
    return;
  }
  Component* target = find(component);
  if (!target) {
    respond(CommandResult::failure(std::string(kNotSupported)));
    return;
  }
  // respond is copied, not moved, because the catch block below may still need it.
  Invocation inv{std::string(window_label), component, command, std::move(args), respond, std::move(callback)};
  try {
    target->invoke(std::move(inv));
  } catch (const std::exception& e) {
    // A component that throws before answering still owes the caller an answer.
    respond(CommandResult::failure("plugin:" + component + "|" + command + " failed: " + e.what()));
  }
}

void UnsupportedComponent::invoke(Invocation inv) { inv.respond(CommandResult::failure(std::string(kNotSupported))); }

}  // namespace veko::shell
