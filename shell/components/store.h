// "store" component: small JSON key-value files in the per-user data folder.
// Token values are encrypted at rest; the interface always sees plain values.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "../bridge/command.h"
#include "../bridge/resources.h"
#include "../platform/secret_key.h"
#include "worker.h"

namespace veko::shell {

// Supplies the key for secret values; called lazily on the store's worker thread.
using StoreKeyProvider = std::function<std::optional<platform::StoreKey>(std::string* error)>;

// Keys whose values are secrets (session tokens).
bool is_secret_store_key(std::string_view key);

// A plain file name: no separators, no "." / "..", no leading dot (reserved for the
// shell's own files), no control characters.
bool valid_store_file_name(std::string_view name);

// Replaces `file` so that readers see either the old or the new content, never a mix,
// even if the process dies mid-write. The new file is owner-only (0600).
bool write_file_atomically(const std::filesystem::path& file, std::string_view bytes, std::string* error);

class StoreComponent : public Component {
 public:
  StoreComponent(ResourceTable& resources, std::filesystem::path data_dir, StoreKeyProvider key_provider);
  ~StoreComponent() override;

  std::string_view name() const override { return "store"; }
  void invoke(Invocation inv) override;

  // Waits until all queued work (including pending automatic saves) has run. For tests.
  void flush();

  struct Store;

 private:
  CommandResult run(const Invocation& inv);
  CommandResult load(const json& args);
  CommandResult with_store(const Invocation& inv);
  bool read_file(Store& s, std::string* error);
  bool save(Store& s, std::string* error);
  void changed(const std::shared_ptr<Store>& s);
  const platform::StoreKey* key();

  ResourceTable& resources_;
  std::filesystem::path dir_;
  StoreKeyProvider key_provider_;
  std::optional<platform::StoreKey> key_;
  bool key_failed_ = false;
  std::map<std::string, std::weak_ptr<Store>> open_;  // worker thread only
  Worker worker_;  // last: joined before the members above go away
};

}  // namespace veko::shell
