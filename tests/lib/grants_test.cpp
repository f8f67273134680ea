// The permission tables against what the program really answers: a grant
// names only a command some handler answers, and every command a handler
// answers is granted to some window. Output windows get only what the output
// page calls.
#include "config.hpp"
#include "core_services.hpp"
#include "main_thread.hpp"
#include "permissions.hpp"
#include "run.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace tavelmo {
namespace {

using nlohmann::json;
using Commands = std::map<std::string, std::set<std::string>>;

// Joins two sources into one map: the commands of the core services and those each plugin of the
// builder declares. Indexing by plugin name creates a missing entry and merges into an existing
// one. A plugin that declares no command adds no entry here.
Commands handled_commands() {
    Commands handled = core_service_commands();
    AppBuilder builder = make_app_builder();
    for (const auto& plugin : builder.plugins())
        for (const auto& command : plugin->commands()) handled[plugin->name()].insert(command);
    return handled;
}

// Reads the permissions carried by the application context, with folder variables built from the
// configured identifier, so the tests check the program's own grants and not a copy. EXPECT stands
// here because googletest's ASSERT macros return void and cannot be used in a function with a
// result.
PermissionTable program_table() {
    auto context = build_app_context();
    EXPECT_TRUE(context) << context.error();
    auto table = PermissionTable::from_json(context->permissions, folder_variables(context->config.identifier));
    EXPECT_TRUE(table) << table.error();
    return std::move(*table);
}

TEST(Grants, NameOnlyWhatAHandlerAnswersAndEveryHandlerIsGranted) {
    const Commands handled = handled_commands();
    Commands granted;
    const PermissionTable table = program_table();
    for (const auto& capability : table.capabilities()) {
        // Deny lists are walked as well as allow lists, so a misspelt name in a deny entry fails
        // the test too.
        for (const auto* grants : {&capability.allow, &capability.deny})
            for (const auto& [service, commands] : *grants)
                for (const auto& command : commands) {
                    granted[service].insert(command);
                    // The count check comes first because at() throws for a service that has no
                    // handlers, and the test would then stop before naming the other bad entries.
                    EXPECT_TRUE(handled.count(service) && handled.at(service).count(command))
                        << "capability '" << capability.identifier << "' names " << service << "." << command << ", which nothing answers";
                }
    }
    for (const auto& [service, commands] : handled)
        for (const auto& command : commands)
            EXPECT_TRUE(granted.count(service) && granted.at(service).count(command))
                << service << "." << command << " has a handler but no window is granted it";
}

TEST(Grants, OutputWindowsGetWhatTheOutputPageCalls) {
    const PermissionTable table = program_table();
    // The allowed rows lie in two services. The window service appears on both sides,
    // set_fullscreen allowed and hide refused, which shows that a grant covers single commands and
    // not a whole service.
    struct Case {
        const char* service;
        const char* command;
        bool allowed;
    } cases[] = {
        {"event", "listen", true},          {"event", "emit", true},           {"event", "emit_to", true},
        {"window", "is_fullscreen", true},  {"window", "set_fullscreen", true}, {"fs", "write_text_file", false},
        {"fs", "read_text_file", false},    {"fs", "remove", false},            {"process", "restart", false},
        {"shell", "open", false},           {"dialog", "open", false},          {"webview", "create_webview_window", false},
        {"window", "hide", false},          {"window", "destroy", false},       {"media", "register_bytes", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.allows("output-pr-main", c.service, c.command), c.allowed) << c.service << "." << c.command;
    // Being allowed to call event.emit does not settle which events may go out. The table also
    // decides by event name and target, so menu-cmd is refused although emit itself is granted.
    EXPECT_TRUE(table.may_emit("output-pr-main", "output-key", "main"));
    EXPECT_TRUE(table.may_emit("output-pr-main", "output-window-ready", ""));
    EXPECT_FALSE(table.may_emit("output-pr-main", "live-content", "output-pr-other"));
    EXPECT_FALSE(table.may_emit("output-pr-main", "menu-cmd", ""));
    EXPECT_FALSE(table.acts_on_any_window("output-pr-main"));
}

// Holds the answer behind a shared pointer, so the test can still read it after the invocation has
// destroyed the replier. An empty optional means that no answer has come yet.
struct Captured : Invocation::Replier {
    std::shared_ptr<std::optional<Result<json>>> out = std::make_shared<std::optional<Result<json>>>();
    void answer(Result<json> result) override { out->emplace(std::move(result)); }
};

// Through the framework's dispatcher, as the bridge hands a page's call over.
TEST(Grants, OutputWindowFileWriteIsRefused) {
    mark_main_thread();
    auto context = build_app_context();
    ASSERT_TRUE(context) << context.error();
    auto app = App::headless(std::move(*context));
    auto replier = std::make_unique<Captured>();
    // The shared pointer must be copied before the replier is moved into the invocation.
    auto out = replier->out;
    auto call = std::make_shared<Invocation>(*app, "output-pr-main", "plugin:fs|write_text_file",
                                             json{{"path", "tavelmo/settings.json"}, {"baseDir", "AppData"}, {"contents", "{}"}},
                                             std::move(replier));
    app->dispatch(call);
    call.reset();
    // The answer may come through the main context, so the test turns it by hand for at most five
    // seconds. The iteration does not block, which keeps the deadline effective.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5); !out->has_value() && std::chrono::steady_clock::now() < end;) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(out->has_value());
    // The two stars go through the shared pointer and the optional. What is tested is the Result,
    // which must hold an error.
    ASSERT_FALSE(**out);
    EXPECT_EQ((*out)->error(), "fs.write_text_file not allowed for window 'output-pr-main'");
}

}  // namespace
}  // namespace tavelmo
