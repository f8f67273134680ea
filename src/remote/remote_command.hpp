#pragma once
// Phone commands: the text of one Text frame from a phone becomes a
// "remote-cmd" payload with a fixed set of members per command, every member
// present and of its fixed type, or nothing at all.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tavelmo::remote {

// Answers the command object (keys in ascending order), or nullopt when the
// text is not JSON, not an object, has no string "cmd", or names no command.
std::optional<nlohmann::json> remote_command_from_text(std::string_view text);

}  // namespace tavelmo::remote
