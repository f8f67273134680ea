#pragma once
#include "app.hpp"

namespace tavelmo {

// The program's hook for window events (close requests, destruction).
void handle_window_event(App& app, const WindowEvent& event);

}  // namespace tavelmo
