/*
 * Turns a JSON scope into lists of canonical folders and judges paths against them. from_json
 * looks up each pattern's folder and sends it through canonical_path, so the stored roots have the
 * form that allows expects of its argument. allows compares text and does not touch the disk, so a
 * path must go through canonical_path first. That function tidies the path as text and then
 * resolves symlinks in the part the system can find.
 */
#include "fs_scope.hpp"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace tavelmo {

using nlohmann::json;

FolderVariables folder_variables(const std::string& identifier) {
    return {
        {"$APPCONFIG", app_dir(AppDir::config, identifier)},   {"$APPDATA", app_dir(AppDir::data, identifier)},
        {"$APPLOCALDATA", app_dir(AppDir::local_data, identifier)}, {"$APPCACHE", app_dir(AppDir::cache, identifier)},
        {"$APPLOG", app_dir(AppDir::log, identifier)},
    };
}

// The match is exact and case-sensitive; any other name gives nullopt, which the caller has to
// handle.
std::optional<AppDir> parse_base_dir(const std::string& name) {
    if (name == "AppConfig") return AppDir::config;
    if (name == "AppData") return AppDir::data;
    if (name == "AppLocalData") return AppDir::local_data;
    if (name == "AppCache") return AppDir::cache;
    if (name == "AppLog") return AppDir::log;
    return std::nullopt;
}

namespace {

// Lexical normalisation of an absolute path: no empty, "." or ".." segments.
std::vector<std::string> segments_of(const std::string& absolute) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // With <=, a path ending in "/" gets one more round with an empty part, which is dropped.
    // "/a//b/../c" gives a, then b, removes b at "..", and ends as [a, c].
    while (start <= absolute.size()) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        std::string part = absolute.substr(start, end - start);
        if (part == "..") {
            // At the root there is nothing to pop, so "/../a" becomes [a].
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// Joins the first `count` names, and `count` must not exceed parts.size(). Zero names give "/",
// not an empty string.
std::string join_segments(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += "/" + parts[i];
    return out.empty() ? "/" : out;
}

// Resolves symlinks in the longest prefix of parts[0, count) that exists and
// keeps the rest as it is.
std::string resolve_existing(const std::vector<std::string>& parts, std::size_t count) {
    // Drops one name from the end after each failed realpath. If /a/link leads to /b and holds no
    // "new", "/a/link/new" fails with three names, resolves to /b with two, and comes out as
    // "/b/new". The counter is unsigned, so the loop ends by the break at zero, before it could
    // wrap.
    for (std::size_t known = count;; --known) {
        std::string prefix = join_segments(parts, known);
        char resolved[PATH_MAX];
        if (realpath(prefix.c_str(), resolved)) {
            std::string out = resolved;
            // A resolved "/" already ends in a slash; adding another would give "//name", which no
            // stored root would match.
            for (std::size_t i = known; i < count; ++i) out += (out == "/" ? "" : "/") + parts[i];
            return out;
        }
        if (known == 0) break;
    }
    return join_segments(parts, count);
}

}  // namespace

Result<std::string> canonical_path(const std::string& path, const std::optional<std::string>& base, LastName last) {
    // realpath stops at the first NUL while std::string does not, so the path resolved and the
    // path compared would differ.
    if (path.find('\0') != std::string::npos) return fail("path holds a NUL character");
    std::string absolute;
    if (base) {
        if (!path.empty() && path.front() == '/') return fail("'" + path + "' must be relative to its base folder");
        // The base is a starting point, not a limit: "../x" climbs above it, and the scope check
        // has to judge the result. An empty path names the base itself.
        absolute = *base + "/" + path;
    } else {
        if (path.empty() || path.front() != '/') return fail("'" + path + "' is not an absolute path");
        absolute = path;
    }
    std::vector<std::string> parts = segments_of(absolute);
    if (last == LastName::follow || parts.empty()) return resolve_existing(parts, parts.size());
    // Only the parent folders are resolved, so a link as the last name stays in the result under
    // its own name.
    const std::string folder = resolve_existing(parts, parts.size() - 1);
    return (folder == "/" ? "" : folder) + "/" + parts.back();
}

// A null scope gives empty lists, which allow nothing. The first bad entry fails the whole scope,
// so a partly read one is not returned.
Result<FileScope> FileScope::from_json(const json& scope, const FolderVariables& variables) {
    FileScope result;
    if (scope.is_null()) return result;
    if (!scope.is_object()) return fail("file scope: must be an object");
    auto read_list = [&](const char* key, std::vector<Entry>& into) -> Result<void> {
        const json& list = scope.value(key, json::array());
        if (!list.is_array()) return fail(std::string("file scope: '") + key + "' must be a list");
        for (const json& item : list) {
            if (!item.is_string()) return fail(std::string("file scope: '") + key + "' holds a non-text");
            std::string pattern = item.get<std::string>();
            bool recursive = pattern.ends_with("/**");
            std::string variable = recursive ? pattern.substr(0, pattern.size() - 3) : pattern;
            auto it = variables.find(variable);
            if (it == variables.end()) return fail("file scope: unknown folder '" + pattern + "'");
            auto root = canonical_path(it->second, std::nullopt);
            if (!root) return fail(root.error());
            into.push_back(Entry{*root, recursive, !recursive});
        }
        return {};
    };
    for (auto [key, list] : {std::pair{"create", &result.m_create}, std::pair{"read", &result.m_read}, std::pair{"all", &result.m_all}})
        if (auto done = read_list(key, *list); !done) return fail(done.error());
    return result;
}

// Merging can only widen access. Duplicate entries do not change an answer, since matches stops at
// the first hit.
void FileScope::merge(const FileScope& other) {
    m_create.insert(m_create.end(), other.m_create.begin(), other.m_create.end());
    m_read.insert(m_read.end(), other.m_read.begin(), other.m_read.end());
    m_all.insert(m_all.end(), other.m_all.begin(), other.m_all.end());
}

bool FileScope::matches(const std::vector<Entry>& entries, const std::string& path) {
    for (const Entry& entry : entries) {
        if (entry.self && path == entry.root) return true;
        // A sibling whose name merely starts with the folder's name is not inside it.
        if (entry.recursive && path.size() > entry.root.size() + 1 && path.compare(0, entry.root.size(), entry.root) == 0 &&
            path[entry.root.size()] == '/')
            return true;
    }
    return false;
}

bool FileScope::allows(const std::string& canonical, FileAccess access) const {
    // An "all" entry grants every kind of access, so it is tried first. "create" and "read" do not
    // imply each other.
    if (matches(m_all, canonical)) return true;
    switch (access) {
    case FileAccess::create_dir: return matches(m_create, canonical);
    case FileAccess::read: return matches(m_read, canonical);
    // Writing has no list of its own; only "all", checked above, can grant it.
    case FileAccess::write: return false;
    }
    return false;
}

}  // namespace tavelmo
