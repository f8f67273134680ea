#pragma once
// The program's five folders under a private test home, as the folder
// variables of the permission tables name them.
#include "fs_scope.hpp"

#include <string>

namespace tavelmo {

inline FolderVariables private_folders(const std::string& home) {
    return {{"$APPCONFIG", home + "/config/com.tavelmo.app"}, {"$APPDATA", home + "/data/com.tavelmo.app"},
            {"$APPLOCALDATA", home + "/data/com.tavelmo.app"}, {"$APPCACHE", home + "/cache/com.tavelmo.app"},
            {"$APPLOG", home + "/state/com.tavelmo.app/logs"}};
}

}  // namespace tavelmo
