// The platform's window, web view and event loop behind one small interface; a Windows
// backend is a sibling of platform/linux/.
#pragma once

#include <memory>
#include <string>

#include "app/config.h"
#include "bridge/router.h"
#include "builtin/builtin.h"

namespace veko::shell::platform {

class Shell {
 public:
  virtual ~Shell() = default;
  // The window and webview components act on this shell's windows.
  virtual std::unique_ptr<Component> window_component() = 0;
  virtual std::unique_ptr<Component> webview_component() = 0;
  // Creates the main window and runs the event loop until the last window closes.
  // Returns false when the application could not start.
  virtual bool run(std::string* error) = 0;
};

// `router` and `events` must outlive the shell; the router may be filled after this call.
std::unique_ptr<Shell> create_shell(const AppConfig& config, const Router& router, EventComponent& events);

// Starts the program again in place of this process, by default this same image, after an
// update the installed program; returns only on failure (the reason).
std::string restart_process(const std::string& program = "/proc/self/exe");
void remember_command_line(int argc, char** argv);

}  // namespace veko::shell::platform
