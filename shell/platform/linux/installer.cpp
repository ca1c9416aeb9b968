/*
 * Installs a downloaded Debian package and names the program to start afterwards. One
 * implementation runs apt-get through pkexec and blocks the calling thread until it ends,
 * including the time the user spends at the password prompt. The other only copies the package
 * into a directory and logs its path, so the install path can be exercised without changing the
 * system. Both report success as an empty string and failure as a message.
 */
#include "platform/installer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

extern char** environ;

namespace veko::shell::platform {

namespace {

// Absolute, because posix_spawn does not search PATH.
constexpr const char* kPkexec = "/usr/bin/pkexec";
constexpr const char* kAptGet = "/usr/bin/apt-get";
constexpr const char* kInstalledProgram = "/usr/bin/veko-terminal";

class DebInstaller final : public Installer {
 public:
  std::string_view kind() const override { return "deb"; }

  std::string install(const std::filesystem::path& file) override {
    // An argument vector, never a shell line: the path reaches apt-get as one word. apt-get
    // (rather than dpkg -i) also brings in new dependencies of the release.
    std::string path = file.string();
    std::vector<char*> argv = {const_cast<char*>(kPkexec),
                               const_cast<char*>(kAptGet),
                               const_cast<char*>("install"),
                               const_cast<char*>("-y"),
                               path.data(),
                               nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so the message is built from rc and not from
    // errno.
    if (int rc = posix_spawn(&pid, kPkexec, nullptr, nullptr, argv.data(), environ); rc != 0)
      return std::string("cannot start the package installer: ") + std::strerror(rc);
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR waits again. Any other
    // error means that the exit status cannot be learned.
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return std::string("lost the package installer: ") + std::strerror(errno);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // pkexec: 126 when the user dismissed the prompt, 127 when not authorised.
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
      return "the installation was not authorised";
    // An exit code of 100, for example, is reported as a number; a child killed by a signal has no
    // exit code and falls through to the last message.
    if (WIFEXITED(status)) return "the package installer failed with exit code " + std::to_string(WEXITSTATUS(status));
    return "the package installer was stopped";
  }

  std::filesystem::path installed_program() const override { return kInstalledProgram; }
};

class RecordingInstaller final : public Installer {
 public:
  explicit RecordingInstaller(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::string_view kind() const override { return "deb"; }

  // The directory must already exist, as neither the copy nor the log creates it. The copy is
  // overwritten each time, while the log gains a line per install.
  std::string install(const std::filesystem::path& file) override {
    std::error_code ec;
    std::filesystem::copy_file(file, dir_ / "installed.deb", std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy the package: " + ec.message();
    std::ofstream log(dir_ / "install.log", std::ios::app);
    log << file.string() << '\n';
    return log ? std::string{} : "cannot write the install log";
  }

  std::filesystem::path installed_program() const override { return dir_ / "veko-terminal"; }

 private:
  std::filesystem::path dir_;
};

}  // namespace

std::unique_ptr<Installer> make_system_installer() { return std::make_unique<DebInstaller>(); }

std::unique_ptr<Installer> make_recording_installer(std::filesystem::path dir) {
  return std::make_unique<RecordingInstaller>(std::move(dir));
}

}  // namespace veko::shell::platform
