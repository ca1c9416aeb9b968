// "updater" component: asks the release endpoint for a newer build, downloads it into a private
// folder with progress on a channel, verifies its signature and version, and hands the exact
// file to the platform installer. Network work runs on the component's own worker thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel.h"
#include "bridge/command.h"
#include "bridge/resources.h"
#include "platform/installer.h"
#include "scope.h"
#include "worker.h"

namespace veko::shell {

struct UpdaterSettings {
  std::string endpoint;         // the release address; https, or a loopback development backend
  std::string public_key;       // Base64 of the minisign public-key file
  std::string current_version;  // the running build
  std::string platform = "linux-x86_64";
  HttpScope scope{{}};  // where the manifest and the download may come from
  std::filesystem::path temp_root = std::filesystem::temp_directory_path();
  std::uint64_t max_bytes = 1ull << 30;
};

struct UpdateSource {
  std::string endpoint;
  HttpScope scope;
};

// Where releases come from. A release build asks only `{api_origin}/updater/latest` over https
// and downloads only over https (that origin or the maker's subdomains): the manifest is not
// signed, and any local account could answer on a loopback port first. The loopback development
// backends (`{api_url}/updater/latest`) are for `--automation` runs and development builds.
UpdateSource update_source(std::string_view api_url, std::string_view api_origin, std::string_view maker_domain,
                           const std::vector<int>& dev_backend_ports, bool development);

class UpdateComponent final : public Component {
 public:
  UpdateComponent(ResourceTable& resources, UpdaterSettings settings, std::shared_ptr<platform::Installer> installer);
  ~UpdateComponent() override;  // stops a running download

  std::string_view name() const override { return "updater"; }
  void invoke(Invocation inv) override;

  // What a restart must start: the installed program once an update went in, else nothing.
  std::optional<std::filesystem::path> restart_target() const;
  // Waits until queued work has run. For tests.
  void drain() { worker_.drain(); }

  struct Update;

 private:
  void check(Responder respond);
  void download(std::shared_ptr<Update> u, std::shared_ptr<Channel> channel, bool then_install, Responder respond);
  void install(std::shared_ptr<Update> u, Responder respond);

  ResourceTable& resources_;
  const UpdaterSettings settings_;
  std::shared_ptr<platform::Installer> installer_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::optional<std::filesystem::path> installed_;
  Worker worker_;  // last: joined first
};

}  // namespace veko::shell
