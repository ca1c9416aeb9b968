// N simultaneous /chat/stream clients: time to first event and events per second.
// Run: build-*/bench/devserver/veko_devserver_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "analyst.hpp"
#include "server.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// One in-process server on a temporary data directory of its own, with guest tokens fetched as
// they are needed. Whatever the server stores there disappears with this object.
struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<veko::dev::DevServer> server;
  std::vector<std::string> tokens;

  explicit Fixture(int pace_ms) {
    std::string pattern = (std::filesystem::temp_directory_path() / "veko-devserver-bench-XXXXXX").string();
    // mkdtemp replaces the trailing X characters in place, so the pattern has to be a writable
    // string.
    dir = mkdtemp(pattern.data());
    veko::dev::Options o;
    o.port = 0;
    o.data_dir = dir;
    o.pace_ms = pace_ms;
    o.quiet = true;
    server = std::make_unique<veko::dev::DevServer>(o);
    server->start();
  }
  ~Fixture() {
    // The server goes first, while its data directory still exists. Left to member destruction, it
    // would outlive the directory.
    server.reset();
    std::filesystem::remove_all(dir);
  }
  // Signs in guests one after another until index i exists, so token(2) on an empty list makes
  // three requests. The vector has no lock: BM_ChatStream fills it before starting its threads,
  // which then only read it.
  const std::string &token(size_t i) {
    while (tokens.size() <= i) {
      httplib::Client cli("127.0.0.1", server->port());
      auto r = cli.Post("/auth/guest", "", "application/json");
      tokens.push_back(json::parse(r->body)["accessToken"]);
    }
    return tokens[i];
  }
};

struct Sample {
  double first_ms = 0;  // request sent -> first event received
  double total_ms = 0;  // request sent -> body complete
  size_t events = 0;
};

Sample stream_once(int port, const std::string &token, const std::string &question) {
  httplib::Client cli("127.0.0.1", port);
  cli.set_read_timeout(60);
  httplib::Request req;
  req.method = "POST";
  req.path = "/chat/stream";
  req.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
  req.body = json{{"messages", {{{"role", "user"}, {"content", question}}}}, {"mode", "deep"}, {"locale", "en"}}.dump();
  Sample s;
  auto start = Clock::now();
  // Kept across calls of the receiver, because the two newlines that end an event can arrive in
  // different chunks.
  char prev = 0;
  req.content_receiver = [&](const char *data, size_t n, uint64_t, uint64_t) {
    if (s.events == 0 && s.first_ms == 0)
      s.first_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (size_t i = 0; i < n; ++i) {
      if (data[i] == '\n' && prev == '\n') ++s.events;
      prev = data[i];
    }
    return true;
  };
  // Blocks until the body ends. The result is not looked at: a request that brings no blank line
  // leaves events at 0, which BM_ChatStream counts as failed.
  cli.send(req);
  s.total_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return s;
}

// Takes a copy, so sorting leaves the caller's order alone. With ten samples, p = 0.5 gives 0.5 *
// 9 + 0.5 = 5, the sixth smallest, and p = 0.99 gives 9.41, cut to 9, the largest.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t idx = static_cast<size_t>(p * (v.size() - 1) + 0.5);
  return v[std::min(idx, v.size() - 1)];
}

// Servers are built on first use and shared by later cases. The choice is only between zero and
// non-zero, so the first non-zero pace holds for the process; the registered cases use 0 and 5.
Fixture &fixture(int pace) {
  static std::unique_ptr<Fixture> paced, unpaced;
  auto &f = pace ? paced : unpaced;
  if (!f) f = std::make_unique<Fixture>(pace);
  return *f;
}

// Arguments: clients, pace in ms between text chunks (0 = as fast as possible).
void BM_ChatStream(benchmark::State &state) {
  const int clients = static_cast<int>(state.range(0));
  const int pace = static_cast<int>(state.range(1));
  auto &f = fixture(pace);
  // Sign-ups happen before the timed loop, which keeps them out of the figures and the token
  // vector unchanged while threads run.
  for (int i = 0; i < clients; ++i) f.token(i);
  const char *questions[] = {"How is AAPL doing?", "Compare NVDA vs AMD", "What's going on in the market?",
                             "Is bitcoin overbought?"};
  std::vector<double> first, per_client_rate;
  double events_total = 0, wall_total = 0, failed = 0;
  for (auto _ : state) {
    std::vector<Sample> samples(clients);
    std::vector<std::thread> threads;
    auto start = Clock::now();
    for (int i = 0; i < clients; ++i)
      threads.emplace_back([&, i] { samples[i] = stream_once(f.server->port(), f.tokens[i], questions[i % 4]); });
    for (auto &t : threads) t.join();
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(wall);
    wall_total += wall;
    for (const auto &s : samples) {
      first.push_back(s.first_ms);
      // Events over the client's whole request time: 50 events in 2000 ms give 25 per second.
      per_client_rate.push_back(s.events / (s.total_ms / 1000.0));
      events_total += s.events;
      failed += s.events == 0;
    }
  }
  state.counters["ttfe_p50_ms"] = percentile(first, 0.5);
  state.counters["ttfe_p99_ms"] = percentile(first, 0.99);
  state.counters["client_ev_s_p50"] = percentile(per_client_rate, 0.5);
  state.counters["client_ev_s_p1"] = percentile(per_client_rate, 0.01);  // slowest clients
  state.counters["total_ev_s"] = events_total / wall_total;
  state.counters["failed"] = failed;
}

BENCHMARK(BM_ChatStream)
    ->ArgNames({"clients", "pace_ms"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({1, 5})
    ->Args({10, 5})
    ->Args({100, 5})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The analyst's work for one answer, without HTTP or storage.
void BM_ComposeAnswer(benchmark::State &state) {
  veko::dev::MarketModel market(7);
  veko::dev::ChatRequest req;
  req.messages = {{"user", state.range(0) ? "Compare NVDA vs AMD and INTC" : "How is AAPL doing?"}};
  auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (auto _ : state) benchmark::DoNotOptimize(veko::dev::compose_answer(market, req, now));
}
BENCHMARK(BM_ComposeAnswer)->ArgName("compare")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
