// Dashboard routes against an in-process devserver: the 15-second price refresh, the full overview, the
// exchange calendar and a regional snapshot list. `step_s` moves the model's clock between requests:
// 15 s is the polling case, 86400 s makes every request the first of a new trading day.
// Run: build-*/bench/devserver/veko_devserver_bench --benchmark_filter=Dashboard
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "market.hpp"
#include "server.hpp"

namespace {

const char *const kPaths[] = {
    "/dashboard/prices", "/dashboard/market-overview", "/market-calendar/regions",
    "/stocks/snapshots/alpaca?symbols=ITX.MC%2CSAN.MC%2CIBE.MC%2CTEF.MC%2CMC.PA%2CAIR.PA%2COR.PA%2CSAP.XETRA%2CSIE.XETRA"
    "%2CALV.XETRA%2CASML.AS%2CSHEL.LSE%2CAZN.LSE%2CNESN.SW%2CROG.SW"};

void BM_DashboardRoute(benchmark::State &state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "veko-dashboard-bench-XXXXXX").string();
  std::filesystem::path dir = mkdtemp(pattern.data());
  veko::dev::Options o;
  o.port = 0;
  o.data_dir = dir;
  o.quiet = true;
  auto server = std::make_unique<veko::dev::DevServer>(o);
  server->start();
  auto &market = *server->context().market;
  const char *path = kPaths[state.range(0)];
  int64_t step = state.range(1), t = 1797379200 + 16 * 3600;  // Wednesday 2026-12-16, 16:00 UTC
  httplib::Client cli("127.0.0.1", server->port());
  market.freeze(t);
  cli.Get(path);  // the first request builds the model's caches for the day
  size_t bytes = 0;
  for (auto _ : state) {
    t += step;
    market.freeze(t);
    auto r = cli.Get(path);
    if (!r || r->status != 200) state.SkipWithError("request failed");
    else bytes = r->body.size();
  }
  state.SetLabel(path);
  state.counters["bytes"] = static_cast<double>(bytes);
  server.reset();
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_DashboardRoute)
    ->ArgNames({"route", "step_s"})
    ->ArgsProduct({{0, 1, 2, 3}, {15, 86400}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
