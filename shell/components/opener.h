// "opener" component: hands links to the system's handlers, limited to the opener scope.
#pragma once

#include <functional>
#include <string>

#include "../bridge/command.h"
#include "worker.h"

namespace veko::shell {

class OpenerComponent : public Component {
 public:
  // Starts the system handler for an address; the shell passes platform::open_uri.
  using Launcher = std::function<bool(const std::string& uri, std::string* error)>;

  explicit OpenerComponent(Launcher launch) : launch_(std::move(launch)) {}

  std::string_view name() const override { return "opener"; }
  void invoke(Invocation inv) override;

 private:
  Launcher launch_;
  Worker worker_;  // starting a handler can block; last so it stops first
};

}  // namespace veko::shell
