/*
 * Turns the JSON answer of the release endpoint into a ReleaseInfo, or into the error text of the
 * first check that fails. The version and date are checked first, then one object is chosen to
 * supply the url and signature: the body itself, or the first entry under "platforms" that matches
 * a target. The signature is only required to be present; it is not verified here.
 */
#include "manifest.h"

#include <regex>

#include "minisign.h"

namespace veko::shell::updater {

std::vector<std::string> platform_targets(const std::string& platform, const std::string& installer_kind) {
  // The order matters, as parse_manifest takes the first key that fits: the installer-specific one
  // must come first.
  return {platform + "-" + installer_kind, platform};
}

bool valid_rfc3339(const std::string& text) {
  static const std::regex re(
      R"(^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(\.\d+)?([Zz]|[+-](\d{2}):(\d{2}))$)");
  std::smatch m;
  if (!std::regex_match(text, m, re)) return false;
  // The match above guarantees two digits in each of these groups, so stoi cannot throw.
  int mon = std::stoi(m[2]), day = std::stoi(m[3]), h = std::stoi(m[4]), mi = std::stoi(m[5]), s = std::stoi(m[6]);
  // Second 60 is allowed for leap seconds.
  if (mon < 1 || mon > 12 || day < 1 || day > 31 || h > 23 || mi > 59 || s > 60) return false;
  // With "Z" the offset groups are unmatched, and stoi on an empty group would throw.
  if (m[9].matched && (std::stoi(m[9]) > 23 || std::stoi(m[10]) > 59)) return false;
  return true;
}

std::variant<ReleaseInfo, std::string> parse_manifest(const nlohmann::json& body,
                                                      const std::vector<std::string>& targets) {
  if (!body.is_object()) return std::string("the updater response is not a JSON object");
  ReleaseInfo r;
  r.raw = body;
  auto version = body.find("version");
  if (version == body.end() || !version->is_string())
    return std::string("the `version` field was not set on the updater response");
  r.version = version->get<std::string>();
  if (!minisign::parse_version(r.version)) return "invalid value for `version`: " + r.version;
  // Notes of the wrong type are dropped, whereas a bad pub_date fails the whole manifest.
  if (auto n = body.find("notes"); n != body.end() && n->is_string()) r.notes = n->get<std::string>();
  if (auto d = body.find("pub_date"); d != body.end() && !d->is_null()) {
    std::string text = d->is_string() ? d->get<std::string>() : d->dump();
    if (!d->is_string() || !valid_rfc3339(text)) return "invalid value for `pub_date`: " + text;
    r.pub_date = text;
  }

  const nlohmann::json* entry = &body;
  if (auto p = body.find("platforms"); p != body.end() && !p->is_null()) {
    if (!p->is_object()) return std::string("the `platforms` field of the updater response is not an object");
    // Once "platforms" is present there is no falling back to a top-level url.
    entry = nullptr;
    for (const auto& t : targets)
      if (auto e = p->find(t); e != p->end() && e->is_object()) {
        entry = &*e;
        break;
      }
    if (!entry) {
      std::string names;
      // Two targets a and b are joined as a` or `b; the message adds the outer quotes.
      for (std::size_t i = 0; i < targets.size(); ++i)
        names += (i ? (i + 1 == targets.size() ? "` or `" : "`, `") : "") + targets[i];
      return "the platform `" + names + "` was not found on the response `platforms` object";
    }
  }
  auto url = entry->find("url");
  if (url == entry->end() || !url->is_string() || url->get<std::string>().empty())
    return std::string("the `url` field was not set on the updater response");
  auto sig = entry->find("signature");
  if (sig == entry->end() || !sig->is_string() || sig->get<std::string>().empty())
    return std::string("the `signature` field was not set on the updater response");
  r.url = url->get<std::string>();
  r.signature = sig->get<std::string>();
  return r;
}

}  // namespace veko::shell::updater
