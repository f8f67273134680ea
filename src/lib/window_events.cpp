#include "window_events.hpp"

#include "commands/shell_commands.hpp"
#include "main_thread.hpp"

namespace tavelmo {

void handle_window_event(App& app, const WindowEvent& event) {
    switch (event.kind) {
    case WindowEventKind::web_process_crashed:
        // The operator page is loaded again and reads what happened from the crash slot.
        if (event.label != "main") return;
        RendererCrashSlot::put(event.detail);
        post_to_main([&app] {
            if (Window* main = app.window("main")) main->reload();
        });
        return;
    default: return;
    }
}

}  // namespace tavelmo
