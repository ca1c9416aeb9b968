#pragma once
// The stand-in backend: owns the HTTP server, the context and the route areas.
#include <httplib.h>

#include <memory>
#include <thread>

#include "connections.hpp"
#include "context.hpp"

namespace veko::dev {

std::filesystem::path default_data_dir();

class DevServer {
 public:
  explicit DevServer(Options options);
  ~DevServer();
  DevServer(const DevServer &) = delete;
  DevServer &operator=(const DevServer &) = delete;

  int bind();    // binds the listening socket (port 0 = any free port); returns the port
  void run();    // serves until stop(); call after bind()
  void start();  // bind() and run() on a background thread
  void stop();   // ends streams early, stops accepting and joins the background thread

  int port() const { return port_; }
  Context &context() { return *ctx_; }

 private:
  std::unique_ptr<Context> ctx_;
  HttpServer server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace veko::dev
