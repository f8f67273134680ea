/*
 * Checks how window labels are matched against patterns and how a permission table read from JSON
 * combines its capabilities. A command is granted when a capability matching the label allows it
 * and no matching one denies it. A malformed text gives an error instead of a table.
 */
#include "permissions.hpp"

#include <gtest/gtest.h>

namespace tavelmo {

TEST(LabelPatterns, GlobOverLabels) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    } cases[] = {
        {"main", "main", true},           {"main", "main2", false},           {"output-*", "output-pr-main", true},
        {"output-*", "output-", true},    {"output-*", "outputx", false},     {"*", "anything", true},
        {"pptx-worker", "pptx-worker", true}, {"pptx-worker", "pptx-worker-2", false}, {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
    };
    // A star may stand for nothing, so "output-*" matches "output-". The pattern must cover the
    // whole label: "main" does not match "main2", and "aXbY" fails for want of a final c.
    for (const auto& c : cases) EXPECT_EQ(label_matches(c.pattern, c.label), c.matches) << c.pattern << " ~ " << c.label;
}

TEST(PermissionTable, GrantsByWindowPatternDenyWins) {
    auto table = PermissionTable::from_json(nlohmann::json::parse(R"({"capabilities": [
        {"identifier": "all", "windows": ["main", "output-*"], "allow": {"event": ["emit", "emit_to"], "process": ["restart"]}},
        {"identifier": "narrow", "windows": ["output-*"], "deny": {"event": ["emit_to"]}}
    ]})"));
    // "output-pr-main" matches both capabilities and "main" just the first, so the deny of emit_to
    // reaches only the output window.
    ASSERT_TRUE(table) << table.error();
    EXPECT_TRUE(table->allows("main", "event", "emit_to"));
    EXPECT_TRUE(table->allows("output-pr-main", "event", "emit"));
    EXPECT_FALSE(table->allows("output-pr-main", "event", "emit_to"));  // deny wins
    EXPECT_FALSE(table->allows("main", "process", "exit"));             // not granted
    EXPECT_TRUE(table->allows("main", "process", "restart"));
    EXPECT_FALSE(table->allows("pptx-worker", "event", "emit"));        // no capability names it
}

TEST(PermissionTable, MalformedTablesAreErrors) {
    // Each text is valid JSON, so parse succeeds and the refusal has to come from from_json.
    for (const char* text : {R"({})", R"({"capabilities": {}})", R"({"capabilities": [{"windows": []}]})",
                             R"({"capabilities": [{"windows": ["main"], "allow": {"event": "emit"}}]})",
                             R"({"capabilities": [{"windows": [1]}]})"}) {
        auto table = PermissionTable::from_json(nlohmann::json::parse(text));
        EXPECT_FALSE(table) << text;
    }
}

}  // namespace tavelmo
