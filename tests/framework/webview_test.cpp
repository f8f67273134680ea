// A real web view under the test display: the framework tells a crashed web
// process from one it ended itself, and events delivered to a page leave no
// memory behind in the program, and web processes get the engine options the
// framework sets for them; window facts pages ask for come from GTK; a quit
// leaves nothing behind that outlives the application.
#include "app.hpp"
#include "main_thread.hpp"
#include "menu.hpp"
#include "test_app.hpp"

#include <gtk/gtk.h>

#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace tavelmo {
namespace {

struct Seen {
    std::vector<WindowEvent> events;
};

// Runs an application with one window; `act` runs once the page had time to load, and the application ends
// `exit_after` from its start unless `act` ends it sooner.
std::vector<WindowEvent> run_app(std::function<void(App&)> act,
                                 std::chrono::milliseconds exit_after = std::chrono::milliseconds(5000)) {
    if (!std::getenv("DISPLAY")) return {};
    TestDataHome home;
    auto seen = std::make_shared<Seen>();
    AppBuilder builder;
    builder.on_window_event([seen](App&, const WindowEvent& event) {
        if (event.kind == WindowEventKind::web_process_crashed) seen->events.push_back(event);
    });
    // The end may come from `act` first; the timer left behind then touches nothing.
    auto running = std::make_shared<bool>(true);
    builder.setup([act, exit_after, running](App& app) -> Result<void> {
        post_to_main_after(std::chrono::milliseconds(2000), [&app, act] { act(app); });
        post_to_main_after(exit_after, [&app, running] {
            if (*running) app.exit(0);
        });
        return {};
    });
    auto ran = std::move(builder).run(test_context());
    *running = false;
    EXPECT_TRUE(ran) << (ran ? "" : ran.error());
    return seen->events;
}

TEST(WebView, CrashedContentProcessIsReported) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    auto events = run_app([](App&) {
        auto pids = web_processes();
        ASSERT_FALSE(pids.empty());
        for (pid_t pid : pids) kill(pid, SIGKILL);
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].label, "main");
    EXPECT_EQ(events[0].detail, "the web content process crashed");
}

TEST(WebView, ReleasedViewEndsItsProcessWithoutACrash) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    std::size_t before = 0, after = 0;
    auto events = run_app([&](App& app) {
        before = web_processes().size();
        auto created = app.create_window(WindowOptions{.label = "output-a", .size = {200, 100}});
        ASSERT_TRUE(created);
        post_to_main_after(std::chrono::milliseconds(1500), [&app, &after] {
            // Released and destroyed: its web process is ended at once.
            app.window("output-a")->destroy();
            post_to_main_after(std::chrono::milliseconds(1000), [&after] { after = web_processes().size(); });
        });
    });
    EXPECT_TRUE(events.empty());
    EXPECT_GE(before, 1u);
    EXPECT_EQ(after, before);
}

std::vector<std::string> environment_of(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::vector<std::string> entries;
    for (std::string entry; std::getline(file, entry, '\0');) entries.push_back(entry);
    return entries;
}

TEST(WebView, WebProcessesRunWithoutTheTopCompilerTier) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    std::vector<std::vector<std::string>> environments;
    run_app([&](App&) {
        for (pid_t pid : web_processes()) environments.push_back(environment_of(pid));
    });
    ASSERT_FALSE(environments.empty());
    for (const auto& environment : environments)
        EXPECT_NE(std::find(environment.begin(), environment.end(), "JSC_useFTLJIT=0"), environment.end());
}

// Bytes the program has allocated with malloc (small blocks and mapped large ones).
std::size_t malloc_in_use() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(WebView, DeliveredEventsLeaveNoMemoryBehind) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    constexpr std::size_t k_events = 40;
    static constexpr std::size_t k_mib = 1024 * 1024;
    std::size_t before = 0, after = 0;
    run_app(
        [&](App& app) {
            const std::string payload = "\"" + std::string(k_mib, 'x') + "\"";
            before = malloc_in_use();
            for (std::size_t i = 0; i < k_events; ++i) app.window("main")->deliver("test://event", payload, k_native_sender);
            // On a busy machine the web process takes the events at its own pace: the least reading, every quarter
            // second for ten seconds, ending at the first that is back down.
            // Readings left after the end touch nothing: the application and these figures may be gone by then.
            auto ended = std::make_shared<bool>(false);
            for (int i = 1; i <= 40; ++i)
                post_to_main_after(std::chrono::milliseconds(250 * i), [&app, &before, &after, ended] {
                    if (*ended) return;
                    const std::size_t now = malloc_in_use();
                    if (after == 0 || now < after) after = now;
                    if (after < before + 8 * k_mib) {
                        *ended = true;
                        app.exit(0);
                    }
                });
        },
        std::chrono::milliseconds(13000));
    ASSERT_GT(after, 0u);
    // 40 MiB went out; what stays must be far less than one copy of them.
    EXPECT_LT(after, before + 8 * k_mib) << "before " << before << " bytes, after " << after;
}

struct Captured : Invocation::Replier {
    std::shared_ptr<std::optional<Result<nlohmann::json>>> out = std::make_shared<std::optional<Result<nlohmann::json>>>();
    void answer(Result<nlohmann::json> result) override { out->emplace(std::move(result)); }
};

// A page's call from "main", answered on the spot (window facts are read on the main thread).
nlohmann::json ask(App& app, const std::string& command) {
    auto replier = std::make_unique<Captured>();
    auto out = replier->out;
    app.dispatch(std::make_shared<Invocation>(app, "main", command, nlohmann::json::object(), std::move(replier)));
    if (!out->has_value() || !**out) {
        ADD_FAILURE() << command << ": " << (out->has_value() ? (*out)->error() : "no answer");
        return nullptr;
    }
    return (*out)->value();
}

int menu_bar_height(GtkWidget* widget) {
    if (GTK_IS_MENU_BAR(widget)) return gtk_widget_get_allocated_height(widget);
    if (!GTK_IS_CONTAINER(widget)) return 0;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    int height = 0;
    for (GList* it = children; it && height == 0; it = it->next) height = menu_bar_height(GTK_WIDGET(it->data));
    g_list_free(children);
    return height;
}

TEST(WebView, WindowFactsComeFromGtk) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    nlohmann::json before, after, origin_expected;
    run_app([&](App& app) {
        auto* window = GTK_WINDOW(app.window("main")->native_window());
        GtkSettings* settings = gtk_settings_get_default();
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
        for (const char* fact : {"is_closable", "is_maximizable", "is_minimizable", "is_enabled", "theme", "webview_position"})
            before[fact] = ask(app, fact == std::string("webview_position") ? "plugin:webview|webview_position" : std::string("plugin:window|") + fact);
        gtk_window_set_deletable(window, FALSE);
        gtk_window_set_resizable(window, FALSE);
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
        gtk_widget_set_sensitive(GTK_WIDGET(window), FALSE);
        g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-theme-name", "Adwaita", nullptr);
        // A menu bar above the web view moves the view down inside the window.
        auto bar = build_menu_bar(app, {MenuEntry{"File", {MenuItemEntry::own("test:item", "Item")}}});
        ASSERT_TRUE(bar) << bar.error();
        ASSERT_TRUE(app.install_menu("main", *bar));
        post_to_main_after(std::chrono::milliseconds(1000), [&, window] {
            for (const char* fact : {"is_closable", "is_maximizable", "is_minimizable", "is_enabled", "theme"})
                after[fact] = ask(app, std::string("plugin:window|") + fact);
            after["webview_position"] = ask(app, "plugin:webview|webview_position");
            after["webview_size"] = ask(app, "plugin:webview|webview_size");
            after["inner_size"] = ask(app, "plugin:window|inner_size");
            after["inner_position"] = ask(app, "plugin:window|inner_position");
            int x = 0, y = 0;
            gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window)), &x, &y);
            origin_expected = {{"x", x}, {"y", y}};
            after["menu_height"] = menu_bar_height(GTK_WIDGET(window));
            app.exit(0);
        });
    });
    EXPECT_EQ(before["is_closable"], true);
    EXPECT_EQ(before["is_maximizable"], true);
    EXPECT_EQ(before["is_minimizable"], true);
    EXPECT_EQ(before["is_enabled"], true);
    EXPECT_EQ(before["theme"], "dark");
    EXPECT_EQ(before["webview_position"], (nlohmann::json{{"x", 0}, {"y", 0}}));
    EXPECT_EQ(after["is_closable"], false);
    EXPECT_EQ(after["is_maximizable"], false);
    EXPECT_EQ(after["is_minimizable"], false);
    EXPECT_EQ(after["is_enabled"], false);
    EXPECT_EQ(after["theme"], "light");
    EXPECT_EQ(after["inner_position"], origin_expected);
    ASSERT_TRUE(after["menu_height"].is_number());
    EXPECT_GT(after["menu_height"].get<int>(), 0);
    EXPECT_EQ(after["webview_position"], (nlohmann::json{{"x", 0}, {"y", after["menu_height"]}}));
    ASSERT_TRUE(after["inner_size"].is_object());
    EXPECT_EQ(after["webview_size"], (nlohmann::json{{"width", after["inner_size"]["width"]},
                                                     {"height", after["inner_size"]["height"].get<int>() - after["menu_height"].get<int>()}}));
}

// The quit's grace timer fires after the application is gone; it must find nothing to act on.
TEST(WebView, QuitTimerOutlivingTheApplicationTouchesNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    run_app([](App& app) { app.quit(); });
    // The timer is due 5 s after the quit; the loop runs past it with the application ended.
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(7); std::chrono::steady_clock::now() < end;) {
        g_main_context_iteration(nullptr, FALSE);
        usleep(2000);
    }
    SUCCEED();
}

}  // namespace
}  // namespace tavelmo
