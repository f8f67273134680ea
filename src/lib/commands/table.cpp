/*
 * Maps command names to their bodies and runs each call where its entry says. A call passes the
 * name match, then the caller check, and then either runs at once on the calling thread or is
 * queued on one of two pools. The bodies share one signature and get a context built for that
 * call, so a new command needs only a declared body and a row here.
 */
#include "commands/table.hpp"

#include "args.hpp"
#include "permissions.hpp"
#include "commands/command_bodies.hpp"
#include "thread_pool.hpp"

#include <string_view>

namespace tavelmo {

using nlohmann::json;

std::span<const CommandEntry> command_table() {
    // Built once, on the first call, and kept for the whole run, so the returned span and
    // references to its entries stay valid.
    static const CommandEntry table[] = {
        {"dev_log", dev_log, RunsOn::main},
        {"paths_exist", paths_exist, RunsOn::main},
        {"get_local_ip", get_local_ip, RunsOn::main},
        {"apple_sign_in", apple_sign_in, RunsOn::async},
        {"platform_info", platform_info, RunsOn::main},
        {"set_live_menu", set_live_menu, RunsOn::main},
        {"get_remote_pin", get_remote_pin, RunsOn::main},
        {"remote_open_lan", remote_open_lan, RunsOn::main},
        {"slide_pages_dir", slide_pages_dir, RunsOn::main},
        {"pptx_builtin_dir", pptx_builtin_dir, RunsOn::main},
        {"is_store_install", is_store_install, RunsOn::main},
        {"remote_push_state", remote_push_state, RunsOn::main},
        {"remote_server_state", remote_server_state, RunsOn::async},
        {"list_system_fonts", list_system_fonts, RunsOn::blocking},
        {"store_update_check", store_update_check, RunsOn::blocking},
        {"close_output_window", close_output_window, RunsOn::main},
        {"convert_pptx_to_pdf", convert_pptx_to_pdf, RunsOn::blocking},
        {"take_renderer_crash", take_renderer_crash, RunsOn::main},
        {"store_update_install", store_update_install, RunsOn::blocking},
        {"regenerate_remote_pin", regenerate_remote_pin, RunsOn::main},
        {"import_template_media", import_template_media, RunsOn::main},
        {"set_webview_memory_low", set_webview_memory_low, RunsOn::main},
        {"set_output_window_visible", set_output_window_visible, RunsOn::main},
        {"keep_rendering_when_hidden", keep_rendering_when_hidden, RunsOn::main, Callers::every_window},
    };
    return table;
}

bool dispatch_command(const InvocationPtr& call) {
    for (const CommandEntry& entry : command_table()) {
        if (call->command() != entry.name) continue;
        // Refused before the arguments are read, as the framework refuses its own services.
        if (entry.callers == Callers::every_window_but_reader && call->label() == k_reader_label) {
            call->reject(refusal(entry.name, call->label()));
            // A refused call still counts as taken: it has been answered, and true tells the
            // caller so.
            return true;
        }
        if (entry.runs_on == RunsOn::main) {
            CommandContext context{call->app(), call->label()};
            // The body finishes before dispatch returns, so slow work here would hold up the main
            // loop.
            call->answer(entry.body(context, call->args()));
        } else {
            // The task gets its own copies of the body and the call handle, since it may run after
            // this function has returned. The context holds references, so it is built inside the
            // task from the captured call.
            CommandBody body = entry.body;
            ThreadPool& pool = entry.runs_on == RunsOn::blocking ? call->app().blocking() : call->app().workers();
            pool.submit([call, body] {
                CommandContext context{call->app(), call->label()};
                call->answer(body(context, call->args()));
            });
        }
        return true;
    }
    return false;
}

}  // namespace tavelmo
