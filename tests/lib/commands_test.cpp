/*
 * Drives the program's commands through the same dispatch a page's call takes, against an
 * application without windows, and compares the JSON value or the error text that comes back. A
 * table of rows covers argument checks and plain answers; separate tests cover exact names, which
 * window may call what, the remote state, file checks and the crash slot. The fixture builds a new
 * application for each test, so state managed in one is absent in the next. Two further tests need
 * no application and check the rule for listing font families.
 */
#include "commands/command_bodies.hpp"
#include "commands/table.hpp"
#include "main_thread.hpp"
#include "remote/app_state.hpp"
#include "system_fonts.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace tavelmo {
namespace {

using nlohmann::json;

struct Captured : Invocation::Replier {
    // The slot is shared because the replier itself moves into the invocation; the caller keeps
    // this pointer to read the answer later.
    std::shared_ptr<std::optional<Result<json>>> out = std::make_shared<std::optional<Result<json>>>();
    void answer(Result<json> result) override { out->emplace(std::move(result)); }
};

class Commands : public testing::Test {
protected:
    // Marks the thread once, before any test dispatches, as the one that also runs the main loop
    // in call().
    static void SetUpTestSuite() { mark_main_thread(); }
    void SetUp() override {
        auto context = build_app_context();
        ASSERT_TRUE(context) << context.error();
        m_app = App::headless(std::move(*context));
    }

    // Dispatches like the bridge does and waits for the answer (async ones come back through the main loop).
    std::optional<Result<json>> call(const std::string& command, json args, const std::string& label = "main") {
        auto replier = std::make_unique<Captured>();
        // Taken before the move below, after which replier is null.
        auto out = replier->out;
        auto invocation = std::make_shared<Invocation>(*m_app, label, command, std::move(args), std::move(replier));
        // False means no command has this name. That gives nullopt, which differs from a command
        // that was found and answered with an error.
        if (!dispatch_command(invocation)) return std::nullopt;
        // Drops the test's own reference, so while the answer is pending the invocation lives only
        // through what the command kept.
        invocation.reset();
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!out->has_value() && std::chrono::steady_clock::now() < end) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Still empty if twenty seconds passed, so a command that never answers also shows up as
        // nullopt.
        return *out;
    }

    std::unique_ptr<App> m_app;
};

// One row of the table. The error decides: when it is set, value is not read. A value of "null" is
// JSON text for a null answer and differs from nullptr, which stands for no value expected.
struct Row {
    const char* name;
    const char* command;
    const char* args;
    const char* value;  // the answer as JSON text, or nullptr when an error is expected
    const char* error;  // the error text expected, or nullptr
};

// Joins the fixture with the row parameter, so each row runs against its own application.
class CommandTable : public Commands, public testing::WithParamInterface<Row> {};

TEST_P(CommandTable, ArgumentsAreCheckedBeforeAnyWork) {
    const Row& row = GetParam();
    auto answer = call(row.command, json::parse(row.args));
    ASSERT_TRUE(answer.has_value()) << "not found: " << row.command;
    if (row.error) {
        ASSERT_FALSE(*answer) << answer->value().dump();
        EXPECT_EQ(answer->error(), row.error);
    } else {
        ASSERT_TRUE(*answer) << answer->error();
        EXPECT_EQ(answer->value(), json::parse(row.value));
    }
}

// Rows come in groups: a missing argument, one of the wrong type, and a good call. Where a good
// call answers "unavailable", the text shows that the arguments passed their check and the command
// itself declined; "nonce": 5 gets the argument error instead, while a null or absent nonce
// passes. The "without_state" rows rely on the fixture managing no remote state. The platform_info
// row holds only on 64-bit x86 Linux.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandTable,
    testing::Values(
        Row{"dev_log", "dev_log", R"({"msg": "x"})", "null", nullptr},
        Row{"dev_log_missing", "dev_log", "{}", nullptr, "dev_log: missing 'msg'"},
        Row{"dev_log_wrong_type", "dev_log", R"({"msg": 1})", nullptr, "dev_log: 'msg' must be a string"},
        Row{"paths_exist_missing", "paths_exist", "{}", nullptr, "paths_exist: missing 'paths'"},
        Row{"paths_exist_wrong_type", "paths_exist", R"({"paths": [1]})", nullptr, "paths_exist: 'paths' must be a list of strings"},
        Row{"apple_sign_in", "apple_sign_in", "{}", nullptr, "unavailable"},
        Row{"apple_sign_in_null_nonce", "apple_sign_in", R"({"nonce": null})", nullptr, "unavailable"},
        Row{"apple_sign_in_wrong_type", "apple_sign_in", R"({"nonce": 5})", nullptr, "apple_sign_in: 'nonce' must be a string or null"},
        Row{"platform_info", "platform_info", "{}", R"("linux x86_64")", nullptr},
        Row{"set_live_menu_without_menu", "set_live_menu", R"({"live": true, "allLive": false})", "null", nullptr},
        Row{"set_live_menu_missing", "set_live_menu", R"({"allLive": false})", nullptr, "set_live_menu: missing 'live'"},
        Row{"set_live_menu_text_true", "set_live_menu", R"({"live": true, "allLive": "true"})", nullptr, "set_live_menu: 'allLive' must be a boolean"},
        Row{"get_remote_pin_without_state", "get_remote_pin", "{}", nullptr, "get_remote_pin: the remote state is not registered"},
        Row{"remote_open_lan_without_state", "remote_open_lan", "{}", nullptr, "remote_open_lan: the remote state is not registered"},
        Row{"regenerate_without_state", "regenerate_remote_pin", "{}", nullptr, "regenerate_remote_pin: the remote state is not registered"},
        Row{"push_without_state", "remote_push_state", R"({"payload": "{}"})", nullptr, "remote_push_state: the remote state is not registered"},
        Row{"slide_pages_dir", "slide_pages_dir", R"({"path": "/a.pdf"})", nullptr, "unavailable"},
        Row{"slide_pages_dir_missing", "slide_pages_dir", "{}", nullptr, "slide_pages_dir: missing 'path'"},
        Row{"pptx_builtin_dir", "pptx_builtin_dir", R"({"path": 3})", nullptr, "pptx_builtin_dir: 'path' must be a string"},
        Row{"is_store_install", "is_store_install", "{}", "false", nullptr},
        Row{"store_update_check", "store_update_check", "{}", "null", nullptr},
        Row{"store_update_install", "store_update_install", "{}", nullptr, "Microsoft Store updates exist on Windows only"},
        Row{"close_output_window_none", "close_output_window", R"({"label": "output-none"})", "null", nullptr},
        Row{"close_output_window_main", "close_output_window", R"({"label": "main"})", "null", nullptr},
        Row{"close_output_window_missing", "close_output_window", "{}", nullptr, "close_output_window: missing 'label'"},
        Row{"convert", "convert_pptx_to_pdf", R"({"path": "/a.pptx"})", nullptr, "unavailable"},
        Row{"take_renderer_crash", "take_renderer_crash", "{}", "null", nullptr},
        Row{"import_src_only", "import_template_media", R"({"src": "/a.png"})", nullptr, "unavailable"},
        Row{"import_folder_null", "import_template_media", R"({"src": "/a.png", "folder": null})", nullptr, "unavailable"},
        Row{"import_folder_wrong", "import_template_media", R"({"src": "/a.png", "folder": 3})", nullptr,
            "import_template_media: 'folder' must be a string or null"},
        Row{"memory_low", "set_webview_memory_low", R"({"label": "output-x", "low": true})", "null", nullptr},
        Row{"memory_low_wrong", "set_webview_memory_low", R"({"label": "output-x", "low": "yes"})", nullptr,
            "set_webview_memory_low: 'low' must be a boolean"},
        Row{"visible_main", "set_output_window_visible", R"({"label": "main", "visible": true})", "null", nullptr},
        Row{"visible_missing", "set_output_window_visible", R"({"label": "output-x"})", nullptr, "set_output_window_visible: missing 'visible'"},
        Row{"keep_rendering", "keep_rendering_when_hidden", "{}", "null", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Commands, NamesMatchExactly) {
    // Wrong case, a space at either end, a bare prefix, the empty name and a plugin command must
    // all miss: lookup neither trims, folds case nor matches part of a name.
    for (const char* name : {"Platform_info", "platform_info ", " platform_info", "platform", "", "plugin:fs|exists"})
        EXPECT_FALSE(call(name, json::object()).has_value()) << "'" << name << "'";
    // Pins the table's size, so adding or removing a command means changing this number too.
    EXPECT_EQ(command_table().size(), 24u);
}

TEST_F(Commands, WindowServicesAnswerOnlyTheOperatorWindow) {
    for (const char* command : {"close_output_window", "set_output_window_visible", "set_webview_memory_low"}) {
        // The arguments hold every field the three commands read, so a missing one cannot be the
        // cause of the error. The caller names its own window and is still refused.
        auto answer = call(command, {{"label", "output-a"}, {"visible", true}, {"low", true}}, "output-a");
        ASSERT_TRUE(answer.has_value());
        ASSERT_FALSE(*answer) << command;
        EXPECT_NE(answer->error().find("only the operator window"), std::string::npos) << answer->error();
    }
}

// The hidden presentation reader renders files from outside: of the program's
// commands it reaches only the one that keeps its page rendering, and is
// refused before its arguments are read. Other windows reach them all.
TEST_F(Commands, ReaderReachesOnlyKeepRendering) {
    // Walks the table itself, so a command added later is held to the rule without a change here.
    for (const CommandEntry& entry : command_table()) {
        const std::string name = entry.name;
        // The empty arguments prove the order: a command such as dev_log would answer "missing
        // 'msg'" if it read them before looking at the window.
        auto answer = call(name, json::object(), "pptx-worker");
        ASSERT_TRUE(answer.has_value()) << name;
        if (name == "keep_rendering_when_hidden") {
            EXPECT_TRUE(*answer) << answer->error();
            continue;
        }
        ASSERT_FALSE(*answer) << name << " answered " << answer->value().dump();
        EXPECT_EQ(answer->error(), name + " not allowed for window 'pptx-worker'");
    }
    // The last label begins with the reader's name and still gets an answer, so the label is
    // compared whole and not by prefix.
    for (const char* label : {"main", "output-pr-main", "pptx-worker-2"}) {
        auto answer = call("platform_info", json::object(), label);
        ASSERT_TRUE(answer && *answer) << label;
    }
}

TEST_F(Commands, ManagedRemoteStateIsFoundOnTheFirstCall) {
    std::vector<std::string> events;
    auto state = std::make_shared<remote::AppState>([&](const std::string& event, json) { events.push_back(event); });
    // Managed after the application was built and before the first call, which must already find
    // it.
    m_app->manage(state);
    auto pin = call("get_remote_pin", json::object());
    ASSERT_TRUE(pin && *pin);
    EXPECT_EQ(pin->value().get<std::string>().size(), 4u);
    auto fresh = call("regenerate_remote_pin", json::object());
    ASSERT_TRUE(fresh && *fresh);
    // The pin read back must be the one just handed out. It is not compared with the earlier pin.
    EXPECT_EQ(call("get_remote_pin", json::object())->value(), fresh->value());
    // Nobody listening: the push is dropped and still answers null.
    EXPECT_EQ(call("remote_push_state", {{"payload", R"({"type":"delta"})"}})->value(), json());
}

TEST_F(Commands, PathsExistMeansRegularFilesInOrder) {
    char pattern[] = "/tmp/tavelmo-paths-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::ofstream(dir + "/a.mp4") << "x";
    // Five paths in, five answers out: a folder, a missing file and the empty path are false, and
    // the repeated file is answered twice, so a page can match answers to paths by index.
    auto answer = call("paths_exist", {{"paths", {dir + "/a.mp4", dir, dir + "/missing", "", dir + "/a.mp4"}}});
    ASSERT_TRUE(answer && *answer);
    EXPECT_EQ(answer->value(), json::parse("[true, false, false, false, true]"));
    std::filesystem::remove_all(dir);
}

TEST_F(Commands, RendererCrashIsHandedOutOnce) {
    // The slot is filled without going through m_app, so it outlasts one fixture. The second take
    // shows it was emptied, which also leaves it clear for the table row that expects null.
    RendererCrashSlot::put("the web content process crashed");
    EXPECT_EQ(call("take_renderer_crash", json::object())->value(), json("the web content process crashed"));
    EXPECT_EQ(call("take_renderer_crash", json::object())->value(), json());
}

TEST(SystemFonts, ListRule) {
    // Nine names become five: spaces around a name are trimmed before duplicates go, and blank
    // names and those starting with a dot are dropped. The order is by bytes, so "Zeta" comes
    // before "abc" and the Arabic name, whose bytes lie above ASCII, comes last.
    EXPECT_EQ(family_list({"  Noto Sans ", "Noto Sans", ".Hidden", "", "   ", "abc", "Zeta", "تجوال", "DejaVu Sans"}),
              (std::vector<std::string>{"DejaVu Sans", "Noto Sans", "Zeta", "abc", "تجوال"}));
}

TEST(SystemFonts, FromAFontconfigSetUpByTheTest) {
    const std::filesystem::path source = "/usr/share/fonts/truetype/dejavu";
    if (!std::filesystem::exists(source / "DejaVuSans.ttf")) GTEST_SKIP() << "DejaVu fonts are not installed";
    char pattern[] = "/tmp/tavelmo-fonts-XXXXXX";
    std::filesystem::path dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir / "fonts");
    // The regular and bold files belong to one family, so three files must give two names.
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSerif.ttf"})
        if (std::filesystem::exists(source / file)) std::filesystem::copy_file(source / file, dir / "fonts" / file);
    // The configuration names only the copied fonts, which keeps the machine's own out of the
    // list, and puts the cache inside the temporary folder so that it is removed too.
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><dir>"
                                      << (dir / "fonts").string() << "</dir><cachedir>" << (dir / "cache").string()
                                      << "</cachedir></fontconfig>";
    // Set before the list is read and unset right after, so later tests in this process see the
    // usual configuration.
    setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    auto families = system_font_families();
    unsetenv("FONTCONFIG_FILE");
    std::filesystem::remove_all(dir);
    std::vector<std::string> expected{"DejaVu Sans"};
    // Follows the copy above, which skips a file that is not installed.
    if (std::filesystem::exists(source / "DejaVuSerif.ttf")) expected.push_back("DejaVu Serif");
    EXPECT_EQ(families, expected);
}

}  // namespace
}  // namespace tavelmo
