/*
 * Runs a table of message texts through remote_command_from_text and compares each result, dumped
 * back to JSON text, with the exact payload expected. A row without an expected payload requires
 * that nothing is decoded. The rows reach the single test body through GetParam, so a further
 * decoding rule needs only a new row. The rows share no state and can run in any order.
 */
#include "remote/remote_command.hpp"

#include <gtest/gtest.h>

namespace tavelmo::remote {
namespace {

using json = nlohmann::json;

// GoogleTest finds PrintTo by argument-dependent lookup and prints the short case name instead of
// a dump of the whole struct. The name also becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct CommandCase {
    const char* name;
    friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    std::optional<std::string> expected;  // the payload's JSON text; nullopt: no command
};

class RemoteCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RemoteCommand, Decodes) {
    const auto command = remote_command_from_text(GetParam().text);
    if (!GetParam().expected) {
        // The streamed operand is evaluated only when the check fails, that is, when command holds
        // a value, so the dereference does not touch an empty optional.
        EXPECT_FALSE(command) << command->dump();
        return;
    }
    // ASSERT rather than EXPECT: it leaves the test on an empty result, which the comparison below
    // would otherwise dereference.
    ASSERT_TRUE(command);
    // Compared as text: member order and integer form are part of the payload.
    EXPECT_EQ(command->dump(), *GetParam().expected);
}

// Expected payloads list members in alphabetical order because json keeps object members sorted by
// key, whatever order the input had. A member of the wrong type falls back to its default instead
// of rejecting the command: delta 2.0 and 1e1 parse as floating point and give 0, not 2 or 10, and
// "on":"false" is a string and gives true. Ranges differ by member: delta 9223372036854775808 is
// one above the int64 maximum and gives 0, while originalIndex accepts 18446744073709551615 but
// turns -1 into 0. A chapter defaults to 1, yet an explicit 0 is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteCommand,
    ::testing::Values(
        CommandCase{"go_live_drops_extra_members", R"({"cmd":"go-live","delta":3})", R"({"cmd":"go-live"})"},
        CommandCase{"stop_live", R"({"cmd":"stop-live"})", R"({"cmd":"stop-live"})"},
        CommandCase{"request_state", R"({"cmd":"request-state","x":[1]})", R"({"cmd":"request-state"})"},
        CommandCase{"font_bump_negative", R"({"cmd":"font-bump","delta":-4})", R"({"cmd":"font-bump","delta":-4})"},
        CommandCase{"font_bump_missing_delta", R"({"cmd":"font-bump"})", R"({"cmd":"font-bump","delta":0})"},
        CommandCase{"font_bump_fraction", R"({"cmd":"font-bump","delta":4.5})", R"({"cmd":"font-bump","delta":0})"},
        CommandCase{"font_bump_two_point_zero", R"({"cmd":"font-bump","delta":2.0})", R"({"cmd":"font-bump","delta":0})"},
        CommandCase{"font_bump_exponent", R"({"cmd":"font-bump","delta":1e1})", R"({"cmd":"font-bump","delta":0})"},
        CommandCase{"font_bump_above_int64", R"({"cmd":"font-bump","delta":9223372036854775808})",
                    R"({"cmd":"font-bump","delta":0})"},
        CommandCase{"font_bump_int64_max", R"({"cmd":"font-bump","delta":9223372036854775807})",
                    R"({"cmd":"font-bump","delta":9223372036854775807})"},
        CommandCase{"font_bump_string", R"({"cmd":"font-bump","delta":"2"})", R"({"cmd":"font-bump","delta":0})"},
        CommandCase{"font_auto_missing_on", R"({"cmd":"font-auto"})", R"({"cmd":"font-auto","on":true})"},
        CommandCase{"font_auto_off", R"({"cmd":"font-auto","on":false})", R"({"cmd":"font-auto","on":false})"},
        CommandCase{"font_auto_string_on", R"({"cmd":"font-auto","on":"false"})", R"({"cmd":"font-auto","on":true})"},
        CommandCase{"screen_mode_missing", R"({"cmd":"screen-mode"})", R"({"cmd":"screen-mode","mode":"current"})"},
        CommandCase{"screen_mode_unknown_passed_on", R"({"cmd":"screen-mode","mode":"sideways"})",
                    R"({"cmd":"screen-mode","mode":"sideways"})"},
        CommandCase{"select_song", R"({"cmd":"select-song","songId":"s-1"})", R"({"cmd":"select-song","songId":"s-1"})"},
        CommandCase{"select_slide_negative_index", R"({"cmd":"select-slide","songId":"s","originalIndex":-1})",
                    R"({"cmd":"select-slide","content":"","originalIndex":0,"songId":"s"})"},
        CommandCase{"select_slide_full",
                    R"({"cmd":"select-slide","songId":"s","originalIndex":18446744073709551615,"content":"يا رب"})",
                    R"({"cmd":"select-slide","content":"يا رب","originalIndex":18446744073709551615,"songId":"s"})"},
        CommandCase{"bible_chapter_without_book", R"({"cmd":"bible-chapter","chapter":0})",
                    R"({"bookName":"","chapter":0,"cmd":"bible-chapter"})"},
        CommandCase{"bible_verse_book_only", R"({"cmd":"bible-verse","bookName":"يوحنا"})",
                    R"({"bookName":"يوحنا","chapter":1,"cmd":"bible-verse","text":"","verse":1})"},
        CommandCase{"bible_verse_fraction_chapter", R"({"cmd":"bible-verse","bookName":"JHN","chapter":3.0,"verse":16})",
                    R"({"bookName":"JHN","chapter":1,"cmd":"bible-verse","text":"","verse":16})"},
        CommandCase{"capitals", R"({"cmd":"GO-LIVE"})", std::nullopt},
        CommandCase{"leading_space_in_name", R"({"cmd":" go-live"})", std::nullopt},
        CommandCase{"unknown_name", R"({"cmd":"shutdown"})", std::nullopt},
        CommandCase{"cmd_not_a_string", R"({"cmd":5})", std::nullopt},
        CommandCase{"no_cmd", R"({"delta":1})", std::nullopt},
        CommandCase{"array", R"(["go-live"])", std::nullopt},
        CommandCase{"array_of_object", R"([{"cmd":"go-live"}])", std::nullopt},
        CommandCase{"bare_string", R"("go-live")", std::nullopt},
        CommandCase{"not_json", "go-live", std::nullopt},
        CommandCase{"truncated_json", R"({"cmd":"go-live")", std::nullopt},
        CommandCase{"empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavelmo::remote
