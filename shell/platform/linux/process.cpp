/*
 * Saves the command line at start-up so that the process can later replace itself with a program
 * given the same arguments; remember_command_line must run first.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace veko::shell::platform {

namespace {
std::vector<std::string> saved_args;
}

void remember_command_line(int argc, char** argv) { saved_args.assign(argv, argv + argc); }

std::string restart_process(const std::string& program) {
  std::vector<char*> argv;
  for (auto& a : saved_args) argv.push_back(a.data());
  if (argv.empty()) argv.push_back(const_cast<char*>("veko-terminal"));
  argv.push_back(nullptr);
  // A successful execv discards unflushed stdio buffers and never returns.
  std::fflush(nullptr);
  execv(program.c_str(), argv.data());
  return std::strerror(errno);
}

}  // namespace veko::shell::platform
