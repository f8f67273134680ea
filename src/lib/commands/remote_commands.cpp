// The phone-remote commands, on the managed remote state.
#include "commands/command_bodies.hpp"
#include "remote/commands.hpp"

namespace tavelmo {

using nlohmann::json;

namespace {

// Looks the state up by its type in what the app manages. A null pointer becomes an error that
// starts with the command's name, so a successful result holds a non-null pointer and the commands
// below may dereference it without a further check.
Result<std::shared_ptr<remote::AppState>> remote_state(CommandContext& context, const char* command) {
    auto state = context.app.state<remote::AppState>();
    if (!state) return fail(std::string(command) + ": the remote state is not registered");
    return state;
}

}  // namespace

// Needs no remote state, so it skips the lookup and still answers when none is registered.
Result<json> get_local_ip(CommandContext&, const json&) { return json(remote::get_local_ip()); }

Result<json> get_remote_pin(CommandContext& context, const json&) {
    auto state = remote_state(context, "get_remote_pin");
    if (!state) return fail(state.error());
    // The first star unwraps the Result, the second the shared pointer inside it.
    return json(remote::get_remote_pin(**state));
}

Result<json> regenerate_remote_pin(CommandContext& context, const json&) {
    auto state = remote_state(context, "regenerate_remote_pin");
    if (!state) return fail(state.error());
    return json(remote::regenerate_remote_pin(**state));
}

Result<json> remote_open_lan(CommandContext& context, const json&) {
    auto state = remote_state(context, "remote_open_lan");
    if (!state) return fail(state.error());
    return remote::remote_open_lan(**state);
}

Result<json> remote_server_state(CommandContext& context, const json&) {
    auto state = remote_state(context, "remote_server_state");
    if (!state) return fail(state.error());
    return remote::remote_server_state(**state);
}

Result<json> remote_push_state(CommandContext& context, const json& args) {
    auto state = remote_state(context, "remote_push_state");
    if (!state) return fail(state.error());
    // The arguments go on unread, and a missing state is reported before anything looks at them.
    return remote::remote_push_state(**state, args);
}

}  // namespace tavelmo
