/*
 * Loads the compiled-in permission tables over a private folder tree and asks them what each
 * window label may do with files, service commands and events. A file question takes two steps in
 * a fixed order: canonical_path first resolves links and parent segments, then the label's file
 * scope judges the resulting path. Judging the path as written would let a link or ".." lead out
 * of a granted folder. The fixture rebuilds the tree and the table for each test. The check of
 * external addresses at the end uses neither.
 */
#include "config_text.hpp"
#include "fs_scope.hpp"
#include "permissions.hpp"
#include "private_folders.hpp"
#include "scheme.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace tavelmo {
namespace {

namespace fs = std::filesystem;

// The program's folders under a private home, and the compiled-in permission tables.
class Scope : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavelmo-scope-XXXXXX";
        // The path is kept as mkdtemp gives it, so a test that compares it with a canonical result
        // has to resolve it first.
        m_home = mkdtemp(pattern);
        m_folders = private_folders(m_home);
        for (const auto& [name, dir] : m_folders) fs::create_directories(dir);
        fs::create_directories(m_home + "/Documents");
        // A neighbour whose name continues that of a program folder. Comparing paths as plain text
        // prefixes, without regard to the separator, would let it in.
        fs::create_directories(m_home + "/data/com.tavelmo.app-evil");
        // Placed after the loop because the app data folder must exist before a link can be put
        // into it.
        fs::create_directory_symlink("/etc", m_folders["$APPDATA"] + "/link-out");
        auto table = PermissionTable::from_json(nlohmann::json::parse(k_permissions_text), m_folders);
        ASSERT_TRUE(table) << table.error();
        m_table = std::move(*table);
    }
    // The link to /etc is removed as a link; remove_all does not enter its target.
    void TearDown() override { fs::remove_all(m_home); }

    std::string expand(std::string path) const {
        // Only a name at the start counts, either alone or followed by '/', so a name that begins
        // a longer one does not match. "~/Documents/x" becomes the home plus "/Documents/x", and a
        // path such as "/" is returned unchanged.
        for (const auto& [name, dir] : m_folders)
            if (path.starts_with(name + "/") || path == name) return dir + path.substr(name.size());
        if (path.starts_with("~")) return m_home + path.substr(1);
        return path;
    }

    std::string m_home;
    FolderVariables m_folders;
    PermissionTable m_table;
};

// One question to the table: may the window with this label access this path in this way?
struct ScopeCase {
    const char* name;
    const char* label;
    const char* path;  // "$APPDATA/…", "~/…" or as given
    FileAccess access;
    bool allowed;
};

TEST_F(Scope, FileAccessByWindowAndFolder) {
    // Removing counts as write access. create_dir is a separate grant: main may create the app
    // config folder itself but nothing below it. In "parent segments out" the three ".." climb
    // from tavelmo past app data and data to the home, so the path ends in Documents. "%2f" is not
    // decoded, so that path is one odd file name directly inside app data.
    const ScopeCase cases[] = {
        {"settings in app data", "main", "$APPDATA/tavelmo/settings.json", FileAccess::write, true},
        {"settings in documents", "main", "~/Documents/settings.json", FileAccess::write, false},
        {"output window writes nothing", "output-pr-main", "$APPDATA/tavelmo/settings.json", FileAccess::write, false},
        {"output window reads nothing", "output-pr-main", "$APPDATA/tavelmo/settings.json", FileAccess::read, false},
        {"read app log", "main", "$APPLOG/run.log", FileAccess::read, true},
        {"remove in app log", "main", "$APPLOG/run.log", FileAccess::write, false},
        {"write app config", "main", "$APPCONFIG/x.json", FileAccess::write, false},
        {"create app config folder", "main", "$APPCONFIG", FileAccess::create_dir, true},
        {"create below app config", "main", "$APPCONFIG/sub", FileAccess::create_dir, false},
        {"create below app data", "main", "$APPDATA/tavelmo", FileAccess::create_dir, true},
        {"cache for main", "main", "$APPCACHE/slides/0123456789abcdef/slides.pdf", FileAccess::write, true},
        {"parent segments out", "main", "$APPDATA/tavelmo/../../../Documents/x", FileAccess::write, false},
        {"parent segments staying in", "main", "$APPDATA/a/../tavelmo/settings.json", FileAccess::write, true},
        {"doubled separators", "main", "$APPDATA//tavelmo///settings.json", FileAccess::write, true},
        {"symlink that leads out", "main", "$APPDATA/link-out/passwd", FileAccess::read, false},
        {"encoded separators are plain names", "main", "$APPDATA/..%2f..%2fetc%2fpasswd", FileAccess::write, true},
        {"sibling sharing the folder's name", "main", "~/data/com.tavelmo.app-evil/x.json", FileAccess::write, false},
        {"the root", "main", "/", FileAccess::read, false},
        {"reader writes app data", "pptx-worker", "$APPDATA/tavelmo/settings.json", FileAccess::write, false},
        {"reader reads app data", "pptx-worker", "$APPDATA/tavelmo/settings.json", FileAccess::read, false},
        {"reader writes its cache", "pptx-worker", "$APPCACHE/slides/0123456789abcdef/slide-1.png", FileAccess::write, true},
        {"unknown window", "intruder", "$APPDATA/tavelmo/settings.json", FileAccess::read, false},
    };
    for (const ScopeCase& c : cases) {
        // This must succeed for refused cases too, so that the refusal comes from the scope. Most
        // of these files do not exist, and a missing file is no error here.
        auto canonical = canonical_path(expand(c.path), std::nullopt);
        ASSERT_TRUE(canonical) << c.name << ": " << canonical.error();
        // An unknown label still yields a scope that can be asked, and it refuses the read.
        EXPECT_EQ(m_table.file_scope(c.label).allows(*canonical, c.access), c.allowed) << c.name << " (" << *canonical << ")";
    }
}

TEST_F(Scope, CanonicalPaths) {
    // A base is required for a relative path and rejected for an absolute one.
    EXPECT_FALSE(canonical_path("tavelmo/settings.json", std::nullopt)) << "a relative path without a base";
    EXPECT_FALSE(canonical_path("/abs", std::string("/base"))) << "an absolute path with a base";
    // The length is given because a string built from the literal alone would stop at the NUL and
    // hold just "a".
    EXPECT_FALSE(canonical_path(std::string("a\0b", 3), std::string("/base")));
    // App data lies two levels below the home, so "../.." arrives at the home and x is directly
    // inside it. Leaving the base is not an error at this step; refusing such a path is left to
    // the scope.
    auto under_base = canonical_path("../../x", m_folders["$APPDATA"]);
    ASSERT_TRUE(under_base);
    EXPECT_EQ(*under_base, fs::canonical(m_home).string() + "/x");
    auto through_link = canonical_path(m_folders["$APPDATA"] + "/link-out/hostname", std::nullopt);
    ASSERT_TRUE(through_link);
    EXPECT_EQ(*through_link, "/etc/hostname");
}

// Grants are made per command, not per service: pptx-worker may use emit_to but not emit, and main
// may restart the process but not exit it.
TEST_F(Scope, ServiceGrants) {
    struct Case {
        const char* label;
        const char* service;
        const char* command;
        bool allowed;
    } cases[] = {
        {"main", "process", "restart", true},        {"main", "process", "exit", false},
        {"main", "shell", "open", true},             {"main", "fs", "write_text_file", true},
        {"main", "webview", "create_webview_window", true},
        {"output-pr-main", "webview", "create_webview_window", false},
        {"output-pr-main", "window", "set_fullscreen", true},
        {"output-pr-main", "process", "restart", false},
        {"pptx-worker", "fs", "write_text_file", true},  // its scope keeps it to the cache
        {"pptx-worker", "process", "restart", false},    {"pptx-worker", "shell", "open", false},
        {"pptx-worker", "event", "emit", false},         {"pptx-worker", "event", "emit_to", true},
        {"main", "deep-link", "get_current", false},     {"main", "updater", "check", false},
    };
    for (const auto& c : cases) EXPECT_EQ(m_table.allows(c.label, c.service, c.command), c.allowed) << c.label << " " << c.service << "." << c.command;

    EXPECT_TRUE(m_table.acts_on_any_window("main"));
    EXPECT_FALSE(m_table.acts_on_any_window("output-pr-main"));
    EXPECT_FALSE(m_table.acts_on_any_window("pptx-worker"));
    // Sender, event and target all count. The worker's done event may go to main; changing only
    // the target or only the event is enough to have it refused.
    EXPECT_TRUE(m_table.may_emit("pptx-worker", "pptx-worker-done", "main"));
    EXPECT_FALSE(m_table.may_emit("pptx-worker", "pptx-worker-done", "output-pr-main"));
    EXPECT_FALSE(m_table.may_emit("pptx-worker", "live-content", "main"));
    EXPECT_FALSE(m_table.may_emit("pptx-worker", "pptx-worker-done", ""));
    EXPECT_TRUE(m_table.may_emit("main", "live-content", "output-pr-main"));
}

// The scheme alone does not decide: "https:nohost" has an accepted one but lacks the "//" and
// host. Plain paths and file addresses are refused because they name things on this machine.
TEST(Opener, OnlyWebMailAndPhoneAddresses) {
    for (const char* ok : {"https://example.org/help", "http://example.org", "mailto:a@example.org", "tel:+20100"})
        EXPECT_TRUE(is_external_address(ok)) << ok;
    for (const char* bad : {"/usr/bin/xterm", "file:///usr/bin/xterm", "javascript:alert(1)", "smb://host/share", "https:nohost", "", "ht tp://x"})
        EXPECT_FALSE(is_external_address(bad)) << bad;
}

}  // namespace
}  // namespace tavelmo
