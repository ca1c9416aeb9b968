// Components that need no platform code: application information, events, resource handles,
// process restart, and the place of updates in the registration order.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/command.h"
#include "bridge/resources.h"

namespace veko::shell {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string description;
  std::string shell_version;
};

class AppComponent final : public Component {
 public:
  explicit AppComponent(Identity id) : id_(std::move(id)) {}
  std::string_view name() const override { return "app"; }
  void invoke(Invocation inv) override;

 private:
  Identity id_;
  std::mutex mu_;
  std::map<std::string, std::vector<std::uint32_t>> listeners_;
};

// Subscriptions by event name; deliveries go to the subscribing window's callback.
class EventComponent final : public Component {
 public:
  std::string_view name() const override { return "event"; }
  void invoke(Invocation inv) override;

  // Emits from native code (deep links, menus); any thread. `target_label` empty = every window.
  void emit(const std::string& event, const json& payload, const std::string& target_label = {});
  // Drops the subscriptions of a window that went away.
  void forget_window(const std::string& label);
  // Whether any window listens for `event`.
  bool has_listener(const std::string& event);
  // Called (on the listening call's thread) after a page subscribed to `event` and was answered.
  using ListenObserver = std::function<void(const std::string& event)>;
  void set_listen_observer(ListenObserver observer) { observer_ = std::move(observer); }

  static bool valid_event_name(const std::string& name);

 private:
  struct Listener {
    std::uint32_t id;
    std::string event;
    std::string window_label;
    std::uint32_t handler;
    CallbackSink sink;
  };
  std::mutex mu_;
  std::uint32_t next_id_ = 1;
  std::vector<Listener> listeners_;
  ListenObserver observer_;
};

class ResourcesComponent final : public Component {
 public:
  explicit ResourcesComponent(ResourceTable& table) : table_(table) {}
  std::string_view name() const override { return "resources"; }
  void invoke(Invocation inv) override;

 private:
  ResourceTable& table_;
};

class ProcessComponent final : public Component {
 public:
  // `restart` replaces the process image and does not return when it works.
  explicit ProcessComponent(std::function<std::string()> restart) : restart_(std::move(restart)) {}
  std::string_view name() const override { return "process"; }
  void invoke(Invocation inv) override;

 private:
  std::function<std::string()> restart_;
};

// Update checks are not built yet: every command answers "not supported on this platform".
class UpdaterComponent final : public Component {
 public:
  std::string_view name() const override { return "updater"; }
  void invoke(Invocation inv) override;
};

// Reads an unsigned 32-bit member; nullopt when absent or of another type.
std::optional<std::uint32_t> u32_arg(const json& args, const char* key);

}  // namespace veko::shell
