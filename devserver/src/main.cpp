// veko-devserver: the stand-in backend for development and tests.
#include <pthread.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "server.hpp"
#include "text.hpp"

namespace {

// The stream is a parameter because the text goes to standard output for --help but to standard
// error after a bad option.
void usage(std::ostream &out) {
  out << "usage: veko-devserver [options]\n"
         "  --host ADDR          address to bind (default 127.0.0.1)\n"
         "  --port N             port (default 3001; 0 = any free port)\n"
         "  --data DIR           data directory (default $XDG_DATA_HOME/veko-devserver)\n"
         "  --access-ttl SECONDS access token lifetime (default 3600)\n"
         "  --seed N             seed of the price model and the analyst (default 7)\n"
         "  --pace-ms N          delay between streamed text chunks (default 25; 0 = no delay)\n"
         "  --admin-email EMAIL  accounts with this email get the ADMIN role\n"
         "  --fast-hash          lighter password hashing, for test runs\n"
         "  --no-faults          turn fault injection off\n"
         "  --threads N          worker threads (default 160)\n"
         "  --quiet              no request log\n";
}

// Throws for text that does not parse as well as for a negative number; main catches both and ends
// with the usage text and status 2.
int64_t number(const std::string &flag, const char *value) {
  auto v = veko::dev::parse_int(value);
  if (!v || *v < 0) throw std::invalid_argument(flag + " needs a non-negative number");
  return *v;
}

}  // namespace

int main(int argc, char **argv) {
  veko::dev::Options o;
  try {
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // Moving i forward steps over the argument, so the loop does not read it as an option. An
      // option left without its argument at the end of the line throws.
      auto value = [&]() -> const char * {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--help" || a == "-h") {
        usage(std::cout);
        return 0;
      } else if (a == "--host") o.host = value();
      else if (a == "--port") o.port = static_cast<int>(number(a, value()));
      else if (a == "--data") o.data_dir = value();
      else if (a == "--access-ttl") o.access_ttl = number(a, value());
      else if (a == "--seed") o.seed = static_cast<uint64_t>(number(a, value()));
      else if (a == "--pace-ms") o.pace_ms = static_cast<int>(number(a, value()));
      else if (a == "--admin-email") o.admin_email = value();
      else if (a == "--threads") o.threads = static_cast<int>(number(a, value()));
      else if (a == "--fast-hash") o.fast_hash = true;
      else if (a == "--no-faults") o.faults_enabled = false;
      else if (a == "--quiet") o.quiet = true;
      else throw std::invalid_argument("unknown option " + a);
    }
    // Checked after the loop, so the test sees the value that finally counts when an option is
    // given twice.
    if (o.port > 65535) throw std::invalid_argument("--port must be at most 65535");
    if (o.access_ttl < 1) throw std::invalid_argument("--access-ttl must be at least 1");
  } catch (const std::invalid_argument &e) {
    std::cerr << "veko-devserver: " << e.what() << "\n";
    usage(std::cerr);
    return 2;
  }

  // Signals are taken by one thread with sigwait; every other thread has them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Must come before the server is made, because new threads inherit this mask. In a thread
  // without it, SIGINT would take its default action and end the process before sigwait saw it.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A write to a connection the client has closed then fails with EPIPE instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    veko::dev::DevServer server(o);
    int port = server.bind();
    auto &ctx = server.context();
    // This only picks the wording of the log line; it does not affect what the server binds to.
    bool loopback = o.host == "127.0.0.1" || o.host == "::1" || o.host == "localhost";
    ctx.log(std::string("listening on ") + ctx.base_url +
            (loopback ? " (loopback only)" : " (NOT loopback: reachable from the network)") + ", data in " +
            ctx.options.data_dir.string() + ", port " + std::to_string(port));
    if (o.fast_hash) ctx.log("fast password hashing is on: for tests only");
    // The thread holds references to signals, ctx and server, so it must be joined before they go
    // out of scope.
    std::thread waiter([&] {
      int sig = 0;
      sigwait(&signals, &sig);
      ctx.log("shutting down");
      server.stop();
    });
    server.run();
    // The signal is blocked in all threads, so it stays pending until sigwait takes it, even if
    // the waiter has not got that far yet.
    if (!ctx.stopping) kill(getpid(), SIGTERM);  // wake the waiter when the server ended on its own
    waiter.join();
    // The waiter has already called stop by now, so stop has to tolerate a second call.
    server.stop();
  } catch (const std::exception &e) {
    std::cerr << "veko-devserver: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
