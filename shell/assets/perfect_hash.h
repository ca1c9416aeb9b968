// Hash shared by the embedder (which searches the displacement seeds) and the shell (which
// looks paths up in the generated table). Changing it means regenerating the table.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veko::shell::assets {

// FNV-1a with the seed folded into the offset basis, then a final avalanche so that
// nearby seeds give unrelated slots.
constexpr std::uint64_t path_hash(std::string_view s, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ (seed * 0x9e3779b97f4a7c15ull);
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

struct PerfectHash {
  std::vector<std::uint32_t> seeds;  // one per bucket
  std::vector<std::int32_t> slots;   // key index or -1
};

// Hash-and-displace, run by the embedder: buckets are placed largest first, each with the
// first seed that sends all of its keys to free, distinct slots. Keys must be distinct.
inline PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  const std::size_t n = keys.size();
  PerfectHash t;
  if (n == 0) return t;
  const std::size_t buckets = std::max<std::size_t>(1, (n + 1) / 2);
  const std::size_t slots = n + n / 4 + 1;
  std::vector<std::vector<std::size_t>> members(buckets);
  for (std::size_t i = 0; i < n; ++i) members[path_hash(keys[i], 0) % buckets].push_back(i);
  std::vector<std::size_t> order(buckets);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return members[a].size() > members[b].size(); });
  t.seeds.assign(buckets, 1);
  t.slots.assign(slots, -1);
  std::vector<std::size_t> taken;
  for (std::size_t b : order) {
    if (members[b].empty()) continue;
    for (std::uint32_t seed = 1;; ++seed) {
      if (seed > 10'000'000) throw std::runtime_error("no perfect hash found (duplicate keys?)");
      taken.clear();
      bool ok = true;
      for (std::size_t k : members[b]) {
        std::size_t s = path_hash(keys[k], seed) % slots;
        if (t.slots[s] != -1 || std::find(taken.begin(), taken.end(), s) != taken.end()) {
          ok = false;
          break;
        }
        taken.push_back(s);
      }
      if (!ok) continue;
      for (std::size_t j = 0; j < taken.size(); ++j) t.slots[taken[j]] = static_cast<std::int32_t>(members[b][j]);
      t.seeds[b] = seed;
      break;
    }
  }
  return t;
}

}  // namespace veko::shell::assets
