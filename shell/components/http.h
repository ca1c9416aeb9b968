// "http" component: outbound requests on libcurl, limited to the HTTP scope, with
// response bodies streamed to the interface in chunks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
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
  // Closes every request and response handle the page opened; their transfers stop.
  void page_gone(std::string_view window_label) override;

  // Waits until no transfer thread is left running (true), or gives up after `limit`. For tests.
  bool wait_for_transfers(std::chrono::milliseconds limit);

  struct Transfer;
  // Records a handle as belonging to a window's page (transfer threads call it too).
  void own(const std::string& window_label, std::uint32_t rid);

 private:
  CommandResult fetch(const Invocation& inv);
  void send(std::uint32_t rid, Responder respond);
  void read_body(std::uint32_t rid, Responder respond);
  void run(std::shared_ptr<Transfer> t);

  ResourceTable& resources_;
  const HttpScope scope_;
  void reap_locked();  // joins transfer threads that have ended; threads_mu_ held

  std::mutex threads_mu_;
  std::condition_variable threads_cv_;  // a transfer thread ended
  std::vector<std::pair<std::shared_ptr<Transfer>, std::thread>> threads_;
  std::mutex owned_mu_;
  std::map<std::string, std::vector<std::uint32_t>, std::less<>> owned_;
};

}  // namespace veko::shell
