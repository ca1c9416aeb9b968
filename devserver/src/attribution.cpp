// Attribution claims: which marketing source brought a signed-in user. The stand-in keeps no
// record; it checks the request's shape and answers the summary the client stores.
#include <algorithm>
#include <cctype>

#include "routes.hpp"

namespace veko::dev {

namespace {

constexpr size_t kMaxToken = 512;
constexpr size_t kMaxField = 100;

// An absent key passes only when it is optional. A key that is present must hold a non-empty
// string of at most 100 bytes, so an explicit null fails even for an optional field.
bool short_text(const json &j, const char *key, bool required) {
  if (!j.contains(key)) return !required;
  return j[key].is_string() && !j[key].get<std::string>().empty() && j[key].get<std::string>().size() <= kMaxField;
}

}  // namespace

void register_attribution_routes(Api &api) {
  api.post("/attribution/claim", Access::User, [](Call &c) {
    // Guests hold real sessions and pass Access::User, so their role has to be tested here.
    if (c.me().role == "GUEST") throw HttpError(403, "Guests cannot claim attribution", "forbidden");
    std::string token;
    if (c.body.contains("token")) {
      const auto &t = c.body["token"];
      if (!t.is_string() || t.get<std::string>().empty() || t.get<std::string>().size() > kMaxToken)
        throw HttpError(400, "token must be a short text", "validation");
      token = t.get<std::string>();
    }
    // A missing fingerprint becomes JSON null, which the object test rejects.
    const json fp = c.body.value("fingerprint", json());
    if (!fp.is_object()) throw HttpError(400, "fingerprint is required", "validation");
    for (const char *key : {"os", "locale", "screen", "appVersion", "distribution"})
      if (!short_text(fp, key, true))
        throw HttpError(400, std::string("fingerprint.") + key + " is required", "validation");
    if (!short_text(fp, "timezone", false))
      throw HttpError(400, "fingerprint.timezone must be a short text", "validation");

    // A token names its campaign in the stand-in: "source.campaign.medium" (missing parts stay null).
    json summary = {{"attributed", !token.empty()},
                    {"acquisitionSource", nullptr},
                    {"acquisitionCampaign", nullptr},
                    {"acquisitionMedium", nullptr},
                    {"gclid", nullptr},
                    {"msclkid", nullptr}};
    // Walks the dots left to right, one part per key: "news.spring.email" fills all three,
    // "news..email" leaves the campaign null, and a fourth part is ignored. "attributed" depends
    // only on a token being present, so it stays true when no part is usable.
    if (!token.empty()) {
      const char *keys[] = {"acquisitionSource", "acquisitionCampaign", "acquisitionMedium"};
      size_t start = 0;
      for (const char *key : keys) {
        size_t dot = token.find('.', start);
        std::string part = token.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The cast is needed because isalnum is undefined for negative char values, which
        // non-ASCII bytes can give.
        bool plain = !part.empty() && std::all_of(part.begin(), part.end(), [](char ch) {
          return std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_';
        });
        if (plain && part.size() <= 64) summary[key] = part;
        if (dot == std::string::npos) break;
        // After a trailing dot, start equals the token's length; substr accepts that and returns
        // an empty part.
        start = dot + 1;
      }
    }
    c.reply(summary);
  });
}

}  // namespace veko::dev
