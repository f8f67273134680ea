#pragma once
// Which framework services each window may call, by window-label pattern.
// A service not granted is refused; a deny entry wins over any grant.
#include "fs_scope.hpp"
#include "result.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavelmo {

// The framework's refusal of a command a window is not granted.
std::string refusal(const std::string& command, const std::string& label);

// Glob match where '*' stands for any run of characters (labels have no '/').
bool label_matches(const std::string& pattern, const std::string& label);

class PermissionTable {
public:
    static Result<PermissionTable> from_json(const nlohmann::json& tables, const FolderVariables& folders = {});

    bool allows(const std::string& label, const std::string& service, const std::string& command) const;

    // The union of the file scopes of every capability that applies to `label`.
    FileScope file_scope(const std::string& label) const;

    // Whether the window may act on windows other than its own (create, close, move…).
    bool acts_on_any_window(const std::string& label) const;

    // Whether the window may send `event` to `target` (empty: to every window).
    bool may_emit(const std::string& label, const std::string& event, const std::string& target) const;

    struct Capability {
        std::string identifier;
        std::vector<std::string> windows;
        std::map<std::string, std::set<std::string>> allow, deny;
        FileScope file_scope;
        bool any_window = false;
        // When set, the only events and targets the window may emit to.
        std::optional<std::set<std::string>> emit_events, emit_targets;
        bool applies_to(const std::string& label) const;
    };
    const std::vector<Capability>& capabilities() const { return m_capabilities; }

private:
    std::vector<Capability> m_capabilities;
};

}  // namespace tavelmo
