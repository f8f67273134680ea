#pragma once
// The file-access scope of a window: which of the program's own folders a
// page may create, read, or write in. Paths are canonicalised before the
// check, so "..", doubled separators, relative paths and symlinks that lead
// out cannot escape.
#include "paths.hpp"
#include "result.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavelmo {

enum class FileAccess { create_dir, read, write };

// "$APPDATA" → the folder, for the five folder variables.
using FolderVariables = std::map<std::string, std::string>;
FolderVariables folder_variables(const std::string& identifier);

// Parses a base-folder name as pages send it ("AppData", …).
std::optional<AppDir> parse_base_dir(const std::string& name);

// Whether a link as the last name of a path is resolved (to act on what it
// points at) or kept (to act on the link itself: remove, rename).
enum class LastName { follow, keep };

// The absolute, canonical form of a path: `path` is joined to `base` when one
// is given (and must then be relative), otherwise it must be absolute.
// Symlinks in the part that exists are resolved (the last name only when
// `last` says so).
Result<std::string> canonical_path(const std::string& path, const std::optional<std::string>& base,
                                   LastName last = LastName::follow);

class FileScope {
public:
    // Entries by access: "create", "read" and "all" lists of "$VAR" or "$VAR/**".
    static Result<FileScope> from_json(const nlohmann::json& scope, const FolderVariables& variables);

    // Merges another scope's entries into this one (several capabilities may apply).
    void merge(const FileScope& other);

    bool allows(const std::string& canonical, FileAccess access) const;

private:
    struct Entry {
        std::string root;  // canonical folder
        bool recursive;    // "/**": everything below, not the folder itself
        bool self;         // the folder itself
    };
    std::vector<Entry> m_create, m_read, m_all;
    static bool matches(const std::vector<Entry>& entries, const std::string& path);
};

}  // namespace tavelmo
