#include "main_thread.hpp"

#include "callback_edge.hpp"

#include <glib.h>

#include <thread>

namespace tavelmo {
namespace {

std::thread::id g_main_id;

gboolean run_posted(gpointer data) noexcept {
    auto* work = static_cast<std::function<void()>*>(data);
    at_edge("posted work", [work] { (*work)(); });
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) noexcept { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void mark_main_thread() { g_main_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == g_main_id; }

void post_to_main(std::function<void()> work) {
    // Always queued, also from the main thread itself, so posted work never runs
    // inside the caller (a window's destroy handler, say).
    auto* owned = new std::function<void()>(std::move(work));
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, owned, free_posted);
}

void post_to_main_after(std::chrono::milliseconds delay, std::function<void()> work) {
    auto* owned = new std::function<void()>(std::move(work));
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_posted, owned, free_posted);
}

}  // namespace tavelmo
