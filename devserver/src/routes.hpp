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
void register_dev_routes(Api &api);  // loopback-only admin routes (faults, app config)

}  // namespace veko::dev
