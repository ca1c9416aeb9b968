/*
 * Rewrites a document and its content-security policy together, so that the nonces in the markup
 * are the ones the policy allows. The policy is split into directives, the document's placeholders
 * are swapped for nonces, and these are added with the script hashes before the directives are
 * joined again. The caller passes in the nonce source.
 */
#include "assets/policy.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <sodium.h>

namespace veko::shell::assets {

namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Splits on semicolons, then on whitespace: "default-src 'self';; img-src data:" gives two
// directives, the blank part being skipped.
std::vector<Directive> parse(std::string_view policy) {
  std::vector<Directive> out;
  std::stringstream all{std::string(policy)};
  std::string part;
  while (std::getline(all, part, ';')) {
    std::stringstream words(part);
    Directive d;
    if (!(words >> d.name)) continue;
    for (std::string w; words >> w;) d.sources.push_back(w);
    out.push_back(std::move(d));
  }
  return out;
}

std::string serialise(const std::vector<Directive>& ds) {
  std::string out;
  for (const auto& d : ds) {
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) out += " " + s;
  }
  return out;
}

std::vector<std::string> replace_placeholders(std::string& doc, std::string_view token,
                                              const std::function<std::string()>& nonce) {
  std::vector<std::string> used;
  for (auto at = doc.find(token); at != std::string::npos; at = doc.find(token, at)) {
    std::string n = nonce();
    doc.replace(at, token.size(), n);
    // Continue after the inserted nonce, so that its text is not searched again.
    at += n.size();
    used.push_back("'nonce-" + n + "'");
  }
  return used;
}

// With nothing to add, a missing directive is not created, because a new script-src would take
// over from default-src for scripts. When one is created, 'self' keeps same-origin files allowed
// beside the nonces.
void extend(std::vector<Directive>& ds, const std::string& name, const std::vector<std::string>& extra) {
  if (extra.empty()) return;
  auto it = std::find_if(ds.begin(), ds.end(), [&](const Directive& d) { return d.name == name; });
  if (it == ds.end()) {
    ds.push_back({name, {}});
    // push_back may have moved the elements, so the iterator is taken afresh.
    it = ds.end() - 1;
  }
  if (std::find(it->sources.begin(), it->sources.end(), "'self'") == it->sources.end())
    it->sources.insert(it->sources.begin(), "'self'");
  it->sources.insert(it->sources.end(), extra.begin(), extra.end());
}

}  // namespace

CompletedDocument complete_policy(std::string_view policy, std::string document,
                                  std::span<const std::string_view> script_hashes,
                                  const std::function<std::string()>& nonce) {
  auto directives = parse(policy);
  auto script = replace_placeholders(document, kScriptNoncePlaceholder, nonce);
  auto style = replace_placeholders(document, kStyleNoncePlaceholder, nonce);
  for (auto h : script_hashes) script.emplace_back(h);
  extend(directives, "script-src", script);
  extend(directives, "style-src", style);
  return {serialise(directives), std::move(document)};
}

std::string random_nonce() {
  std::uint64_t n = 0;
  randombytes_buf(&n, sizeof n);
  return std::to_string(n);
}

}  // namespace veko::shell::assets
