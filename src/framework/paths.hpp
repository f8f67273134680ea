#pragma once
// The program's own per-user folders, named by its identifier.
#include <string>

namespace tavelmo {

enum class AppDir { config, data, local_data, cache, log };

// Absolute path of the folder (not created here).
std::string app_dir(AppDir dir, const std::string& identifier);

}  // namespace tavelmo
