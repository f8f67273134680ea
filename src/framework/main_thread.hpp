#pragma once
// Hands work to the GTK main loop from any thread.
#include <chrono>
#include <functional>

namespace tavelmo {

// Runs `work` on the main thread's default context. The callable is owned and
// freed even when the loop never runs it (the process ends first).
void post_to_main(std::function<void()> work);

// Runs `work` on the main thread after `delay` (a main-loop timer; nothing sleeps).
void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work);

bool on_main_thread();
void mark_main_thread();

}  // namespace tavelmo
