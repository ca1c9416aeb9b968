/*
 * Gathers the shell's settings into one AppConfig from build-time macros, the embedded interface
 * files and the process environment. build_config() fills it from top to bottom and throws if the
 * index page or a usable home folder is missing. The small helpers read the environment and turn
 * the system locale into a language tag.
 */
#include "app/config.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <stdexcept>

#include "build_info.h"

namespace veko::shell {

namespace {
// A relative or empty value counts as unset. With XDG_DATA_HOME unset and HOME=/home/a, the data
// folder starts at /home/a/.local/share.
std::filesystem::path xdg_dir(const char* var, const char* fallback_below_home) {
  if (const char* v = std::getenv(var); v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  if (!home || *home != '/') throw std::runtime_error(std::string("neither ") + var + " nor HOME is set");
  return std::filesystem::path(home) / fallback_below_home;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The cast matters because isalpha is undefined for negative char values. An empty string passes,
// so callers check the length too.
bool alpha(const std::string& s) {
  for (char c : s)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}
}  // namespace

std::string language_tag_from_locale(const std::string& locale) {
  std::string s = locale.substr(0, locale.find_first_of(".@"));
  if (s.empty() || s == "C" || s == "POSIX") return "en-US";
  auto sep = s.find('_');
  std::string lang = s.substr(0, sep);
  if (lang.size() < 2 || lang.size() > 3 || !alpha(lang)) return "en-US";
  for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (sep == std::string::npos) return lang;
  std::string region = s.substr(sep + 1);
  // Only two-letter regions are kept: "pt_br.UTF-8" gives "pt-BR", but "es_419" gives just "es".
  if (region.size() != 2 || !alpha(region)) return lang;
  for (auto& c : region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return lang + "-" + region;
}

AppConfig build_config(bool automation) {
  AppConfig c;
  c.identity = {VEKO_PRODUCT_NAME, VEKO_VERSION, VEKO_IDENTIFIER, VEKO_DESCRIPTION, VEKO_SHELL_VERSION};
  c.scheme = "veko-app";
  c.app_origin = "veko-app://localhost";

  auto& w = c.main_window;
  w.label = "main";
  w.title = VEKO_PRODUCT_NAME;
  w.width = 1440;
  w.height = 900;
  w.min_width = 1024;
  w.min_height = 600;
  w.url = c.app_origin + "/index.html";

  c.files = &assets::embedded_table();
  if (!assets::find("/index.html")) throw std::runtime_error("the interface files hold no /index.html");
  c.policy = assets::configured_policy();
  for (auto h : assets::injected_script_hashes()) c.script_hashes.emplace_back(h);
  for (auto s : assets::injected_scripts()) c.injected_scripts.emplace_back(s);

  c.api_origin = VEKO_API_ORIGIN;
  c.maker_domain = VEKO_MAKER_DOMAIN;
  c.dev_backend_ports = VEKO_DEV_BACKEND_PORTS;
  c.frame_domains = VEKO_FRAME_DOMAINS;

  c.data_dir = xdg_dir("XDG_DATA_HOME", ".local/share") / c.identity.identifier;
  c.cache_dir = xdg_dir("XDG_CACHE_HOME", ".cache") / c.identity.identifier;

  // A null locale only queries the current setting, which is "C" unless the program has already
  // called setlocale to adopt the user's.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  c.languages = {language_tag_from_locale(messages ? messages : "")};
  // English is the fallback and is not listed twice.
  if (c.languages[0] != "en-US") c.languages.push_back("en-US");

  c.devtools = VEKO_DEVTOOLS;
  c.automation = automation;
  if (automation || VEKO_TEST_HOOKS) {
    c.hooks.opener_log = env("VEKO_OPENER_LOG");
    c.hooks.exit_after_load = !env("VEKO_EXIT_AFTER_LOAD").empty();
    c.hooks.blank_page = !env("VEKO_BLANK_PAGE").empty();
    c.hooks.exit_when_shown = env("VEKO_EXIT_WHEN_SHOWN");
    c.hooks.test_installer = env("VEKO_TEST_INSTALLER");
    c.hooks.updater_key = env("VEKO_UPDATER_KEY");
    // This replaces the address set earlier, so it has to come after it.
    if (c.hooks.blank_page) w.url = "about:blank";
  }
  return c;
}

}  // namespace veko::shell
