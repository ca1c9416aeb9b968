// Serving the largest embedded file (lookup + Brotli decode) against a plain copy of its
// decoded bytes, the floor any serving path pays.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "assets/decode.h"
#include "assets/embedded.h"

using namespace veko::shell::assets;

namespace {

// The first of equally large files wins, because the comparison is strict. The table must hold at
// least one file for the final dereference.
const EmbeddedFile& largest() {
  const EmbeddedFile* best = nullptr;
  for (const auto& f : embedded_table().files)
    if (!best || f.decoded_size > best->decoded_size) best = &f;
  return *best;
}

void LookupAndDecode(benchmark::State& state) {
  const std::string path(largest().path);
  for (auto _ : state) {
    const EmbeddedFile* f = find(path);
    auto bytes = decode(*f);
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetLabel(path + " " + std::to_string(largest().size) + " -> " + std::to_string(largest().decoded_size) +
                 " bytes");
  // Counts decoded bytes, as CopyDecoded does, so the two throughput figures can be compared
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largest().decoded_size));
}

void CopyDecoded(benchmark::State& state) {
  // Decoded once ahead of the loop, so that only the copy is timed.
  const std::string source = *decode(largest());
  for (auto _ : state) {
    // Each round allocates and zero-fills a new string before copying over it; both costs are part
    // of the measured floor.
    std::string copy(source.size(), '\0');
    std::memcpy(copy.data(), source.data(), source.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void LookupOnly(benchmark::State& state) {
  const std::string path(largest().path);
  for (auto _ : state) benchmark::DoNotOptimize(find(path));
}

}  // namespace

BENCHMARK(LookupAndDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyDecoded)->Unit(benchmark::kMicrosecond);
BENCHMARK(LookupOnly);
BENCHMARK_MAIN();
