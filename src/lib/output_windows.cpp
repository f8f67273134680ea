#include "output_windows.hpp"

#include "main_thread.hpp"

namespace tavelmo {

using nlohmann::json;

namespace {
constexpr std::chrono::milliseconds k_teardown_wait{250};
}

bool is_output_label(std::string_view label) { return label.starts_with("output-"); }

void shut_output_window(App& app, const std::string& label) {
    if (!app.window(label)) return;
    app.emit("output-teardown", nullptr, EventTarget::to(label));
    // A main-loop timer, not a sleeping thread; a window gone by then is left alone.
    post_to_main_after(k_teardown_wait, [&app, label] {
        if (Window* window = app.window(label)) window->destroy();  // releases the web view first
    });
}

void handle_output_window_event(App& app, const WindowEvent& event) {
    if (event.kind == WindowEventKind::close_requested && is_output_label(event.label)) {
        *event.prevent_close = true;
        if (app.window("main"))
            app.emit("output-close-requested", json(event.label), EventTarget::to("main"));
        else
            shut_output_window(app, event.label);
        return;
    }
    if (event.kind == WindowEventKind::destroyed && event.label == "main") {
        // Parked (hidden) output windows cannot be resumed or closed by anyone
        // now; they go, and so does the process once nothing visible is left,
        // or an invisible process would keep the single-instance lock.
        std::vector<Window*> parked;
        bool visible_left = false;
        for (const auto& label : app.window_labels()) {
            Window* window = app.window(label);
            if (!window) continue;
            if (window->is_visible())
                visible_left = true;
            else
                parked.push_back(window);
        }
        for (Window* window : parked) window->destroy();
        if (!visible_left) app.exit(0);
        return;
    }
    if (event.kind == WindowEventKind::destroyed && !app.window("main")) {
        for (const auto& label : app.window_labels())
            if (Window* window = app.window(label); window && window->is_visible()) return;
        app.exit(0);
    }
}

}  // namespace tavelmo
