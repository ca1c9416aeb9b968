// The contract between the command bridge and the components that serve commands.
// Components are platform-independent: they never touch GTK or WebKit directly, and they
// may answer from any thread (the bridge hands the answer back to the main loop).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace veko::shell {

using json = nlohmann::json;

struct CommandResult {
  bool ok = true;
  json value;         // the command's result when ok
  std::string error;  // the error text delivered to the interface otherwise

  static CommandResult success(json v = nullptr) { return {true, std::move(v), {}}; }
  static CommandResult failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

// Called exactly once per invocation; safe to call from any thread.
using Responder = std::function<void(CommandResult)>;

// Delivers one message to a channel or callback the interface registered (by its numeric id).
// Safe to call from any thread; deliveries keep their call order per id.
using CallbackSink = std::function<void(std::uint32_t callback_id, json payload)>;

struct Invocation {
  std::string window_label;  // label of the calling window ("main")
  std::string component;     // "store", "http", ...
  std::string command;       // "load", "fetch", ...
  json args;                 // one JSON object (may be empty)
  Responder respond;
  CallbackSink callback;  // for channels and event handlers passed as arguments
};

class Component {
 public:
  virtual ~Component() = default;
  virtual std::string_view name() const = 0;
  // Serves one already permission-checked command. Blocking work must move off the caller's
  // thread (the caller is the UI thread); answer through inv.respond.
  virtual void invoke(Invocation inv) = 0;
  // Called on the UI thread when a window's document is replaced or the window closes:
  // release what that page held, since nobody is left to close it.
  virtual void page_gone(std::string_view window_label) { (void)window_label; }
};

}  // namespace veko::shell
