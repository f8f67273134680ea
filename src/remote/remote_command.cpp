/*
 * Rebuilds a phone's message against a fixed table rather than passing it on: the parsed input is
 * only read, and the result starts empty and takes in the command name and the members listed for
 * it. A listed member that is absent or of the wrong type gets a default, so a bad value does not
 * reject the command. Nothing is kept between calls.
 */
#include "remote/remote_command.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace tavelmo::remote {

namespace {

using json = nlohmann::json;

enum class Type { text, unsigned_int, signed_int, boolean };

struct Member {
    const char* key;
    Type type;
};

// Slots past member_count hold a null key, so a loop over members must stop at the count.
struct Command {
    const char* name;
    std::array<Member, 4> members;
    std::size_t member_count;
};

const Command commands[] = {
    {"go-live", {}, 0},
    {"stop-live", {}, 0},
    {"font-bump", {{{"delta", Type::signed_int}}}, 1},
    {"font-auto", {{{"on", Type::boolean}}}, 1},
    {"screen-mode", {{{"mode", Type::text}}}, 1},
    {"select-song", {{{"songId", Type::text}}}, 1},
    {"select-slide", {{{"songId", Type::text}, {"originalIndex", Type::unsigned_int}, {"content", Type::text}}}, 3},
    {"bible-chapter", {{{"bookName", Type::text}, {"chapter", Type::unsigned_int}}}, 2},
    {"bible-verse",
     {{{"bookName", Type::text}, {"chapter", Type::unsigned_int}, {"verse", Type::unsigned_int}, {"text", Type::text}}},
     4},
    {"request-state", {}, 0},
};

// Looked up by key alone, so commands sharing a key share its default. Unlisted keys fall through
// to an empty string: a new number or boolean member needs its own line here to keep its type.
json default_for(std::string_view key) {
    if (key == "mode") return "current";
    if (key == "delta") return std::int64_t{0};
    if (key == "on") return true;
    if (key == "chapter" || key == "verse") return std::uint64_t{1};
    if (key == "originalIndex") return std::uint64_t{0};
    return "";
}

// The parser keeps non-negative integers written without fraction or
// exponent as unsigned, negative ones as signed, and everything else
// (2.0, 1e2, integers past 64 bits) as floating point.
json read_member(const json& object, const Member& member) {
    const auto found = object.find(member.key);
    if (found == object.end()) return default_for(member.key);
    const json& value = *found;
    switch (member.type) {
        case Type::text:
            if (value.is_string()) return value;
            break;
        case Type::unsigned_int:
            if (value.is_number_unsigned()) return value.get<std::uint64_t>();
            break;
        case Type::signed_int:
            // Tested first because is_number_integer is also true for unsigned values. A delta of
            // 3 comes this way, -3 takes the other branch.
            if (value.is_number_unsigned()) {
                const auto number = value.get<std::uint64_t>();
                // A larger number has no signed counterpart: 9223372036854775808 becomes the
                // default 0.
                if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                    return static_cast<std::int64_t>(number);
            } else if (value.is_number_integer()) {
                return value.get<std::int64_t>();
            }
            break;
        case Type::boolean:
            if (value.is_boolean()) return value;
            break;
    }
    return default_for(member.key);
}

}  // namespace

std::optional<json> remote_command_from_text(std::string_view text) {
    json value = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    const auto cmd = value.find("cmd");
    if (cmd == value.end() || !cmd->is_string()) return std::nullopt;
    const std::string& name = cmd->get_ref<const std::string&>();
    for (const Command& command : commands) {
        if (name != command.name) continue;
        json out = json::object();
        out["cmd"] = name;
        // Driven by the table, not the input: for "bible-chapter" with chapter "3" and an extra
        // member x, chapter comes out as 1 and x is dropped.
        for (std::size_t i = 0; i < command.member_count; ++i)
            out[command.members[i].key] = read_member(value, command.members[i]);
        return out;
    }
    return std::nullopt;
}

}  // namespace tavelmo::remote
