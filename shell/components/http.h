// "http" component: outbound requests on libcurl, limited to the HTTP scope, with
// response bodies streamed to the interface in chunks.
#pragma once

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../bridge/command.h"
#include "../bridge/resources.h"
#include "scope.h"

namespace veko::shell {

class HttpComponent : public Component {
 public:
  HttpComponent(ResourceTable& resources, HttpScope scope);
  ~HttpComponent() override;  // cancels transfers still running and waits for them

  std::string_view name() const override { return "http"; }
  void invoke(Invocation inv) override;

  struct Transfer;

 private:
  CommandResult fetch(const json& args);
  void send(std::uint32_t rid, Responder respond);
  void read_body(std::uint32_t rid, Responder respond);
  void run(std::shared_ptr<Transfer> t);

  ResourceTable& resources_;
  const HttpScope scope_;
  std::mutex threads_mu_;
  std::vector<std::pair<std::shared_ptr<Transfer>, std::thread>> threads_;
};

}  // namespace veko::shell
