/*
 * Checks a link-opening command's arguments, then normalizes and judges the address before
 * queueing the launch on a worker. A refusal is answered at once; otherwise the queued job gives
 * the answer.
 */
#include "opener.h"

#include "scope.h"

namespace veko::shell {

void OpenerComponent::invoke(Invocation inv) {
  if (inv.command == "reveal_item_in_dir")
    return inv.respond(CommandResult::failure("opener.reveal_item_in_dir: not supported on this platform"));
  if (inv.command != "open_url")
    return inv.respond(CommandResult::failure("opener." + inv.command + ": unknown command"));

  const json& args = inv.args;
  if (!args.is_object() || !args.contains("url") || !args["url"].is_string())
    return inv.respond(CommandResult::failure("opener.open_url: missing url"));
  // A null "with" counts as absent, so only a real choice of program is refused.
  if (args.contains("with") && !args["with"].is_null())
    return inv.respond(CommandResult::failure("opener.open_url: choosing the program is not supported"));
  // The scope judges the very form that is handed to the system.
  std::string error;
  // Both helpers write to the same error string, so the single failure reply carries whichever
  // reason applied.
  std::optional<std::string> normalized = normalize_link(args["url"].get<std::string>(), &error);
  if (!normalized || !opener_allows(*normalized, &error)) return inv.respond(CommandResult::failure(error));
  std::string url = std::move(*normalized);

  // The responder moves into the job, so nothing after this call may answer through inv.
  worker_.post([this, url = std::move(url), respond = std::move(inv.respond)] {
    std::string err;
    if (launch_ && launch_(url, &err)) return respond(CommandResult::success());
    respond(
        CommandResult::failure("opener.open_url: " + (err.empty() ? std::string("no handler could be started") : err)));
  });
}

}  // namespace veko::shell
