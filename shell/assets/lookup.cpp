/*
 * Finds an embedded file with two hashes: the first picks a bucket's seed, the second uses that
 * seed to pick the slot.
 */
#include "assets/embedded.h"
#include "assets/perfect_hash.h"

namespace veko::shell::assets {

const EmbeddedFile* lookup(const PerfectTable& t, std::string_view path) {
  if (t.slots.empty() || t.seeds.empty()) return nullptr;
  const std::uint32_t seed = t.seeds[path_hash(path, 0) % t.seeds.size()];
  const std::int32_t i = t.slots[path_hash(path, seed) % t.slots.size()];
  // A path outside the table can also land on a used slot, so the stored path must match.
  if (i < 0 || t.files[static_cast<std::size_t>(i)].path != path) return nullptr;
  return &t.files[static_cast<std::size_t>(i)];
}

}  // namespace veko::shell::assets
