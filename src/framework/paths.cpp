#include "paths.hpp"

#include <glib.h>

namespace tavelmo {

std::string app_dir(AppDir dir, const std::string& identifier) {
    switch (dir) {
    case AppDir::config: return std::string(g_get_user_config_dir()) + "/" + identifier;
    case AppDir::data:
    case AppDir::local_data: return std::string(g_get_user_data_dir()) + "/" + identifier;
    case AppDir::cache: return std::string(g_get_user_cache_dir()) + "/" + identifier;
    // Logs live in the XDG state folder, outside app data, so the write grant
    // for app data does not reach them.
    case AppDir::log: return std::string(g_get_user_state_dir()) + "/" + identifier + "/logs";
    }
    return {};
}

}  // namespace tavelmo
