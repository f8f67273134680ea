#pragma once
// The bodies of the program's commands, by owner: the shell's own small
// commands (and the Linux answers of features other systems have), output
// windows and menus, fonts, the phone remote, media.
#include "commands/table.hpp"
#include "main_thread.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace tavelmo {

Result<nlohmann::json> dev_log(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> paths_exist(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> platform_info(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> is_store_install(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> store_update_check(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> store_update_install(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> apple_sign_in(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> take_renderer_crash(CommandContext&, const nlohmann::json& args);

Result<nlohmann::json> close_output_window(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> set_output_window_visible(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> set_webview_memory_low(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> keep_rendering_when_hidden(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> set_live_menu(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> list_system_fonts(CommandContext&, const nlohmann::json& args);

Result<nlohmann::json> get_local_ip(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> get_remote_pin(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> regenerate_remote_pin(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> remote_open_lan(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> remote_push_state(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> remote_server_state(CommandContext&, const nlohmann::json& args);

Result<nlohmann::json> slide_pages_dir(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> pptx_builtin_dir(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> convert_pptx_to_pdf(CommandContext&, const nlohmann::json& args);
Result<nlohmann::json> import_template_media(CommandContext&, const nlohmann::json& args);

// The text of an earlier web-content crash of the operator window, handed out once.
class RendererCrashSlot {
public:
    static void put(std::string text);
    static std::optional<std::string> take();
};

}  // namespace tavelmo
