// Everything the application is built from, assembled once before any window exists.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "assets/embedded.h"
#include "builtin/builtin.h"

namespace veko::shell {

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, always_on_top = false, center = false, visible = true, focused = true;
  std::string url;
};

// Environment switches for tests and benchmarks. Read only when the shell runs with
// --automation or was built with VEKO_TEST_HOOKS; a user's run ignores them.
struct TestHooks {
  std::string opener_log;        // VEKO_OPENER_LOG: record addresses here instead of opening them
  bool exit_after_load = false;  // VEKO_EXIT_AFTER_LOAD: exit once the page has loaded
  bool blank_page = false;       // VEKO_BLANK_PAGE: load an empty page instead of the interface
  std::string exit_when_shown;   // VEKO_EXIT_WHEN_SHOWN: CSS selector; exit once it is visible and enabled
  std::string test_installer;    // VEKO_TEST_INSTALLER: folder; updates are recorded there, never installed
  std::string updater_key;       // VEKO_UPDATER_KEY: release key, honoured only with the test installer
};

struct AppConfig {
  Identity identity;
  WindowConfig main_window;
  std::string scheme;      // "veko-app"
  std::string app_origin;  // "veko-app://localhost", fixed: local storage belongs to it
  const assets::PerfectTable* files = nullptr;
  std::string policy;
  std::vector<std::string> script_hashes;
  std::vector<std::string> injected_scripts;
  std::string api_origin;
  std::string maker_domain;
  std::vector<int> dev_backend_ports;
  std::vector<std::string> frame_domains;  // https subdomains of these may fill sub-frames
  std::filesystem::path data_dir;          // per-user data folder named by the identifier
  std::filesystem::path cache_dir;
  std::vector<std::string> languages;
  bool devtools = false;
  bool automation = false;
  TestHooks hooks;
};

// Throws when the configuration cannot be assembled.
AppConfig build_config(bool automation);

// "es_ES.UTF-8" -> "es-ES"; "C", "POSIX" and unusable values -> "en-US".
std::string language_tag_from_locale(const std::string& locale);

}  // namespace veko::shell
