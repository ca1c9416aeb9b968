/*
 * Checks what happens before the shell has a window: fatal error reports, the thread with a large
 * stack, language tags, test switches and a failed configuration. Most cases call the functions
 * directly. The two that end a process use a child, one through a GoogleTest death test and the
 * other by starting the real program and reading its standard error.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/config.h"
#include "app/startup.h"
#include "build_info.h"

using namespace veko::shell;

extern char** environ;

namespace {

// Runs thrower and describes what it threw. The description is made inside the catch block because
// the current exception exists just there.
std::string describe(const std::function<void()>& thrower) {
  try {
    thrower();
  } catch (...) {
    return describe_current_exception();
  }
  return "nothing thrown";
}

TEST(FatalReport, OneLineWithPlaceAndMessage) {
  EXPECT_EQ(describe([] { throw FatalError("shell/app/main.cpp", 42, "unable to create a thread"); }),
            "[veko-shell] at shell/app/main.cpp:42: unable to create a thread");
  EXPECT_EQ(describe([] { throw std::runtime_error("boom"); }), "[veko-shell] at <unknown>:0: boom");
  EXPECT_EQ(describe([] { throw std::string("text"); }), "[veko-shell] at <unknown>:0: text");
  // A payload that is neither an exception nor a string still gives a full line, with a fixed text
  // in place of the message.
  EXPECT_EQ(describe([] { throw 42; }), "[veko-shell] at <unknown>:0: <error payload is not a string>");
}

TEST(FatalReport, ChainsToThePreviousHandler) {
  // In a child: the previous handler writes a marker, so both lines must appear.
  EXPECT_EXIT(
      {
        std::set_terminate([] {
          // Written to stderr because the death test matches its pattern against that stream.
          std::fputs("previous handler ran\n", stderr);
          // A terminate handler must not return. Leaving with 3 also shows that this handler ended
          // the process, where abort would have raised a signal.
          std::_Exit(3);
        });
        install_fatal_handler();
        VEKO_FATAL("it broke");
      },
      ::testing::ExitedWithCode(3),
      "\\[veko-shell\\] at .*startup_test.cpp:[0-9]+: it broke\n(.|\n)*previous handler ran");
}

// Returning true means the thread ran, even when its body threw; the exception's text then arrives
// in error. False means that no thread could be created.
TEST(LargeStackThread, RunsWithTheRequestedStackAndReportsErrors) {
  std::size_t stack = 0;
  std::string error;
  ASSERT_TRUE(run_on_thread_with_stack(
      8u << 20,
      [&] {
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
      },
      &error));
  // 8u << 20 is 8388608 bytes, or 8 MiB. The system may round a stack size up, so a larger value
  // passes.
  EXPECT_GE(stack, 8u << 20);
  EXPECT_TRUE(error.empty());

  ASSERT_TRUE(run_on_thread_with_stack(
      8u << 20, [] { throw std::runtime_error("no HOME"); }, &error));
  EXPECT_EQ(error, "no HOME");
  // A stack the system cannot give: the thread is not created.
  EXPECT_FALSE(run_on_thread_with_stack(
      ~std::size_t{0} >> 1, [] {}, &error));
}

// The encoding after the dot and the modifier after @ are dropped, and the underscore becomes a
// hyphen. A region that is not a two-letter code is left out, so pt_BRAZIL gives pt. C, POSIX, an
// empty value and language parts such as x or 12 fall back to en-US.
TEST(Languages, FromLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"es_ES.UTF-8", "es-ES"}, {"en_GB.utf8", "en-GB"}, {"de_DE@euro", "de-DE"}, {"es", "es"},
      {"C", "en-US"},           {"C.UTF-8", "en-US"},    {"POSIX", "en-US"},      {"", "en-US"},
      {"x", "en-US"},           {"12_34", "en-US"},      {"pt_BRAZIL", "pt"},
  };
  for (const auto& [locale, tag] : cases) EXPECT_EQ(language_tag_from_locale(locale), tag) << locale;
}

// The switches that redirect links or change what the window loads are for tests and benchmarks:
// a user's run (no --automation) ignores them even when they are set.
TEST(TestHooks, TakeEffectOnlyUnderAutomation) {
  const std::pair<const char*, const char*> vars[] = {{"VEKO_OPENER_LOG", "/tmp/opened.log"},
                                                      {"VEKO_EXIT_AFTER_LOAD", "1"},
                                                      {"VEKO_BLANK_PAGE", "1"},
                                                      {"VEKO_EXIT_WHEN_SHOWN", "button"}};
  for (const auto& [name, value] : vars) setenv(name, value, 1);

  // Both configurations are built with the same variables set, so the flag is the sole difference
  // between them. The variables are removed before any check, so that later tests in this process
  // don't see them.
  const AppConfig user = build_config(false);
  const AppConfig automated = build_config(true);
  for (const auto& [name, value] : vars) unsetenv(name);

  // The checks on a user's run apply when VEKO_TEST_HOOKS is zero; a build with it set skips them.
  if (!VEKO_TEST_HOOKS) {
    EXPECT_EQ(user.hooks.opener_log, "");
    EXPECT_FALSE(user.hooks.exit_after_load);
    EXPECT_FALSE(user.hooks.blank_page);
    EXPECT_EQ(user.hooks.exit_when_shown, "");
    EXPECT_EQ(user.main_window.url, "veko-app://localhost/index.html");
  }
  EXPECT_EQ(automated.hooks.opener_log, "/tmp/opened.log");
  EXPECT_TRUE(automated.hooks.exit_after_load);
  EXPECT_TRUE(automated.hooks.blank_page);
  EXPECT_EQ(automated.hooks.exit_when_shown, "button");
  // The blank page switch changes the address the main window loads, not just the flag.
  EXPECT_EQ(automated.main_window.url, "about:blank");
}

// Without HOME or XDG_DATA_HOME the per-user folder cannot be named: configuration fails and
// the process exits 101 with its one-line message, before any window exists.
TEST(Startup, ConfigurationFailureExits101) {
  int pipe_fd[2];
  ASSERT_EQ(pipe(pipe_fd), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the child's standard error into the pipe, where the parent reads it.
  posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
  char* argv[] = {const_cast<char*>(VEKO_SHELL_BIN), nullptr};
  // This is the child's whole environment: HOME and XDG_DATA_HOME are absent even if the test run
  // has them.
  char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, VEKO_SHELL_BIN, &actions, nullptr, argv, envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to be closed before reading, or read would not see the
  // end of the stream and the loop would hang.
  close(pipe_fd[1]);
  std::string err;
  char buf[512];
  // Reads to the end before waitpid, so a child with much to say cannot block on a full pipe while
  // the parent waits for it to exit.
  for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(n));
  close(pipe_fd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The exit status has a meaning only after a normal exit, so a child killed by a signal stops
  // the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  // rfind with position 0 tests for a prefix; the reason after the colon is left open.
  EXPECT_EQ(err.rfind("[veko-shell] application configuration failed during creation: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
