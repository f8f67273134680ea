#include "permissions.hpp"

namespace tavelmo {

using nlohmann::json;

bool label_matches(const std::string& pattern, const std::string& label) {
    // Iterative glob with backtracking over the last '*'.
    std::size_t p = 0, l = 0, star = std::string::npos, mark = 0;
    while (l < label.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string::npos) {
            p = star + 1;
            l = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

Result<std::map<std::string, std::set<std::string>>> read_grants(const json& object, const std::string& where) {
    std::map<std::string, std::set<std::string>> grants;
    if (object.is_null()) return grants;
    if (!object.is_object()) return fail("permission tables: '" + where + "' must be an object");
    for (const auto& [service, commands] : object.items()) {
        if (!commands.is_array()) return fail("permission tables: '" + where + "." + service + "' must be a list");
        for (const auto& command : commands) {
            if (!command.is_string()) return fail("permission tables: '" + where + "." + service + "' holds a non-text");
            grants[service].insert(command.get<std::string>());
        }
    }
    return grants;
}

}  // namespace

Result<PermissionTable> PermissionTable::from_json(const json& tables) {
    PermissionTable table;
    const json& list = tables.value("capabilities", json());
    if (!list.is_array()) return fail("permission tables: 'capabilities' must be a list");
    for (const json& entry : list) {
        if (!entry.is_object()) return fail("permission tables: a capability is not an object");
        Capability capability;
        capability.identifier = entry.value("identifier", "");
        const json& windows = entry.value("windows", json());
        if (!windows.is_array() || windows.empty())
            return fail("permission tables: capability '" + capability.identifier + "' names no window");
        for (const json& w : windows) {
            if (!w.is_string()) return fail("permission tables: a window pattern is not a text");
            capability.windows.push_back(w.get<std::string>());
        }
        auto allow = read_grants(entry.value("allow", json()), "allow");
        if (!allow) return fail(allow.error());
        auto deny = read_grants(entry.value("deny", json()), "deny");
        if (!deny) return fail(deny.error());
        capability.allow = std::move(*allow);
        capability.deny = std::move(*deny);
        capability.file_scope = entry.value("fileScope", json::object());
        table.m_capabilities.push_back(std::move(capability));
    }
    return table;
}

bool PermissionTable::allows(const std::string& label, const std::string& service, const std::string& command) const {
    bool granted = false;
    for (const auto& capability : m_capabilities) {
        bool applies = false;
        for (const auto& pattern : capability.windows) applies = applies || label_matches(pattern, label);
        if (!applies) continue;
        if (auto it = capability.deny.find(service); it != capability.deny.end() && it->second.count(command))
            return false;
        if (auto it = capability.allow.find(service); it != capability.allow.end() && it->second.count(command))
            granted = true;
    }
    return granted;
}

}  // namespace tavelmo
