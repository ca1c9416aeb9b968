// Process start-up helpers: the one-line fatal-error report and the large-stack thread.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

namespace veko::shell {

// An unrecoverable error with the place it was raised.
struct FatalError : std::runtime_error {
  FatalError(const char* f, int l, const std::string& m) : std::runtime_error(m), file(f), line(l) {}
  const char* file;
  int line;
};

// Installs the handler that writes "[veko-shell] at {file}:{line}: {message}" to stderr and
// then passes the error on to the handler installed before it.
void install_fatal_handler();

// Formats the report line for the exception currently being handled.
std::string describe_current_exception();

[[noreturn]] void fatal(const char* file, int line, const std::string& message);

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it. Returns false
// when the thread cannot be created; exceptions thrown by `work` are returned in *error.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work, std::string* error);

}  // namespace veko::shell

#define VEKO_FATAL(message) ::veko::shell::fatal(__FILE__, __LINE__, (message))
