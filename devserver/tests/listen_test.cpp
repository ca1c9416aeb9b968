// The listening socket: a restarted stand-in gets its port back while the previous run's
// connections are still closing, and a port another server listens on is refused, not shared.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support.hpp"

namespace veko::dev::test {
namespace {

struct Socket {
  int fd;
  explicit Socket(int f = ::socket(AF_INET, SOCK_STREAM, 0)) : fd(f) {}
  Socket(const Socket &) = delete;
  ~Socket() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

bool bind_to(const Socket &s, int port) {
  auto a = loopback(port);
  return ::bind(s.fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
}

int local_port(const Socket &s) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  ::getsockname(s.fd, reinterpret_cast<sockaddr *>(&a), &n);
  return ntohs(a.sin_port);
}

// A stand-in on `port` that is bound but not started.
struct Unstarted {
  std::filesystem::path dir = temp_dir();
  std::unique_ptr<DevServer> server;
  explicit Unstarted(int port) {
    Options o;
    o.host = "127.0.0.1";
    o.port = port;
    o.data_dir = dir;
    o.fast_hash = true;
    o.quiet = true;
    server = std::make_unique<DevServer>(o);
  }
  ~Unstarted() {
    server.reset();
    std::filesystem::remove_all(dir);
  }
};

}  // namespace

TEST(Listen, TakesBackAPortWhoseLastConnectionIsStillClosing) {
  // A server that closed its side of a connection first leaves that connection on its port for a
  // while after it has gone (TIME_WAIT), as a proxy or a previous run does.
  int port = 0;
  {
    Socket listener;
    int yes = 1;
    ::setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ASSERT_TRUE(bind_to(listener, 0));
    ASSERT_EQ(::listen(listener.fd, 1), 0);
    port = local_port(listener);
    Socket client;
    auto a = loopback(port);
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    Socket accepted(::accept(listener.fd, nullptr, nullptr));
    ASSERT_GE(accepted.fd, 0);
    accepted.close();
  }
  Socket plain;
  ASSERT_FALSE(bind_to(plain, port)) << "the closing connection no longer holds port " << port;

  Unstarted restarted(port);
  EXPECT_NO_THROW(EXPECT_EQ(restarted.server->bind(), port));
}

TEST(Listen, RefusesAPortAnotherServerListensOn) {
  TestServer first;
  Unstarted second(first.port());
  EXPECT_THROW(second.server->bind(), std::runtime_error);
  EXPECT_EQ(first.get("/health").status, 200);
}

}  // namespace veko::dev::test
