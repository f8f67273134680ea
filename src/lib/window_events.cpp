#include "window_events.hpp"

#include "commands/command_bodies.hpp"
#include "main_thread.hpp"
#include "output_windows.hpp"

namespace tavelmo {

void handle_window_event(App& app, const WindowEvent& event) {
    if (event.kind == WindowEventKind::web_process_crashed) {
        // The operator page is loaded again and reads what happened from the crash slot.
        if (event.label != "main") return;
        RendererCrashSlot::put(event.detail);
        post_to_main([&app] {
            if (Window* main = app.window("main")) main->reload();
        });
        return;
    }
    handle_output_window_event(app, event);
}

}  // namespace tavelmo
