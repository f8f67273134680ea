/*
 * Checks percent decoding and UTF-8 validation with tables of named cases, one test per row.
 * Decoding takes two choices, whether '+' means a space and whether a bad escape is kept or fails
 * the whole text, and the rows cover paths (literal, reject) and queries (space, keep).
 */
#include "url_text.hpp"

#include <gtest/gtest.h>

namespace tavelmo {
namespace {

struct DecodeCase {
    const char* name;
    std::string_view text;
    PlusSign plus;
    BadEscape bad;
    // nullopt means the whole text is refused; no partly decoded text comes back.
    std::optional<std::string> expected;
};

class PercentDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecode, Decodes) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(percent_decode(c.text, c.plus, c.bad), c.expected);
}

// A kept bad escape does not stop the decoding: "%zz%41" gives "%zzA". An encoded plus stays a
// plus even where '+' means space, so "a+b%2B" gives "a b+". The NUL row passes its length, 3,
// because a plain literal would end at "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, PercentDecode,
    ::testing::Values(
        DecodeCase{"plain", "a/b.txt", PlusSign::literal, BadEscape::reject, "a/b.txt"},
        DecodeCase{"arabic", "%D8%B9", PlusSign::literal, BadEscape::reject, "\xD8\xB9"},
        DecodeCase{"mixed_case_hex", "%2f%2F", PlusSign::literal, BadEscape::reject, "//"},
        DecodeCase{"nul_decoded", "a%00b", PlusSign::literal, BadEscape::reject, std::string("a\0b", 3)},
        DecodeCase{"plus_in_path", "a+b", PlusSign::literal, BadEscape::reject, "a+b"},
        DecodeCase{"plus_in_query", "a+b%2B", PlusSign::space, BadEscape::keep, "a b+"},
        DecodeCase{"truncated_rejected", "ab%4", PlusSign::literal, BadEscape::reject, std::nullopt},
        DecodeCase{"not_hex_rejected", "%zz", PlusSign::literal, BadEscape::reject, std::nullopt},
        DecodeCase{"last_char_percent_rejected", "a%", PlusSign::literal, BadEscape::reject, std::nullopt},
        DecodeCase{"truncated_kept", "ab%4", PlusSign::space, BadEscape::keep, "ab%4"},
        DecodeCase{"not_hex_kept", "%zz%41", PlusSign::space, BadEscape::keep, "%zzA"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf8Case {
    const char* name;
    std::string text;
    bool valid;
};

class Utf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, Validates) { EXPECT_EQ(is_valid_utf8(GetParam().text), GetParam().valid); }

// The refused rows go beyond broken sequences: C0 AF is '/' spelled in two bytes, ED A0 80 is the
// surrogate U+D800, and F4 90 80 80 is U+110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8,
    ::testing::Values(Utf8Case{"ascii", "Tajawal-Bold.ttf", true}, Utf8Case{"arabic", "\xD8\xB9\xD8\xB1", true},
                      Utf8Case{"four_bytes", "\xF0\x9F\x99\x8F", true}, Utf8Case{"empty", "", true},
                      Utf8Case{"lone_continuation", "\x80", false}, Utf8Case{"invalid_lead", "\xFF", false},
                      Utf8Case{"overlong_slash", "\xC0\xAF", false}, Utf8Case{"surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"above_max", "\xF4\x90\x80\x80", false}, Utf8Case{"truncated", "\xD8", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavelmo
