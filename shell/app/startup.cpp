/*
 * Prints one line on stderr for an uncaught error, and runs work on a thread with a chosen stack
 * size. Fatal errors are thrown and caught on the spot, so the terminate handler finds them as the
 * current exception. The thread reports failure through a job record that its creator reads after
 * the join.
 */
#include "app/startup.h"

#include <pthread.h>

#include <cstdio>
#include <exception>

namespace veko::shell {

namespace {
std::terminate_handler previous_handler = nullptr;

void on_terminate() {
  const std::string line = describe_current_exception();
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  if (previous_handler) previous_handler();
  std::abort();
}

struct ThreadJob {
  const std::function<void()>* work;
  std::string error;
  bool failed = false;
};

void* thread_main(void* p) {
  auto* job = static_cast<ThreadJob*>(p);
  // An exception leaving a thread's start function would end the process, so both handlers turn it
  // into text.
  try {
    (*job->work)();
  } catch (const std::exception& e) {
    job->failed = true;
    job->error = e.what();
  } catch (...) {
    job->failed = true;
    job->error = "unknown error";
  }
  return nullptr;
}
}  // namespace

std::string describe_current_exception() {
  const std::string tag = "[veko-shell] at ";
  auto ex = std::current_exception();
  if (!ex) return tag + "<unknown>:0: terminate called without an active error";
  try {
    // FatalError is tested first because it is also a std::exception, whose handler would lose the
    // file and line.
    std::rethrow_exception(ex);
  } catch (const FatalError& e) {
    return tag + e.file + ":" + std::to_string(e.line) + ": " + e.what();
  } catch (const std::exception& e) {
    return tag + "<unknown>:0: " + e.what();
  } catch (const std::string& s) {
    return tag + "<unknown>:0: " + s;
  } catch (const char* s) {
    return tag + "<unknown>:0: " + (s ? s : "");
  } catch (...) {
    return tag + "<unknown>:0: <error payload is not a string>";
  }
}

// Call once: a second call would save on_terminate as its own previous handler, and it would call
// itself without end.
void install_fatal_handler() { previous_handler = std::set_terminate(on_terminate); }

void fatal(const char* file, int line, const std::string& message) {
  try {
    throw FatalError(file, line, message);
  } catch (...) {
    std::terminate();
  }
}

bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work, std::string* error) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  ThreadJob job{&work, {}, false};
  const bool started =
      pthread_attr_setstacksize(&attr, stack_bytes) == 0 && pthread_create(&thread, &attr, thread_main, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  // The new thread uses job, which lives in this stack frame, so the join must come before the
  // return.
  pthread_join(thread, nullptr);
  if (job.failed && error) *error = job.error;
  if (job.failed && error && error->empty()) *error = "unknown error";
  return true;
}

}  // namespace veko::shell
