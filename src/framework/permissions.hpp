#pragma once
// Which framework services each window may call, by window-label pattern.
// A service not granted is refused; a deny entry wins over any grant.
#include "result.hpp"

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tavelmo {

// Glob match where '*' stands for any run of characters (labels have no '/').
bool label_matches(const std::string& pattern, const std::string& label);

class PermissionTable {
public:
    static Result<PermissionTable> from_json(const nlohmann::json& tables);

    bool allows(const std::string& label, const std::string& service, const std::string& command) const;

    struct Capability {
        std::string identifier;
        std::vector<std::string> windows;
        std::map<std::string, std::set<std::string>> allow, deny;
        nlohmann::json file_scope;
    };
    const std::vector<Capability>& capabilities() const { return m_capabilities; }

private:
    std::vector<Capability> m_capabilities;
};

}  // namespace tavelmo
