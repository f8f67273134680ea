#include "window_events.hpp"

namespace tavelmo {

void handle_window_event(App&, const WindowEvent&) {}

}  // namespace tavelmo
