// The file commands on real files, with symbolic links placed in the scope:
// dangling ones, ones that lead out, ones that stay inside, and folders on
// the way that are links.
#include "config_text.hpp"
#include "dir_walk.hpp"
#include "fs_plugin.hpp"
#include "permissions.hpp"
#include "private_folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace tavelmo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Builds a fresh folder tree for each test, with $OUT as the place the commands must not reach.
// Tests write paths with folder names, expand turns them into real paths, and state looks at the
// disk directly instead of through the commands under test.
class FsLinks : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes its unique suffix over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tavelmo-fs-XXXXXX";
        // Links above the tree, for example where /tmp is itself a link, are resolved here so that
        // they do not mix with the ones placed below.
        m_home = fs::canonical(mkdtemp(pattern)).string();
        m_folders = private_folders(m_home);
        // Added before the loop so that the folder is created with the others and expand knows its
        // name.
        m_folders["$OUT"] = m_home + "/outside";
        for (const auto& [name, dir] : m_folders) fs::create_directories(dir);
        put("$OUT/secret.txt", "keep");
        put("$APPDATA/inside.txt", "inside");
        fs::create_directories(expand("$APPDATA/real-dir"));
        // created.txt is not made here, so the link dangles. A command that followed it would
        // create the file, and the cases check that it is still absent.
        link("$APPDATA/dangle", "$OUT/created.txt");
        link("$APPDATA/to-secret", "$OUT/secret.txt");
        link("$APPDATA/to-inside", "$APPDATA/inside.txt");
        link("$APPDATA/out-dir", "$OUT");
        // The folder twin of dangle: newdir is missing, and would appear if folders were made
        // through the link.
        link("$APPDATA/dangle-dir", "$OUT/newdir");
        link("$APPDATA/in-dir", "$APPDATA/real-dir");
        auto table = PermissionTable::from_json(json::parse(k_permissions_text), m_folders);
        ASSERT_TRUE(table) << table.error();
        m_scope = table->file_scope("main");
    }
    // remove_all deletes a symbolic link itself and does not descend through it.
    void TearDown() override { fs::remove_all(m_home); }

    // "$APPDATA/x" → the folder's path; a name followed by '/', '"' or the end of the text is replaced.
    std::string expand(std::string text) const {
        // After a replacement the search resumes at the start of the inserted path, so a folder's
        // path must not contain its own name in replaceable form, or the loop would not end. The
        // path goes in unescaped, so for JSON arguments it must also hold no quote or backslash.
        for (const auto& [name, dir] : m_folders)
            for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
                const std::size_t end = at + name.size();
                // Without this test a longer name that merely begins with a known one, such as
                // "$APPDATA2", would be cut up. The quote covers a JSON argument that ends in the
                // folder name.
                if (end == text.size() || text[end] == '/' || text[end] == '"')
                    text.replace(at, name.size(), dir);
                else
                    at = end;
            }
        return text;
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk when put
    // returns. The parent folder must exist already, since a stream does not create it.
    void put(const std::string& path, const std::string& text) const { std::ofstream(expand(path)) << text; }
    // The link's own place comes first here, the reverse of create_symlink. The target need not
    // exist, but an entry already at that place makes create_symlink throw.
    void link(const std::string& at, const std::string& to) const { fs::create_symlink(expand(to), expand(at)); }

    // "absent", "link", "dir" or "file:<contents>".
    std::string state(const std::string& path) const {
        const std::string real = expand(path);
        struct stat st {};
        // lstat describes the entry itself. With stat, a dangling link would look absent and a
        // link to a file would look like the file. A missing parent folder also ends up as
        // "absent".
        if (lstat(real.c_str(), &st) != 0) return "absent";
        if (S_ISLNK(st.st_mode)) return "link";
        if (S_ISDIR(st.st_mode)) return "dir";
        std::ifstream in(real);
        return "file:" + std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_home;
    FolderVariables m_folders;
    FileScope m_scope;
};

// One command run on a fresh tree. An empty after list means that only the answer is checked.
struct LinkCase {
    const char* name;
    const char* command;
    const char* args;   // JSON; "$APPDATA/…" and "$OUT/…" are expanded
    const char* error;  // a part of the expected error, or nullptr when the command succeeds
    std::vector<std::pair<const char*, const char*>> after;  // path → state afterwards
};

TEST_F(FsLinks, LinksNeverCarryAnOperationOutOfTheScope) {
    // The expected error tells how a link was met. A link with an existing target is judged by
    // that target, hence "outside the allowed scope" for to-secret. A dangling one has no target
    // to judge and is refused as "in the way". createNew and plain mkdir fail with "File exists"
    // because the link already holds the name. rename and remove act on the last entry itself, so
    // they succeed even on links that lead out, and the target stays as it was.
    const LinkCase cases[] = {
        {"write through a dangling link", "write_text_file", R"({"path": "$APPDATA/dangle", "contents": "x"})",
         "a symbolic link is in the way", {{"$OUT/created.txt", "absent"}, {"$APPDATA/dangle", "link"}}},
        {"bytes through a dangling link", "write_file", R"({"path": "$APPDATA/dangle", "data": "eA=="})",
         "a symbolic link is in the way", {{"$OUT/created.txt", "absent"}}},
        {"create through a dangling link", "open", R"({"path": "$APPDATA/dangle", "options": {"write": true, "create": true}})",
         "a symbolic link is in the way", {{"$OUT/created.txt", "absent"}}},
        {"create-new through a dangling link", "open", R"({"path": "$APPDATA/dangle", "options": {"createNew": true, "write": true}})",
         "File exists", {{"$OUT/created.txt", "absent"}}},
        {"dangling link by base folder", "write_text_file", R"({"path": "dangle", "baseDir": "AppData", "contents": "x"})",
         "a symbolic link is in the way", {{"$OUT/created.txt", "absent"}}},
        {"folder made on a dangling link", "mkdir", R"({"path": "$APPDATA/dangle"})", "File exists",
         {{"$OUT/created.txt", "absent"}, {"$APPDATA/dangle", "link"}}},
        {"read through a dangling link", "read_text_file", R"({"path": "$APPDATA/dangle"})", "a symbolic link is in the way", {}},
        {"write through a link to an outside file", "write_text_file", R"({"path": "$APPDATA/to-secret", "contents": "x"})",
         "outside the allowed scope", {{"$OUT/secret.txt", "file:keep"}}},
        {"read through a link to an outside file", "read_text_file", R"({"path": "$APPDATA/to-secret"})", "outside the allowed scope", {}},
        {"write through a link that stays inside", "write_text_file", R"({"path": "$APPDATA/to-inside", "contents": "new"})", nullptr,
         {{"$APPDATA/inside.txt", "file:new"}, {"$APPDATA/to-inside", "link"}}},
        {"rename onto a dangling link replaces the link", "rename",
         R"({"oldPath": "$APPDATA/inside.txt", "newPath": "$APPDATA/dangle"})", nullptr,
         {{"$APPDATA/dangle", "file:inside"}, {"$APPDATA/inside.txt", "absent"}, {"$OUT/created.txt", "absent"}}},
        {"rename moves a link, not its target", "rename", R"({"oldPath": "$APPDATA/to-secret", "newPath": "$APPDATA/moved"})", nullptr,
         {{"$APPDATA/moved", "link"}, {"$APPDATA/to-secret", "absent"}, {"$OUT/secret.txt", "file:keep"}}},
        {"rename out through a folder link", "rename", R"({"oldPath": "$APPDATA/inside.txt", "newPath": "$APPDATA/out-dir/x"})",
         "outside the allowed scope", {{"$APPDATA/inside.txt", "file:inside"}, {"$OUT/x", "absent"}}},
        {"remove a dangling link", "remove", R"({"path": "$APPDATA/dangle"})", nullptr, {{"$APPDATA/dangle", "absent"}}},
        {"remove a link to an outside file removes the link", "remove", R"({"path": "$APPDATA/to-secret"})", nullptr,
         {{"$APPDATA/to-secret", "absent"}, {"$OUT/secret.txt", "file:keep"}}},
        {"remove a link to an inside file removes the link", "remove", R"({"path": "$APPDATA/to-inside"})", nullptr,
         {{"$APPDATA/to-inside", "absent"}, {"$APPDATA/inside.txt", "file:inside"}}},
        {"remove recursively a link to an outside folder", "remove", R"({"path": "$APPDATA/out-dir", "recursive": true})", nullptr,
         {{"$APPDATA/out-dir", "absent"}, {"$OUT/secret.txt", "file:keep"}}},
        {"write below a folder link that leads out", "write_text_file", R"({"path": "$APPDATA/out-dir/x", "contents": "x"})",
         "outside the allowed scope", {{"$OUT/x", "absent"}}},
        {"write below a dangling folder link", "write_text_file", R"({"path": "$APPDATA/dangle-dir/x", "contents": "x"})",
         "a symbolic link is in the way", {{"$OUT/newdir", "absent"}}},
        {"folders made below a dangling folder link", "mkdir", R"({"path": "$APPDATA/dangle-dir/sub", "recursive": true})",
         "a symbolic link is in the way", {{"$OUT/newdir", "absent"}}},
        {"write below a folder link that stays inside", "write_text_file", R"({"path": "$APPDATA/in-dir/x", "contents": "x"})", nullptr,
         {{"$APPDATA/real-dir/x", "file:x"}}},
        {"folders made below app data", "mkdir", R"({"path": "$APPDATA/a/b/c", "recursive": true})", nullptr, {{"$APPDATA/a/b/c", "dir"}}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases move, overwrite and delete entries, so each gets a new tree. The first pass
        // discards the tree the framework made, and the framework's own TearDown removes the last
        // one.
        TearDown();
        SetUp();
        // The arguments are expanded only now because SetUp has just chosen a new home with a
        // different path.
        auto answer = run_fs_command(c.command, json::parse(expand(c.args)), m_scope, m_folders);
        if (c.error) {
            // The message after << is evaluated only when the check fails, which here means that a
            // value is present to print.
            EXPECT_FALSE(answer) << "answered " << answer.value().dump();
            if (!answer) {
                EXPECT_NE(answer.error().find(c.error), std::string::npos) << answer.error();
            }
        } else {
            EXPECT_TRUE(answer) << answer.error();
        }
        // Checked after refusals too: a command that reports an error must not have left anything
        // behind.
        for (const auto& [path, expected] : c.after) EXPECT_EQ(state(path), expected) << path;
    }
}

TEST_F(FsLinks, ExistsAnswersForTheEntryItself) {
    // The link's target is missing, yet the answer is true, because the link is an entry of its
    // own.
    EXPECT_EQ(run_fs_command("exists", {{"path", expand("$APPDATA/dangle")}}, m_scope, m_folders).value(), json(true));
    // A missing folder on the way, and below it a plain file used as a folder, give false and not
    // an error.
    EXPECT_EQ(run_fs_command("exists", {{"path", expand("$APPDATA/none/x")}}, m_scope, m_folders).value(), json(false));
    EXPECT_EQ(run_fs_command("exists", {{"path", expand("$APPDATA/inside.txt/x")}}, m_scope, m_folders).value(), json(false));
}

// A link that appears on the way after the path was checked (the check saw a
// folder) is refused when the folder is opened.
TEST_F(FsLinks, FolderSwappedForALinkAfterTheCheckIsRefused) {
    const std::string checked = expand("$APPDATA/real-dir/x");
    // remove takes only an empty folder, and real-dir is still empty here. It has to go before a
    // link can take its name.
    fs::remove(expand("$APPDATA/real-dir"));
    link("$APPDATA/real-dir", "$OUT");
    auto parent = ParentDir::open(checked, MissingFolders::refuse);
    ASSERT_FALSE(parent);
    EXPECT_EQ(parent.error(), "a symbolic link is in the way");
    // Permission to create missing folders must not extend through a link: newdir would otherwise
    // be made in $OUT on the way to a/b.
    auto created = ParentDir::open(expand("$APPDATA/dangle-dir/a/b"), MissingFolders::create);
    ASSERT_FALSE(created);
    EXPECT_EQ(state("$OUT/newdir"), "absent");
}

TEST_F(FsLinks, ReadDirReportsLinksAsLinks) {
    auto listing = run_fs_command("read_dir", {{"path", expand("$APPDATA")}}, m_scope, m_folders);
    ASSERT_TRUE(listing) << listing.error();
    // Indexed by name so that the checks do not depend on the listing's order. A missing entry
    // reads as null and fails the comparison.
    std::map<std::string, json> by_name;
    for (const json& entry : *listing) by_name[entry["name"]] = entry;
    EXPECT_EQ(by_name["dangle"], (json{{"name", "dangle"}, {"isDirectory", false}, {"isFile", false}, {"isSymlink", true}}));
    // isDirectory describes what the link leads to, while isSymlink describes the entry, so both
    // are true here. For dangle there is no target, and both kinds are false.
    EXPECT_EQ(by_name["in-dir"], (json{{"name", "in-dir"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", true}}));
    EXPECT_EQ(by_name["inside.txt"], (json{{"name", "inside.txt"}, {"isDirectory", false}, {"isFile", true}, {"isSymlink", false}}));
}

}  // namespace
}  // namespace tavelmo
