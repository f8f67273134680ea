// A real window under the test display whose program's window-event hook
// throws: every way GTK reaches the hook (a resize, focus, a close request, a
// crashed web process, the window's destruction) must catch the throw at its
// edge, where it would otherwise end the program.
#include "app.hpp"
#include "main_thread.hpp"
#include "test_app.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

namespace tavelmo {
namespace {

using std::chrono::milliseconds;

// Focus as the window system gives it, through GTK's own delivery.
void give_focus(Window& window) {
    auto* widget = GTK_WIDGET(window.native_window());
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.in = TRUE;
    focus->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    gtk_widget_send_focus_change(widget, focus);
    gdk_event_free(focus);
}

TEST(Window, AThrowingWindowEventHookNeverEndsTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    TestDataHome home;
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
        const std::pair<int, std::function<void(Window&)>> steps[] = {
            {3000, [](Window& window) { window.set_size({320, 240}); }},
            {3250, give_focus},
            {3500, [](Window&) {
                 for (pid_t pid : web_processes()) kill(pid, SIGKILL);
             }},
            // A close request whose hook throws is not held: the window may already be gone at the next step.
            {4500, [](Window& window) { gtk_window_close(GTK_WINDOW(window.native_window())); }},
            {5000, [](Window& window) { window.destroy(); }},
        };
        for (const auto& [at, step] : steps)
            post_to_main_after(milliseconds(at), [&app, step] {
                if (Window* window = app.window("output-a")) step(*window);
            });
        post_to_main_after(milliseconds(6000), [&app] { app.exit(0); });
        return {};
    });

    auto ran = std::move(builder).run(test_context());
    ASSERT_TRUE(ran) << ran.error();
    EXPECT_EQ(*ran, 0);
    for (WindowEventKind kind : {WindowEventKind::resized, WindowEventKind::focused, WindowEventKind::close_requested,
                                 WindowEventKind::web_process_crashed, WindowEventKind::destroyed})
        EXPECT_TRUE(seen->count(kind)) << "the hook was not reached for event kind " << static_cast<int>(kind);
}

}  // namespace
}  // namespace tavelmo
