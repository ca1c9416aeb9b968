/*
 * Serves HTTP connections with one front thread that waits and a pool of workers that run
 * requests. A Conn value passes from the accept loop through incoming to the front thread's
 * waiting map, then through ready to a worker, and back through incoming if the connection is
 * kept. The front thread only peeks at arriving bytes, so the worker's ConnStream reads the same
 * request from its first byte. Each handover moves the Conn under a mutex, so one thread at a time
 * works on a socket. Stopping ends the front thread first, then the workers, then closes whatever
 * is still queued.
 */
#include "connections.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

using Clock = std::chrono::steady_clock;

// Works per thread because a handler runs on the worker thread that called process_request; serve
// clears it before each request and reads it afterwards.
thread_local bool t_close_after = false;

// Bodies up to this size are waited for by the front thread; larger ones (uploads) are read by a worker.
constexpr size_t kFrontBody = 64 * 1024;
constexpr size_t kMaxHead = 16 * 1024;
constexpr int kDrainMs = 1000;  // after an early error answer, unread request bytes are discarded this long

// The accept loop hands each socket over at once; the front thread does the waiting.
class InlineQueue : public httplib::TaskQueue {
 public:
  // Running the job on the accept thread is cheap here: process_and_close_socket only registers
  // the socket and returns.
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto &ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// On failure ip and port keep their old values, so sockets with no readable peer address are all
// counted under the empty address.
void address_of(int fd, bool peer, std::string &ip, int &port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len)
                : getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  if (rc != 0) return;
  char host[NI_MAXHOST], serv[NI_MAXSERV];
  if (getnameinfo(reinterpret_cast<sockaddr *>(&addr), len, host, sizeof host, serv, sizeof serv,
                  NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = static_cast<int>(parse_int(serv).value_or(0));
  }
}

// Has no destructor that closes the socket: a moved-from Conn still holds the fd number, and
// closing happens explicitly through release.
struct Conn {
  int fd = -1;
  std::string ip, local_ip;
  int port = 0, local_port = 0;
  enum class Phase { Idle, Waiting, Draining } phase = Phase::Waiting;
  Clock::time_point since, deadline;
  int served = 0;
  bool seen = false;  // some bytes of a request have arrived
  RequestHead head;
};

// A socket being served: buffered reads that never go past the end of the request, bounded waits.
class ConnStream : public httplib::Stream {
 public:
  ConnStream(const Conn &c, size_t limit, int io_ms, Clock::time_point deadline)
      : c_(c), limit_(limit), io_ms_(io_ms), deadline_(deadline) {}

  bool is_readable() const override { return pos_ < len_ || wait(POLLIN, read_wait_ms()); }
  bool is_writable() const override { return wait(POLLOUT, io_ms_); }

  // Returns 0 once limit_ bytes have been received, which the HTTP library sees as the end of the
  // stream. With a limit of 1200 and nothing received, recv asks for 1200 bytes although the
  // buffer holds 16384, so a following request stays in the socket.
  ssize_t read(char *ptr, size_t size) override {
    if (pos_ == len_) {
      size_t want = std::min(sizeof buf_, limit_ - received_);
      if (want == 0) return 0;
      if (!wait(POLLIN, read_wait_ms())) return -1;
      ssize_t n = ::recv(c_.fd, buf_, want, 0);
      if (n <= 0) return n < 0 ? -1 : 0;
      pos_ = 0;
      len_ = static_cast<size_t>(n);
      received_ += len_;
    }
    size_t n = std::min(size, len_ - pos_);
    std::memcpy(ptr, buf_ + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  // May send less than size and returns the count taken. MSG_NOSIGNAL turns a write to a closed
  // peer into an error instead of a SIGPIPE.
  ssize_t write(const char *ptr, size_t size) override {
    if (!wait(POLLOUT, io_ms_)) return -1;
    return ::send(c_.fd, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string &ip, int &port) const override { ip = c_.ip, port = c_.port; }
  void get_local_ip_and_port(std::string &ip, int &port) const override { ip = c_.local_ip, port = c_.local_port; }
  socket_t socket() const override { return c_.fd; }

  // Every byte of the request was read and handed on: the next request starts at the socket's next byte.
  bool request_consumed() const { return received_ == limit_ && pos_ == len_; }

 private:
  // The shorter of the per-read timeout and the time left for the whole request: 1200 ms left with
  // a 5000 ms timeout gives 1200, and a passed deadline gives 0, so poll does not block.
  int read_wait_ms() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, io_ms_));
  }
  bool wait(short events, int ms) const {
    pollfd p{c_.fd, events, 0};
    return ::poll(&p, 1, ms) > 0 && (p.revents & (events | POLLHUP | POLLERR));
  }

  // A reference, so the stream must not outlive the Conn that serve was given.
  const Conn &c_;
  size_t limit_, received_ = 0;
  int io_ms_;
  Clock::time_point deadline_;
  char buf_[16 * 1024];
  size_t pos_ = 0, len_ = 0;
};

}  // namespace

void close_connection_after_response() { t_close_after = true; }

RequestHead scan_request_head(std::string_view bytes, size_t max_head) {
  RequestHead h;
  auto end = bytes.find("\r\n\r\n");
  // With the default limit, 16383 bytes without a blank line are still incomplete, while 16384 are
  // too large. A blank line that ends beyond the limit is also too large.
  if (end == std::string_view::npos || end + 4 > max_head) {
    if (bytes.size() >= max_head) h.state = RequestHead::State::TooLarge;
    return h;
  }
  h.state = RequestHead::State::Complete;
  h.head_bytes = end + 4;
  // Keeps the line break of the last header line, so the search for the request line's end always
  // succeeds, even without headers.
  std::string_view rest = bytes.substr(0, end + 2);
  auto line_end = rest.find("\r\n");
  std::string_view line = rest.substr(0, line_end);
  rest.remove_prefix(line_end + 2);
  auto sp = line.find(' ');
  h.method = std::string(line.substr(0, sp));
  if (sp != std::string_view::npos) {
    // The target without query or fragment: "GET /a/b?x=1 HTTP/1.1" gives "/a/b", which is what
    // body_limit is asked about.
    auto target = line.substr(sp + 1);
    target = target.substr(0, target.find(' '));
    h.path = std::string(target.substr(0, target.find_first_of("?#")));
  }
  bool seen_length = false;
  while (!rest.empty()) {
    auto e = rest.find("\r\n");
    std::string_view header = rest.substr(0, e);
    rest.remove_prefix(e == std::string_view::npos ? rest.size() : e + 2);
    auto colon = header.find(':');
    if (colon == std::string_view::npos) continue;
    auto name = lower(trim(header.substr(0, colon)));
    auto value = trim(header.substr(colon + 1));
    if (name == "content-length") {
      // Digits only (no sign), and few enough that no length here comes near overflowing.
      auto n = !value.empty() && value[0] != '-' && value.size() <= 15 ? parse_int(value) : std::nullopt;
      long long v = n ? *n : -1;
      // Repeated lengths must agree: 5 and 5 give 5, but 5 and 6 give -1, and once the value is -1
      // no later header restores it. Without the header it stays 0.
      if (!n || (seen_length && v != h.content_length)) v = -1;
      h.content_length = h.content_length < 0 ? -1 : v;
      seen_length = true;
    } else if (name == "transfer-encoding") {
      h.chunked = lower(value).find("chunked") != std::string::npos;
    } else if (name == "expect") {
      h.expect_continue = lower(value) == "100-continue";
    } else if (name == "origin") {
      h.origin = std::string(value);
    }
  }
  return h;
}

struct HttpServer::Impl {
  explicit Impl(HttpServer &server) : server(server) {}

  HttpServer &server;
  ConnectionLimits limits;
  std::atomic<bool> stopping{false};
  bool started = false;

  // Front thread: sockets waiting for a request.
  int epfd = -1, wakefd = -1;
  std::thread front;
  std::mutex incoming_mutex;
  std::vector<Conn> incoming;             // handed over by the accept loop and by workers
  std::unordered_map<int, Conn> waiting;  // owned by the front thread
  mutable std::mutex count_mutex;
  // Counted from accept until release, so connections queued or being served count too.
  std::map<std::string, int> per_address;  // open connections per peer address
  size_t open = 0;

  // Workers: complete requests.
  std::vector<std::thread> workers;
  std::mutex ready_mutex;
  std::condition_variable ready_cv;
  std::deque<Conn> ready;
  std::set<int> serving;  // sockets being served, so stop can end their reads

  void start() {
    if (started) return;
    started = true;
    epfd = epoll_create1(EPOLL_CLOEXEC);
    wakefd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = wakefd;
    epoll_ctl(epfd, EPOLL_CTL_ADD, wakefd, &ev);
    front = std::thread([this] { run_front(); });
    for (int i = 0; i < std::max(1, limits.workers); ++i) workers.emplace_back([this] { run_worker(); });
  }

  // The front thread is joined first so that nothing new is dispatched. Taking ready_mutex after
  // setting stopping means a worker either sees the flag or is already waiting when notify_all
  // comes. A second call, such as the destructor's after stop_connections, returns at once.
  void stop() {
    if (!started || stopping.exchange(true)) return;
    wake();
    front.join();
    {
      std::lock_guard lock(ready_mutex);
      // Ends blocked reads and writes without closing the descriptor, which its worker still owns.
      for (int fd : serving) ::shutdown(fd, SHUT_RDWR);
    }
    ready_cv.notify_all();
    for (auto &w : workers) w.join();
    for (auto &c : ready) release(c);
    ready.clear();
    std::lock_guard lock(incoming_mutex);
    for (auto &c : incoming) release(c);
    incoming.clear();
    ::close(epfd);
    ::close(wakefd);
  }

  void wake() {
    uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wakefd, &one, sizeof one);
  }

  // Repeated calls on the same Conn do nothing, because fd becomes -1. Takes count_mutex, so the
  // caller must not hold it.
  void release(Conn &c) {
    if (c.fd < 0) return;
    ::close(c.fd);
    c.fd = -1;
    std::lock_guard lock(count_mutex);
    if (--per_address[c.ip] <= 0) per_address.erase(c.ip);
    --open;
  }

  // Called on the accept thread.
  void accept(int fd) {
    Conn c;
    c.fd = fd;
    address_of(fd, true, c.ip, c.port);
    address_of(fd, false, c.local_ip, c.local_port);
    c.phase = Conn::Phase::Waiting;
    c.since = Clock::now();
    c.deadline = c.since + std::chrono::milliseconds(limits.head_timeout_ms);
    {
      // Counted before the handover, so the cap check also sees sockets still queued in incoming.
      std::lock_guard lock(count_mutex);
      ++per_address[c.ip];
      ++open;
    }
    if (stopping) {
      release(c);
      return;
    }
    hand_to_front(std::move(c));
  }

  void hand_to_front(Conn c) {
    {
      std::lock_guard lock(incoming_mutex);
      incoming.push_back(std::move(c));
    }
    wake();
  }

  // ---- front thread ----

  void run_front() {
    std::vector<epoll_event> events(256);
    while (!stopping) {
      // The 50 ms timeout bounds how late expired deadlines are noticed when no socket is active.
      int n = epoll_wait(epfd, events.data(), static_cast<int>(events.size()), 50);
      for (int i = 0; i < n; ++i) {
        int fd = events[i].data.fd;
        if (fd == wakefd) {
          uint64_t v;
          // Reads the counter down to zero; wakefd is level-triggered and would otherwise end
          // every epoll_wait immediately. It is non-blocking, so the loop ends.
          while (::read(wakefd, &v, sizeof v) > 0) {
          }
          continue;
        }
        // An earlier event in this batch may have dropped the socket. New sockets are adopted only
        // after the loop, so a reused descriptor number cannot receive an old event.
        auto it = waiting.find(fd);
        if (it != waiting.end()) on_readable(it->second);
      }
      adopt_incoming();
      expire();
    }
    for (auto &[fd, c] : waiting) release(c);
    waiting.clear();
  }

  void adopt_incoming() {
    std::vector<Conn> batch;
    {
      std::lock_guard lock(incoming_mutex);
      batch.swap(incoming);
    }
    for (auto &c : batch) {
      int fd = c.fd;
      // Runs before the new connection enters waiting, so the newcomer is never the one dropped.
      // If no other connection from the address is waiting, it stays despite the cap.
      over_cap_check(c.ip);
      epoll_event ev{};
      // Edge-triggered because peeked bytes stay in the socket: a level-triggered socket would
      // report a half-arrived request over and over.
      ev.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
      ev.data.fd = fd;
      epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &ev);
      auto &slot = waiting[fd] = std::move(c);
      on_readable(slot);  // bytes may be there already: edges that came before do not repeat
    }
  }

  // Too many connections from one address: the one waiting longest for its request goes.
  void over_cap_check(const std::string &ip) {
    {
      // The lock ends with this block, since drop below reaches release, which takes the same
      // mutex.
      std::lock_guard lock(count_mutex);
      auto it = per_address.find(ip);
      if (it == per_address.end() || it->second <= limits.max_connections_per_address) return;
    }
    Conn *oldest = nullptr;
    for (auto &[fd, c] : waiting)
      if (c.ip == ip && c.phase != Conn::Phase::Draining && (!oldest || c.since < oldest->since)) oldest = &c;
    if (oldest) drop(*oldest);
  }

  void expire() {
    auto now = Clock::now();
    // Collected first because the calls below can erase entries, which would break iteration over
    // the map.
    std::vector<int> late;
    for (auto &[fd, c] : waiting)
      if (c.deadline <= now) late.push_back(fd);
    for (int fd : late) {
      auto &c = waiting[fd];
      // A client that began a request gets a 408; silent, idle and draining connections are closed
      // without an answer.
      if (c.phase == Conn::Phase::Waiting && c.seen) answer_and_close(c, 408, "The request did not arrive in time");
      else drop(c);
    }
  }

  // Destroys c, so callers must not touch it afterwards. The epoll entry goes before the close,
  // after which the number could belong to another socket.
  void drop(Conn &c) {
    int fd = c.fd;
    epoll_ctl(epfd, EPOLL_CTL_DEL, fd, nullptr);
    release(c);
    waiting.erase(fd);
  }

  // Answers without a worker, then discards what the client still sends for a moment so the answer is read
  // before the connection closes.
  void answer_and_close(Conn &c, int status, const std::string &message) {
    auto body = error_body(status, message).dump();
    std::string res =
        "HTTP/1.1 " + std::to_string(status) + " Error\r\nContent-Type: application/json; charset=utf-8\r\n";
    // Without this header a browser page on another origin could not read the error. The origin is
    // known only once the head is complete.
    if (!c.head.origin.empty() && origin_allowed(c.head.origin))
      res += "Access-Control-Allow-Origin: " + c.head.origin + "\r\nVary: Origin\r\n";
    res += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    ::send(c.fd, res.data(), res.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(c.fd, SHUT_WR);
    c.phase = Conn::Phase::Draining;
    c.deadline = Clock::now() + std::chrono::milliseconds(kDrainMs);
    // Bytes that arrived earlier bring no new edge, so discarding starts now. This call may
    // already drop c.
    on_readable(c);
  }

  // May drop or dispatch c, so the reference can be dead on return.
  void on_readable(Conn &c) {
    if (c.phase == Conn::Phase::Draining) {
      char sink[4096];
      for (;;) {
        ssize_t n = ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        drop(c);
        return;
      }
    }
    // 16384 + 65536 + 1024 bytes, enough for the largest head together with the largest body
    // waited for here, so body_here can become true.
    static thread_local std::vector<char> buf(kMaxHead + kFrontBody + 1024);
    ssize_t n = ::recv(c.fd, buf.data(), buf.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      drop(c);
      return;
    }
    if (n < 0) return;
    c.seen = true;
    if (c.phase == Conn::Phase::Idle) {
      c.phase = Conn::Phase::Waiting;
      // Set once, at the first byte after an idle spell; later bytes do not extend it, so
      // trickling gains no time.
      c.deadline = Clock::now() + std::chrono::milliseconds(limits.head_timeout_ms);
    }
    c.head = scan_request_head(std::string_view(buf.data(), static_cast<size_t>(n)), kMaxHead);
    const auto &h = c.head;
    if (h.state == RequestHead::State::TooLarge) return answer_and_close(c, 431, "Request headers are too large");
    if (h.state == RequestHead::State::Incomplete) return;
    if (h.content_length < 0) return answer_and_close(c, 400, "Malformed Content-Length");
    if (static_cast<size_t>(h.content_length) > body_limit(h.method, h.path))
      return answer_and_close(c, 413, "Request body is too large");
    bool body_here = static_cast<size_t>(n) >= h.head_bytes + static_cast<size_t>(h.content_length);
    // A chunked body has no length to wait for, and a client expecting 100-continue may hold its
    // body back until answered. Otherwise a 200-byte head with length 1000 waits for 1200 bytes,
    // while length 70000 goes to a worker as soon as the head is complete.
    if (h.chunked || h.expect_continue || static_cast<size_t>(h.content_length) > kFrontBody || body_here) dispatch(c);
  }

  void dispatch(Conn &c) {
    int fd = c.fd;
    // Must precede the push: once queued, a worker may close the socket, and its number could be
    // reused.
    epoll_ctl(epfd, EPOLL_CTL_DEL, fd, nullptr);
    {
      std::lock_guard lock(ready_mutex);
      ready.push_back(std::move(c));
    }
    waiting.erase(fd);
    ready_cv.notify_one();
  }

  // ---- workers ----

  void run_worker() {
    for (;;) {
      Conn c;
      {
        std::unique_lock lock(ready_mutex);
        ready_cv.wait(lock, [&] { return stopping || !ready.empty(); });
        // Requests still queued at a stop are not served; stop releases them after joining the
        // workers.
        if (stopping) return;
        c = std::move(ready.front());
        ready.pop_front();
        // Under the same lock as the pop, so stop finds the socket in either ready or serving.
        serving.insert(c.fd);
      }
      int fd = c.fd;
      serve(c);
      {
        std::lock_guard lock(ready_mutex);
        serving.erase(fd);
      }
      if (c.fd < 0) continue;
      if (stopping) {
        release(c);
        continue;
      }
      c.phase = Conn::Phase::Idle;
      // Makes the next timeout count as idle, so a quiet kept connection closes without a 408.
      c.seen = false;
      c.since = Clock::now();
      c.deadline = c.since + std::chrono::milliseconds(limits.idle_timeout_ms);
      hand_to_front(std::move(c));
    }
  }

  void serve(Conn &c) {
    const auto &h = c.head;
    size_t limit = h.chunked ? SIZE_MAX : h.head_bytes + static_cast<size_t>(h.content_length);
    ConnStream stream(c, limit, limits.io_timeout_ms,
                      Clock::now() + std::chrono::milliseconds(limits.body_deadline_ms));
    // With a maximum of 100, the request that finds served at 99 is the last, and the library is
    // told to close after it.
    bool last = stopping || c.served + 1 >= limits.max_requests_per_connection;
    bool closed = false;
    t_close_after = false;
    bool ok = server.process_request(stream, last, closed, nullptr);
    ++c.served;
    // Unread body bytes would be parsed as the next request, so the connection is kept only if the
    // request was consumed exactly. A chunked request has no known end for that check and always
    // closes.
    bool keep = ok && !closed && !last && !t_close_after && !h.chunked && stream.request_consumed();
    t_close_after = false;
    if (!keep) release(c);
  }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>(*this)) {
  new_task_queue = [] { return new InlineQueue; };
}

// Joins the threads before impl_ is destroyed; destroying a joinable std::thread would terminate
// the process.
HttpServer::~HttpServer() { impl_->stop(); }

// Also starts the front thread and the workers, so it has to run before sockets are accepted.
void HttpServer::set_connection_limits(const ConnectionLimits &limits) {
  impl_->limits = limits;
  set_read_timeout(std::chrono::milliseconds(limits.io_timeout_ms));
  set_write_timeout(std::chrono::milliseconds(limits.io_timeout_ms));
  set_keep_alive_max_count(static_cast<size_t>(std::max(1, limits.max_requests_per_connection)));
  impl_->start();
}

void HttpServer::widen_backlog(int backlog) {
  // listen() on a listening socket only changes its backlog.
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, backlog);
}

void HttpServer::stop_connections() { impl_->stop(); }

size_t HttpServer::open_connections() const {
  std::lock_guard lock(impl_->count_mutex);
  return impl_->open;
}

// Takes over ownership of the socket and returns before any request is read, leaving the accept
// loop free.
bool HttpServer::process_and_close_socket(socket_t sock) {
  impl_->accept(sock);
  return true;
}

}  // namespace veko::dev
