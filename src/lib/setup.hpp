#pragma once
#include "app.hpp"

namespace tavelmo {

// The one-time set-up step, run before the event loop delivers events.
Result<void> setup_app(App& app);

}  // namespace tavelmo
