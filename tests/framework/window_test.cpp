// A real window under the test display whose program's window-event hook
// throws: every way GTK reaches the hook (a close request, a resize, focus, a
// crashed web process, the window's destruction) must catch the throw at its edge,
// where it would otherwise end the program.
#include "app.hpp"
#include "config_text.hpp"
#include "main_thread.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tavelmo {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const unsigned char k_page[] = "<!doctype html><html><body>window test</body></html>";
const EmbeddedEntry k_files[] = {{"index.html", k_page, k_page + sizeof k_page - 1}};

}  // namespace

// This program embeds only the fixture page.
const EmbeddedEntry* embedded_entries(std::size_t& count) {
    count = std::size(k_files);
    return k_files;
}

namespace {

// The program's web processes, by their parent.
void kill_web_processes() {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close == std::string::npos || line.find("(WebKitWebProces") == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == getpid()) kill(std::stoi(name), SIGKILL);
    }
}

TEST(Window, AThrowingWindowEventHookNeverEndsTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    char pattern[] = "/tmp/tavelmo-window-XXXXXX";
    std::string home = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);

    auto seen = std::make_shared<std::set<WindowEventKind>>();
    AppBuilder builder;
    builder.on_window_event([seen](App&, const WindowEvent& event) {
        if (event.label != "output-a") return;
        seen->insert(event.kind);
        throw std::runtime_error("hook failed");
    });
    builder.setup([](App& app) -> Result<void> {
        post_to_main_after(milliseconds(1500), [&app] {
            auto created = app.create_window(WindowOptions{.label = "output-a", .size = {200, 100}});
            ASSERT_TRUE(created);
        });
        // Each step reaches the hook from a GTK or WebKit signal, one after another.
        post_to_main_after(milliseconds(3000), [&app] {
            if (Window* window = app.window("output-a")) window->set_size({320, 240});
        });
        post_to_main_after(milliseconds(3250), [&app] {
            Window* window = app.window("output-a");
            if (!window) return;
            GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
            focus->focus_change.in = TRUE;
            focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->native_window()))));
            gtk_widget_send_focus_change(GTK_WIDGET(window->native_window()), focus);
            gdk_event_free(focus);
        });
        post_to_main_after(milliseconds(3500), [&app] {
            if (Window* window = app.window("output-a")) gtk_window_close(GTK_WINDOW(window->native_window()));
        });
        post_to_main_after(milliseconds(4000), [] { kill_web_processes(); });
        post_to_main_after(milliseconds(5000), [&app] {
            if (Window* window = app.window("output-a")) window->destroy();
        });
        post_to_main_after(milliseconds(6000), [&app] { app.exit(0); });
        return {};
    });

    AppConfig config;
    config.product_name = "Tavelmo";
    config.version = "1.2.6";
    config.identifier = "com.tavelmo.test";
    config.windows.push_back(WindowConfig{"main", "index.html", "test", 400, 300});
    auto ran = std::move(builder).run(
        AppContext{std::move(config), nlohmann::json::parse(k_permissions_text), EmbeddedFiles(k_files, std::size(k_files))});
    fs::remove_all(home);

    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(*ran, 0);
    const std::set<WindowEventKind> expected{WindowEventKind::resized, WindowEventKind::focused, WindowEventKind::close_requested,
                                             WindowEventKind::web_process_crashed, WindowEventKind::destroyed};
    for (WindowEventKind kind : expected) EXPECT_TRUE(seen->count(kind)) << "no event of kind " << static_cast<int>(kind);
}

}  // namespace
}  // namespace tavelmo
