// Release manifest and release files for the shell's updater. Both come from the data folder
// (`updater/latest.json` and the files beside it), which tests and release rehearsals write.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "routes.hpp"

namespace veko::dev {

namespace {

std::filesystem::path release_dir(const Context &ctx) { return ctx.options.data_dir / "updater"; }

// Plain file names only: nothing can climb out of the release folder.
bool plain_name(const std::string &name) {
  return !name.empty() && name.size() <= 200 && name[0] != '.' && std::all_of(name.begin(), name.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '_';
  });
}

// A download address written as a path ("/updater/releases/x.deb") is completed with the
// address the shell used, so the manifest file need not know the port.
void complete_url(json &entry, const std::string &origin) {
  if (entry.is_object() && entry.contains("url") && entry["url"].is_string()) {
    auto url = entry["url"].get<std::string>();
    if (url.rfind("/", 0) == 0) entry["url"] = origin + url;
  }
}

}  // namespace

void register_updater_routes(Api &api) {
  api.get("/updater/latest", Access::Public, [](Call &c) {
    std::ifstream in(release_dir(c.ctx) / "latest.json");
    if (!in) {
      c.res.status = 204;  // no release offered
      return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto text = ss.str();
    auto manifest = json_depth_within(text) ? json::parse(text, nullptr, false) : json(nullptr);
    if (!manifest.is_object()) throw HttpError(500, "updater/latest.json is not a JSON object");
    const std::string host = c.req.get_header_value("Host");
    if (!host.empty()) {
      const std::string origin = "http://" + host;
      complete_url(manifest, origin);
      if (manifest.contains("platforms") && manifest["platforms"].is_object())
        for (auto &[target, entry] : manifest["platforms"].items()) complete_url(entry, origin);
    }
    c.reply(manifest);
  });

  api.get(R"(/updater/releases/([^/]+))", Access::Public, [](Call &c) {
    const std::string name = c.param(1);
    if (!plain_name(name)) throw HttpError(404, "No such release file", "not_found");
    std::ifstream in(release_dir(c.ctx) / name, std::ios::binary);
    if (!in) throw HttpError(404, "No such release file", "not_found");
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    c.res.status = 200;
    c.res.set_content(std::move(bytes), "application/octet-stream");
  });
}

}  // namespace veko::dev
