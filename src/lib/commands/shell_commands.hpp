#pragma once
// Small commands of the shell itself, and the Linux answers of commands whose
// feature exists only on other systems.
#include "commands/table.hpp"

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

// The text of an earlier web-content crash of the operator window, handed out once.
class RendererCrashSlot {
public:
    static void put(std::string text);
    static std::optional<std::string> take();
};

}  // namespace tavelmo
