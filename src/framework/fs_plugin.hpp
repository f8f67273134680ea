#pragma once
// Scoped file access for pages ("plugin:fs|…").
#include "app.hpp"
#include "fs_scope.hpp"

namespace tavelmo {

std::unique_ptr<Plugin> make_fs_plugin();

// One file command as the plugin runs it, off the main thread: `folders`
// names the folders that "baseDir" keys stand for ("AppData" → "$APPDATA").
Result<nlohmann::json> run_fs_command(const std::string& command, const nlohmann::json& args, const FileScope& scope,
                                      const FolderVariables& folders);

}  // namespace tavelmo
