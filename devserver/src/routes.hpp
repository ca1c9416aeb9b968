#pragma once
// Each area registers its routes on the shared Api.
#include "http.hpp"

namespace veko::dev {

void register_auth_routes(Api &api);
void register_social_routes(Api &api);
void register_app_routes(Api &api);  // health, app config, analytics, onboarding, market config
void register_conversation_routes(Api &api);
void register_chat_routes(Api &api);
void register_attachment_routes(Api &api);
void register_memory_routes(Api &api);
void register_asset_routes(Api &api);
void register_watchlist_routes(Api &api);    // watchlists, folders, movers, daily price history
void register_dashboard_routes(Api &api);    // market overview, prices, snapshots, exchange calendar
void register_activity_routes(Api &api);     // the analyst's activity log
void register_attribution_routes(Api &api);  // the one-time attribution claim
void register_updater_routes(Api &api);      // release manifest and release files
void register_dev_routes(Api &api);          // loopback-only admin routes (faults, app config)

// The user's attachment records for a chat request, in order, without repeats.
// Throws 404 for an id that is not the user's and 409 for one that is not READY or has expired.
json chat_attachments(Context &ctx, const std::string &user_id, const std::vector<std::string> &ids);

}  // namespace veko::dev
