// A loopback HTTP server on a free port, run on its own thread for one test.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace veko::shell::test_support {

class LocalServer {
 public:
  LocalServer() {
    port_ = svr.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { svr.listen_after_bind(); });
    while (!svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    svr.stop();
    thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  httplib::Server svr;

 private:
  int port_ = 0;
  std::thread thread_;
};

}  // namespace veko::shell::test_support
