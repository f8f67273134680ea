/*
 * Reads the permission tables into a list of capabilities and answers what a window may do from
 * its label. Parsing is strict about the shapes it checks and returns the first error rather than
 * a partial table. Each question then walks the list and considers the capabilities whose window
 * patterns match the label. The answers combine differently: a command needs a grant and no deny,
 * file scopes and window rights add up, and emit lists narrow one another.
 */
#include "permissions.hpp"

namespace tavelmo {

using nlohmann::json;

std::string refusal(const std::string& command, const std::string& label) {
    return command + " not allowed for window '" + label + "'";
}

// The whole label must match, not a part of it. With "a*c" and "abcac" the star first takes "b"
// and 'c' matches at index 2, but text remains; the search returns to the star, which then takes
// "bca", and the last 'c' ends the match.
bool label_matches(const std::string& pattern, const std::string& label) {
    // Iterative glob with backtracking over the last '*'.
    std::size_t p = 0, l = 0, star = std::string::npos, mark = 0;
    while (l < label.size()) {
        // Tested before the literal comparison, so a '*' in the pattern is a wildcard even where
        // the label holds a '*' itself. The star first stands for nothing.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = l;
        } else if (p < pattern.size() && pattern[p] == label[l]) {
            ++p;
            ++l;
        } else if (star != std::string::npos) {
            // Let the last star take one more character and retry what follows it. Earlier stars
            // need no retry, because the later one can absorb any difference.
            p = star + 1;
            l = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The label is used up, so pattern text left over means no match: "main-*" accepts "main-" but
    // not "main".
    return p == pattern.size();
}

namespace {

// A missing table arrives as null and grants nothing. Repeated commands collapse in the set, and a
// service with an empty list leaves no entry.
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

// Keeps a missing key apart from an empty list: no value means no restriction, while an empty set
// lets nothing through in may_emit.
Result<std::optional<std::set<std::string>>> read_names(const json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end()) return std::optional<std::set<std::string>>();
    if (!it->is_array()) return fail(std::string("permission tables: '") + key + "' must be a list");
    std::set<std::string> names;
    for (const json& name : *it) {
        if (!name.is_string()) return fail(std::string("permission tables: '") + key + "' holds a non-text");
        names.insert(name.get<std::string>());
    }
    return std::optional<std::set<std::string>>(std::move(names));
}

}  // namespace

bool PermissionTable::Capability::applies_to(const std::string& label) const {
    for (const auto& pattern : windows)
        if (label_matches(pattern, label)) return true;
    return false;
}

// `tables` must be a JSON object, since value() throws on other types. A missing "capabilities"
// becomes null and is refused as not a list.
Result<PermissionTable> PermissionTable::from_json(const json& tables, const FolderVariables& folders) {
    PermissionTable table;
    const json& list = tables.value("capabilities", json());
    if (!list.is_array()) return fail("permission tables: 'capabilities' must be a list");
    for (const json& entry : list) {
        if (!entry.is_object()) return fail("permission tables: a capability is not an object");
        Capability capability;
        capability.identifier = entry.value("identifier", "");
        // value() returns a copy; binding it to a const reference keeps that copy alive to the end
        // of the loop body.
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
        auto scope = FileScope::from_json(entry.value("fileScope", json()), folders);
        if (!scope) return fail("permission tables: capability '" + capability.identifier + "': " + scope.error());
        capability.file_scope = std::move(*scope);
        // A capability that says nothing is held to its own window, and a misspelt rule is an
        // error rather than a silent default.
        const std::string windows_rule = entry.value("windowOperations", "own");
        if (windows_rule != "own" && windows_rule != "any")
            return fail("permission tables: 'windowOperations' must be \"own\" or \"any\"");
        capability.any_window = windows_rule == "any";
        const json& emit_rule = entry.value("emit", json::object());
        auto events = read_names(emit_rule, "events");
        if (!events) return fail(events.error());
        auto targets = read_names(emit_rule, "targets");
        if (!targets) return fail(targets.error());
        capability.emit_events = std::move(*events);
        capability.emit_targets = std::move(*targets);
        table.m_capabilities.push_back(std::move(capability));
    }
    return table;
}

// Returns at once on a deny but only notes a grant, because a later capability may still deny. If
// the first grants a command and the second denies it, the answer is false in either order. A
// label that no capability matches gets false.
bool PermissionTable::allows(const std::string& label, const std::string& service, const std::string& command) const {
    bool granted = false;
    for (const auto& capability : m_capabilities) {
        if (!capability.applies_to(label)) continue;
        if (auto it = capability.deny.find(service); it != capability.deny.end() && it->second.count(command))
            return false;
        if (auto it = capability.allow.find(service); it != capability.allow.end() && it->second.count(command))
            granted = true;
    }
    return granted;
}

}  // namespace tavelmo

namespace tavelmo {

// Built anew on every call; a label that no capability matches gets a default-constructed scope.
FileScope PermissionTable::file_scope(const std::string& label) const {
    FileScope scope;
    for (const auto& capability : m_capabilities)
        if (capability.applies_to(label)) scope.merge(capability.file_scope);
    return scope;
}

bool PermissionTable::acts_on_any_window(const std::string& label) const {
    for (const auto& capability : m_capabilities)
        if (capability.applies_to(label) && capability.any_window) return true;
    return false;
}

// Starts from yes, unlike allows: without a matching list the window may emit. Lists from several
// capabilities must all agree, so {a, b} and {b, c} leave b alone.
bool PermissionTable::may_emit(const std::string& label, const std::string& event, const std::string& target) const {
    for (const auto& capability : m_capabilities) {
        if (!capability.applies_to(label)) continue;
        if (capability.emit_events && !capability.emit_events->count(event)) return false;
        // An empty target means every window, which would reach past the listed ones, so any
        // target list refuses it.
        if (capability.emit_targets && (target.empty() || !capability.emit_targets->count(target))) return false;
    }
    return true;
}

}  // namespace tavelmo
