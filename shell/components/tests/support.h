// Helpers shared by the component tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "../../bridge/command.h"

namespace veko::shell::test_support {

// Invokes a command and waits for its answer (components answer from their own threads).
inline CommandResult call(Component& c, const std::string& command, json args = json::object()) {
  std::promise<CommandResult> p;
  // Taken before the promise is moved; the future stays tied to the same result. The shared_ptr
  // below keeps the callback copyable, which a bare promise would prevent.
  auto f = p.get_future();
  c.invoke(Invocation{"main",
                      std::string(c.name()),
                      command,
                      std::move(args),
                      [p = std::make_shared<std::promise<CommandResult>>(std::move(p))](CommandResult r) {
                        p->set_value(std::move(r));
                      },
                      {}});
  // Blocks without a time limit, so a command that never answers hangs the test.
  return f.get();
}

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X's in place, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "veko-components-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the whole content; the parent folder must already exist.
inline void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace veko::shell::test_support
