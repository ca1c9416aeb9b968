// Turns a command from a window into a component call: name parsing, the grant check, then
// the component. Runs on the UI thread; components answer later through the responder.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command.h"

namespace veko::shell {

// Splits "plugin:{component}|{command}"; false when the name has another form.
bool parse_command_name(std::string_view name, std::string* component, std::string* command);

class Router {
 public:
  // Registration order is kept; a second component with the same name is refused.
  bool add(std::unique_ptr<Component> component);
  Component* find(std::string_view name) const;
  std::vector<std::string_view> names() const;

  void dispatch(std::string_view window_label, std::string_view command_name, json args, Responder respond,
                CallbackSink callback) const;

 private:
  std::vector<std::unique_ptr<Component>> components_;
};

// Answers every command with "not supported on this platform" (granted groups this build lacks).
class UnsupportedComponent final : public Component {
 public:
  explicit UnsupportedComponent(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }
  void invoke(Invocation inv) override;

 private:
  std::string name_;
};

}  // namespace veko::shell
