// Process start-up: fatal-error handler, component registration, configuration on its own
// large-stack thread, the application, then the event loop on this thread.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/config.h"
#include "app/startup.h"
#include "bridge/router.h"
#include "builtin/builtin.h"
#include "deeplink.h"
#include "http.h"
#include "opener.h"
#include "platform/installer.h"
#include "platform/main_loop.h"
#include "platform/open_uri.h"
#include "platform/secret_key.h"
#include "platform/shell.h"
#include "platform/single_instance.h"
#include "store.h"
#include "updater.h"

using namespace veko::shell;

namespace {

struct Services {
  ResourceTable& resources;
  EventComponent* events = nullptr;
};

using Factory = std::function<std::unique_ptr<Component>(const AppConfig&, Services&)>;

constexpr std::size_t kConfigStack = 8u << 20;
// Long enough to gather launches started together, too short to notice.
constexpr std::chrono::milliseconds kHandOverGathering{100};

}  // namespace

int main(int argc, char** argv) {
  install_fatal_handler();
  std::setlocale(LC_ALL, "");
  platform::remember_command_line(argc, argv);
  // Passed by the WebDriver server only; the program has no options of its own.
  bool automation = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  // The `veko:` link the desktop opened the program with (`Exec=veko-terminal %u`).
  const auto launch_links = links_from_arguments(std::vector<std::string>(argv + 1, argv + argc));
  DeepLinkComponent* deep_link = nullptr;

  UpdateComponent* update_component = nullptr;
  StoreComponent* store_component = nullptr;
  // Registration order is fixed; each component takes its settings from the configuration.
  std::vector<Factory> plugins = {
      [&](const AppConfig& c, Services& s) {
        UpdaterSettings settings;
        auto source = update_source(VEKO_UPDATER_API_URL, c.api_origin, c.maker_domain, c.dev_backend_ports,
                                    c.automation || VEKO_DEV_UPDATES);
        settings.endpoint = std::move(source.endpoint);
        settings.scope = std::move(source.scope);
        settings.public_key = VEKO_UPDATER_PUBKEY;
        settings.current_version = c.identity.version;
        std::shared_ptr<platform::Installer> installer = platform::make_system_installer();
        if (!c.hooks.test_installer.empty()) {
          // Tests: nothing reaches the system installer, so a test key may stand in for the built-in one.
          installer = platform::make_recording_installer(c.hooks.test_installer);
          if (!c.hooks.updater_key.empty()) settings.public_key = c.hooks.updater_key;
        }
        auto updater = std::make_unique<UpdateComponent>(s.resources, std::move(settings), std::move(installer));
        update_component = updater.get();
        return updater;
      },
      [&](const AppConfig&, Services& s) {
        EventComponent& events = *s.events;
        auto c = std::make_unique<DeepLinkComponent>(
            launch_links, [&events](const json& links) { events.emit(std::string(kNewLinkEvent), links); },
            [&events] { return events.has_listener(std::string(kNewLinkEvent)); });
        deep_link = c.get();
        return c;
      },
      [&](const AppConfig&, Services&) {
        return std::make_unique<ProcessComponent>([&] {
          // Pending store saves reach the disk before this image is replaced; after an update the
          // installed program starts, not the old image.
          if (store_component) store_component->flush();
          auto target = update_component ? update_component->restart_target() : std::nullopt;
          return target ? platform::restart_process(target->string()) : platform::restart_process();
        });
      },
      [&](const AppConfig& c, Services& s) {
        // A folder of its own: no store name can reach the web engine's files in data_dir.
        auto store = std::make_unique<StoreComponent>(s.resources, c.data_dir / "store",
                                                      platform::make_secret_service(c.identity.identifier),
                                                      StoreOptions{.legacy_dir = c.data_dir});
        store_component = store.get();
        return store;
      },
      [](const AppConfig& c, Services&) {
        if (c.hooks.opener_log.empty()) return std::make_unique<OpenerComponent>(platform::open_uri);
        // Tests record the address instead of starting a real browser or mail client.
        return std::make_unique<OpenerComponent>(
            [log = c.hooks.opener_log](const std::string& uri, std::string* error) {
              std::ofstream out(log, std::ios::app);
              out << uri << '\n';
              if (!out && error) *error = "cannot write the opener log";
              return static_cast<bool>(out);
            });
      },
      [](const AppConfig& c, Services& s) {
        return std::make_unique<HttpComponent>(
            s.resources, HttpScope::from_config(c.api_origin, c.maker_domain, c.dev_backend_ports));
      },
  };

  std::optional<AppConfig> config;
  std::string config_error;
  if (!run_on_thread_with_stack(
          kConfigStack, [&] { config = build_config(automation); }, &config_error))
    VEKO_FATAL("unable to create a thread with an 8 MiB stack");
  if (!config) {
    std::fprintf(stderr, "[veko-shell] application configuration failed during creation: %s\n", config_error.c_str());
    return 101;
  }

  ResourceTable resources;
  Router router;
  auto events_owned = std::make_unique<EventComponent>();
  EventComponent& events = *events_owned;
  Services services{resources, &events};

  // One program per profile: a later launch hands its link to the running one (which comes
  // forward) and ends here, before it creates anything. Calls arrive once the loop runs, when
  // the hand-overs below exist.
  std::unique_ptr<HandOverBurst> hand_overs;
  const auto role =
      platform::claim_single_instance(platform::instance_name(config->identity.identifier, config->data_dir.string()),
                                      launch_links, [&](std::vector<std::string> links) {
                                        if (hand_overs) hand_overs->receive(links);
                                      });
  if (role == platform::InstanceRole::handed_over) return 0;

  auto shell = platform::create_shell(*config, router, events);
  router.add(std::make_unique<AppComponent>(config->identity));
  router.add(std::move(events_owned));
  router.add(std::make_unique<ResourcesComponent>(resources));
  router.add(shell->window_component());
  router.add(shell->webview_component());
  for (const char* name : {"image", "menu", "path", "tray"}) router.add(std::make_unique<UnsupportedComponent>(name));
  for (auto& make : plugins) router.add(make(*config, services));
  events.set_listen_observer([&](const std::string& event) {
    if (event == kNewLinkEvent) deep_link->listener_added();
  });
  // Launches started together (a flood of them, too) make one burst: one delivery, one raise.
  hand_overs = std::make_unique<HandOverBurst>(
      *deep_link,
      [&] {
        router.dispatch(
            "main", "plugin:window|set_focus", json{{"label", "main"}}, [](CommandResult) {},
            [](std::uint32_t, json) {});
      },
      [](std::function<void()> turn) { platform::post_to_main_after(kHandOverGathering, std::move(turn)); });

  std::string run_error;
  if (!shell->run(&run_error)) VEKO_FATAL("an error occurred while running the application: " + run_error);
  return 0;
}
