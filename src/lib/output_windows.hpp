#pragma once
// The native side of output windows: their close button, the teardown when
// no operator window is left, and the window services their pages call.
#include "app.hpp"

#include <string_view>

namespace tavelmo {

// "output-" followed by anything (the prefix alone counts).
bool is_output_label(std::string_view label);

// Closes output window `label` when no operator window is there to do it:
// "output-teardown" now, the release and destroy 250 ms later on the main loop.
void shut_output_window(App& app, const std::string& label);

// The window-event hook's part for output windows and the operator window.
void handle_output_window_event(App& app, const WindowEvent& event);

}  // namespace tavelmo
