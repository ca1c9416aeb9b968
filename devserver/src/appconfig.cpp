// Health, remote configuration and announcements, analytics, first-run flag and market configuration.
#include <chrono>
#include <fstream>
#include <sstream>

#include "market.hpp"
#include "routes.hpp"
#include "text.hpp"

namespace veko::dev {

namespace {

constexpr size_t kMaxBatch = 500;
constexpr size_t kMaxMetadata = 8192;

std::filesystem::path config_file(const Context &ctx) { return ctx.options.data_dir / "app-config.json"; }

// Reads the file anew on every call, so an edit or a PUT to /__dev/app-config takes effect with
// the next request. A missing file, unparsable text or a JSON value of another type all end as an
// empty object, so the caller can test for keys without checking for failure first.
json read_config_file(Context &ctx) {
  std::ifstream in(config_file(ctx));
  if (!in) return json::object();
  std::stringstream ss;
  ss << in.rdbuf();
  auto text = ss.str();
  // The depth is checked first, so deeply nested text never reaches the parser. Parsing runs
  // without exceptions: bad text gives a discarded value, which fails the is_object test below
  // just as the null for excessive depth does.
  auto j = json_depth_within(text) ? json::parse(text, nullptr, false) : json(nullptr);
  if (!j.is_object()) {
    ctx.log("[config] app-config.json is not a JSON object; ignored");
    return json::object();
  }
  return j;
}

// "1.2.10" > "1.2.9"; a part counts by its leading digits ("3-beta" is 3), missing or unreadable parts count as 0,
// a leading "v" is ignored.
int compare_versions(std::string a, std::string b) {
  auto parts = [](std::string v) {
    if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.erase(0, 1);
    std::vector<int64_t> out;
    std::stringstream ss(v);
    std::string item;
    while (std::getline(ss, item, '.')) {
      // For a part made of digits alone, find_first_not_of returns npos and substr keeps the whole
      // part; for "beta" it returns 0 and digits is empty.
      auto digits = item.substr(0, item.find_first_not_of("0123456789"));
      out.push_back(parse_int(digits).value_or(0));
    }
    return out;
  };
  auto x = parts(std::move(a)), y = parts(std::move(b));
  // Runs to the end of the longer list and pads the shorter with zeros, so "1.2" equals "1.2.0"
  // and is below "1.2.1". The first differing part decides.
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    int64_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

// The header wins over the query parameter. An id above 200 bytes is treated as absent rather than
// refused, so a dismissal sent with one is stored under "*".
std::string device_id(const Call &c) {
  auto id = c.req.get_header_value("X-Device-Id");
  if (id.empty()) id = c.query("deviceId");
  return id.size() <= 200 ? id : "";
}

// Makes its checks before the insert and reports a bad event by throwing, which also ends the
// batch loop in the /analytics/event handler. The user may be empty because that route is public;
// the row then has a NULL user_id.
void store_event(Context &ctx, const std::optional<User> &user, const json &e) {
  if (!e.is_object() || !e.contains("event") || !e["event"].is_string())
    throw HttpError(400, "each event needs an event name", "validation");
  auto name = e["event"].get<std::string>();
  if (name.empty() || name.size() > 100) throw HttpError(400, "event names are 1-100 characters", "validation");
  std::string metadata;
  if (e.contains("metadata") && !e["metadata"].is_null()) {
    // The replace handler substitutes invalid UTF-8, where the default one would throw. Even an
    // empty JSON string serialises to two quote characters, so an empty metadata text further down
    // can only mean that none was sent.
    metadata = e["metadata"].dump(-1, ' ', false, json::error_handler_t::replace);
    if (metadata.size() > kMaxMetadata) throw HttpError(400, "event metadata is too large", "validation");
  }
  // The client's timestamp is kept as text, unparsed and cut to 64 bytes on insert; received_at
  // holds the server's own time beside it.
  auto ts = e.contains("timestamp") && e["timestamp"].is_string() ? e["timestamp"].get<std::string>() : iso_now();
  ctx.db->exec("INSERT INTO analytics_events (user_id, event, metadata, timestamp, received_at) VALUES (?, ?, ?, ?, ?)",
               {user ? DbValue(user->id) : DbValue(nullptr), name,
                metadata.empty() ? DbValue(nullptr) : DbValue(metadata), ts.substr(0, 64), iso_now()});
}

// Announcement ids may be numbers or texts in the file; the dismiss path carries text.
std::string id_text(const json &id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// Every /__dev handler calls this before its work, the Admin ones included, so an administrator
// calling from another machine still gets 403.
void require_loopback(const Call &c) {
  if (!is_loopback(c.remote_address())) throw HttpError(403, "Development routes answer loopback callers only");
}

}  // namespace

void register_app_routes(Api &api) {
  auto &ctx = api.ctx();

  api.get("/health", Access::Public, [&ctx](Call &c) {
    if (!ctx.db->reachable(std::chrono::milliseconds(500)))
      return c.reply({{"ok", false}, {"service", "veko-devserver"}, {"database", "unreachable"}}, 503);
    c.reply({{"ok", true}, {"service", "veko-devserver"}});
  });

  api.get("/market/config", Access::Public, [&ctx](Call &c) { c.reply(ctx.market->market_config()); });

  api.get("/app/config", Access::Public, [&ctx](Call &c) {
    json file = read_config_file(ctx);
    // A client that sends no version counts as 0.0.0 and so falls below any positive version in
    // the file.
    auto version = c.query("version", "0.0.0");
    auto locale = c.query("locale", "en");
    json out = {
        {"versionStatus", "ok"}, {"latestVersion", nullptr}, {"forceUpdate", nullptr}, {"announcement", nullptr}};
    if (file.contains("latestVersion") && file["latestVersion"].is_string()) {
      out["latestVersion"] = file["latestVersion"];
      if (compare_versions(version, file["latestVersion"]) < 0) out["versionStatus"] = "update_available";
    }
    // Runs after the latestVersion test so that the stricter status overwrites the milder one.
    // With minimumVersion 2.0.0 and latestVersion 2.3.0, client 1.9.0 ends as update_required,
    // 2.1.0 as update_available and 2.3.0 as ok.
    if (file.contains("minimumVersion") && file["minimumVersion"].is_string() &&
        compare_versions(version, file["minimumVersion"]) < 0) {
      out["versionStatus"] = "update_required";
      out["forceUpdate"] = file.value("forceUpdate", json(nullptr));
    }
    if (file.contains("versionStatus")) out["versionStatus"] = file["versionStatus"];  // explicit value wins
    // With a minimumVersion in the file, forceUpdate reaches only clients below it, through the
    // branch above; without one it goes to every client.
    if (file.contains("forceUpdate") && !file.contains("minimumVersion")) out["forceUpdate"] = file["forceUpdate"];
    if (file.contains("announcement") && file["announcement"].is_object()) {
      json a = file["announcement"];
      // The block for the caller's locale overrides shared keys of the same name. This has to come
      // before the language blocks are erased, or their texts would be lost.
      if (a.contains(locale) && a[locale].is_object()) a.update(a[locale]);  // per-language texts
      a.erase("es");
      a.erase("en");
      auto tiers = a.value("tiers", json(nullptr));
      auto tier = c.query("tier");
      // A missing tiers list, or a caller that names no tier, lets the announcement through. With
      // tiers ["pro"], a request with tier=free does not get it.
      bool tier_ok = !tiers.is_array() || tier.empty() || std::find(tiers.begin(), tiers.end(), tier) != tiers.end();
      auto dev = device_id(c);
      // Only the once_forever mode consults stored dismissals; in other modes the announcement
      // keeps appearing after a dismiss. A caller without a device id matches only "*" rows,
      // because the dismiss route never stores an empty id.
      bool dismissed =
          a.value("mode", "") == "once_forever" && a.contains("id") &&
          ctx.db->one("SELECT 1 FROM dismissed_announcements WHERE announcement_id = ? AND device_id IN (?, '*')",
                      {id_text(a["id"]), dev});
      if (tier_ok && !dismissed) out["announcement"] = a;
    }
    c.reply(out);
  });

  api.post(R"(/app/announcement/([^/]+)/dismiss)", Access::Public, [&ctx](Call &c) {
    // The client sends no device id here, so a dismissal without one counts for every device.
    if (c.param(1).size() > 100) throw HttpError(400, "Announcement id is too long", "validation");
    auto dev = device_id(c);
    if (dev.empty()) dev = "*";
    ctx.db->exec(
        "INSERT OR IGNORE INTO dismissed_announcements (announcement_id, device_id, dismissed_at) VALUES (?, ?, ?)",
        {c.param(1), dev, iso_now()});
    c.reply({{"ok", true}});
  });

  api.post("/analytics/event", Access::Public, [&ctx](Call &c) {
    size_t n = 0;
    // The batch is stored inside one transaction. A rejected event leaves the lambda by exception,
    // so the client gets the error and no accepted count.
    ctx.db->transaction([&] {
      if (c.body.contains("events")) {
        if (!c.body["events"].is_array()) throw HttpError(400, "events must be a list", "validation");
        if (c.body["events"].size() > kMaxBatch) throw HttpError(400, "too many events in one batch", "validation");
        for (const auto &e : c.body["events"]) store_event(ctx, c.user, e), ++n;
      } else {
        // Without an "events" key the body itself is taken as a single event.
        store_event(ctx, c.user, c.body);
        n = 1;
      }
    });
    c.reply({{"accepted", n}});
  });

  api.post("/analytics/firebase-instance-id", Access::User, [&ctx](Call &c) {
    auto id = c.body.value("appInstanceId", "");
    if (id.empty() || id.size() > 200) throw HttpError(400, "appInstanceId is required", "validation");
    auto platform = c.body.value("platform", "");
    // The conflict clause keeps one row per user: a later call replaces the instance id, platform
    // and time of the earlier one.
    ctx.db->exec(
        "INSERT INTO analytics_instances (user_id, app_instance_id, platform, updated_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (user_id) DO UPDATE SET app_instance_id = excluded.app_instance_id, "
        "platform = excluded.platform, updated_at = excluded.updated_at",
        {c.me().id, id, platform.substr(0, 40), iso_now()});
    c.reply({{"ok", true}});
  });

  api.get("/onboarding/first-run", Access::User, [&ctx](Call &c) {
    auto row = ctx.db->one("SELECT first_run_pending FROM users WHERE id = ?", {c.me().id});
    c.reply({{"firstRun", row && row->integer(0) != 0}});
  });

  api.post("/onboarding/first-run/ack", Access::User, [&ctx](Call &c) {
    ctx.db->exec("UPDATE users SET first_run_pending = 0 WHERE id = ?", {c.me().id});
    c.reply(json::object());
  });
}

void register_dev_routes(Api &api) {
  auto &ctx = api.ctx();

  // With the option off these paths are not registered at all. They are Public, so a local test
  // tool can set faults without signing in.
  if (ctx.options.faults_enabled) {
    api.post("/__dev/faults", Access::Public, [&ctx](Call &c) {
      require_loopback(c);
      try {
        ctx.faults->add(Faults::rule_from_json(c.body));
      } catch (const std::invalid_argument &e) {
        throw HttpError(400, e.what(), "validation");
      }
      c.reply({{"faults", ctx.faults->list()}}, 201);
    });
    api.get("/__dev/faults", Access::Public, [&ctx](Call &c) {
      require_loopback(c);
      c.reply({{"faults", ctx.faults->list()}});
    });
    api.del("/__dev/faults", Access::Public, [&ctx](Call &c) {
      require_loopback(c);
      ctx.faults->clear();
      c.reply({{"faults", json::array()}});
    });
  }

  // Configuration and stored analytics belong to the --admin-email account only.
  api.put("/__dev/app-config", Access::Admin, [&ctx](Call &c) {
    require_loopback(c);
    // The text goes to a side file first and then replaces the real one by rename, so a detected
    // write failure leaves the old configuration in place and /app/config does not read a
    // half-written file. The inner block closes the stream before the rename.
    auto tmp = config_file(ctx);
    tmp += ".tmp";
    {
      std::ofstream out(tmp, std::ios::trunc);
      out << c.body.dump(2);
      if (!out) throw HttpError(500, "Cannot write app-config.json");
    }
    std::filesystem::rename(tmp, config_file(ctx));
    c.reply(c.body);
  });
  api.del("/__dev/app-config", Access::Admin, [&ctx](Call &c) {
    require_loopback(c);
    // With the error_code overload, a failed removal does not throw. Dismissals are cleared as
    // well, so an announcement put back under the same id is shown again.
    std::error_code ec;
    std::filesystem::remove(config_file(ctx), ec);
    ctx.db->exec("DELETE FROM dismissed_announcements");
    c.reply(json::object());
  });

  api.get("/__dev/analytics", Access::Admin, [&ctx](Call &c) {
    require_loopback(c);
    json events = json::array();
    for (
        const auto &r : ctx.db->query(
            "SELECT id, user_id, event, metadata, timestamp, received_at FROM analytics_events ORDER BY id DESC LIMIT 200")) {
      json e = {{"id", r.integer(0)},
                {"userId", r.opt_text(1) ? json(r.text(1)) : json(nullptr)},
                {"event", r.text(2)},
                {"timestamp", r.text(4)},
                {"receivedAt", r.text(5)}};
      // Metadata was stored as serialised text; parsing it back returns the original structure
      // instead of a quoted string. The parse does not throw on bad text.
      e["metadata"] = r.is_null(3) ? json(nullptr) : json::parse(r.text(3), nullptr, false);
      events.push_back(e);
    }
    json instances = json::array();
    for (const auto &r :
         ctx.db->query("SELECT user_id, app_instance_id, platform, updated_at FROM analytics_instances"))
      instances.push_back(
          {{"userId", r.text(0)}, {"appInstanceId", r.text(1)}, {"platform", r.text(2)}, {"updatedAt", r.text(3)}});
    c.reply({{"events", events}, {"instances", instances}});
  });
}

}  // namespace veko::dev
