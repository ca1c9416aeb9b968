// "Install this file" and "who am I" for the updater; a Windows installer runner is a sibling
// of platform/linux/installer.cpp.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace veko::shell::platform {

class Installer {
 public:
  virtual ~Installer() = default;
  // The package kind this installer takes ("deb").
  virtual std::string_view kind() const = 0;
  // Installs exactly this file and blocks until the system installer ends (it may ask for the
  // user's authorisation). Empty on success, else the reason.
  virtual std::string install(const std::filesystem::path& file) = 0;
  // The installed program: what a restart after an install must start, rather than the old image.
  virtual std::filesystem::path installed_program() const = 0;
};

// The system package installer behind the desktop's privilege prompt.
std::unique_ptr<Installer> make_system_installer();

// For tests: copies the file to `dir`/installed.<kind>, appends its path to `dir`/install.log,
// and names `dir`/veko-terminal as the installed program.
std::unique_ptr<Installer> make_recording_installer(std::filesystem::path dir);

}  // namespace veko::shell::platform
