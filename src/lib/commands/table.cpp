#include "commands/table.hpp"

#include "args.hpp"
#include "commands/shell_commands.hpp"
#include "thread_pool.hpp"

#include <string_view>

namespace tavelmo {

using nlohmann::json;

std::span<const CommandSpec> command_table() {
    static const CommandSpec table[] = {
        {"dev_log", dev_log, RunsOn::main},
        {"paths_exist", paths_exist, RunsOn::main},
        {"apple_sign_in", apple_sign_in, RunsOn::async},
        {"platform_info", platform_info, RunsOn::main},
        {"is_store_install", is_store_install, RunsOn::main},
        {"store_update_check", store_update_check, RunsOn::async},
        {"take_renderer_crash", take_renderer_crash, RunsOn::main},
        {"store_update_install", store_update_install, RunsOn::async},
    };
    return table;
}

bool dispatch_command(const InvocationPtr& call) {
    for (const CommandSpec& spec : command_table()) {
        if (call->command() != spec.name) continue;
        if (spec.runs_on == RunsOn::main) {
            CommandContext context{call->app(), call->label()};
            call->answer(spec.body(context, call->args()));
        } else {
            CommandBody body = spec.body;
            call->app().workers().submit([call, body] {
                CommandContext context{call->app(), call->label()};
                call->answer(body(context, call->args()));
            });
        }
        return true;
    }
    return false;
}

}  // namespace tavelmo
