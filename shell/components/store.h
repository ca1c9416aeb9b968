// "store" component: small JSON key-value files in a per-user folder of their own.
// Token values are encrypted at rest; the interface always sees plain values.
#pragma once

#include <atomic>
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

// Keys whose values are secrets (session tokens).
bool is_secret_store_key(std::string_view key);

// A plain file name: no separators, no "." / "..", no leading dot (reserved for the
// shell's own files), no control characters.
bool valid_store_file_name(std::string_view name);

// Replaces `file` so that readers see either the old or the new content, never a mix,
// even if the process dies mid-write. The new file is owner-only (0600).
bool write_file_atomically(const std::filesystem::path& file, std::string_view bytes, std::string* error);

struct StoreOptions {
  // The folder earlier builds kept the store in; its session.json and key file move over.
  std::filesystem::path legacy_dir;
  // Ask a slow or locked secret service again by itself; tests step it with retry_secret_service.
  bool background_retries = true;
};

// Secret values are protected by a key kept in the desktop secret service, or, on a session
// without one, in an owner-only key file in the store folder. A key made while the service
// could not take it is moved into the service once it answers. A slow or locked service never
// costs a value: what no known key opens stays in the file untouched until a key that opens it
// is available, and the interface sees it as missing meanwhile.
class StoreComponent : public Component {
 public:
  // `secrets` may be null: no secret service on this system.
  StoreComponent(ResourceTable& resources, std::filesystem::path dir, std::shared_ptr<platform::SecretService> secrets,
                 StoreOptions options = {});
  ~StoreComponent() override;

  std::string_view name() const override { return "store"; }
  void invoke(Invocation inv) override;

  // Waits until all queued work (including pending automatic saves) has run. For tests.
  void flush();
  // Runs the next background step with the secret service now (ask again, or move a key
  // file into it). For tests; flush() then waits for its result.
  void retry_secret_service();

  struct Store;

 private:
  CommandResult run(const Invocation& inv);
  CommandResult load(const json& args);
  CommandResult with_store(const Invocation& inv);
  bool read_file(Store& s, std::string* error);
  bool save(Store& s, std::string* error);
  void changed(const std::shared_ptr<Store>& s);
  void migrate_legacy_files();

  // Keys, on the worker thread.
  void ensure_keys();
  const platform::StoreKey* writing_key();
  std::optional<json> open_secret(const json& sealed, const std::string& name) const;
  void apply(const platform::SecretAnswer& answer, bool first);
  void schedule_background_step();
  void background_step();
  void reopen_sealed_values();

  ResourceTable& resources_;
  std::filesystem::path dir_;
  std::shared_ptr<platform::SecretService> secrets_;
  StoreOptions options_;
  bool asked_ = false;                             // the first lookup happened
  std::optional<platform::StoreKey> service_key_;  // held by the secret service
  std::optional<platform::StoreKey> file_key_;     // in the key file (or made for it)
  enum class Pending { nothing, lookup, move_key } pending_ = Pending::nothing;
  bool step_scheduled_ = false;
  int retries_ = 0;
  bool said_busy_ = false;
  std::atomic<bool> stopping_{false};
  std::map<std::string, std::weak_ptr<Store>> open_;  // worker thread only
  Worker worker_;                                     // joined before the members above go away
  Worker key_worker_;  // last: the secret service is asked here, off the store's own thread
};

}  // namespace veko::shell
