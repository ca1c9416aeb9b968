#pragma once
// The connection front of the HTTP server. One thread waits on every open socket until a complete
// request head (and a small body) has arrived, so slow, idle or trickling clients cost a descriptor,
// never a worker; only complete requests reach the worker threads.
#include <httplib.h>

#include <memory>
#include <string>

namespace veko::dev {

struct ConnectionLimits {
  int workers = 160;
  int head_timeout_ms = 10000;   // from connect to a complete request head (and small body): 408 after
  int idle_timeout_ms = 5000;    // keep-alive: a connection that sends nothing is closed after this
  int io_timeout_ms = 5000;      // one read or write while a request is served
  int body_deadline_ms = 30000;  // reading a large body (uploads), whole
  int max_requests_per_connection = 100;
  int max_connections_per_address = 256;  // beyond it the oldest connection still waiting is dropped
};

// The response being written on this thread is the connection's last (event streams end with the connection).
void close_connection_after_response();

// Parsed from the bytes that have arrived: enough to decide whether to hand a request to a worker.
struct RequestHead {
  enum class State { Incomplete, Complete, TooLarge } state = State::Incomplete;
  size_t head_bytes = 0;  // up to and including the blank line
  std::string method, path, origin;
  long long content_length = 0;  // -1 when the value is not a number
  bool chunked = false;
  bool expect_continue = false;
};
RequestHead scan_request_head(std::string_view bytes, size_t max_head = 16 * 1024);

class HttpServer : public httplib::Server {
 public:
  HttpServer();
  ~HttpServer() override;
  void set_connection_limits(const ConnectionLimits &limits);
  // httplib's listen backlog is fixed at 5; a larger one keeps bursts of connections from waiting on SYN retries.
  void widen_backlog(int backlog);
  // Call after stop(): drops the waiting connections, ends those being served and joins the threads.
  void stop_connections();
  size_t open_connections() const;

 private:
  bool process_and_close_socket(socket_t sock) override;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veko::dev
