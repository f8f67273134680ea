#pragma once
// The edge of every function GLib, GTK, WebKit or libsoup calls: such a
// function is noexcept, and a throw from what it calls would end the program.
// It runs its body through at_edge(), which logs the failure (and answers the
// fallback) instead.
#include <cstdio>
#include <exception>
#include <utility>

namespace tavelmo {

inline void log_edge_failure(const char* where, const std::exception* error) noexcept {
    if (error)
        std::fprintf(stderr, "[framework] %s failed: %s\n", where, error->what());
    else
        std::fprintf(stderr, "[framework] %s failed\n", where);
}

template <typename Fn>
void at_edge(const char* where, Fn&& body) noexcept {
    try {
        std::forward<Fn>(body)();
    } catch (const std::exception& e) {
        log_edge_failure(where, &e);
    } catch (...) {
        log_edge_failure(where, nullptr);
    }
}

template <typename T, typename Fn>
T at_edge(const char* where, T fallback, Fn&& body) noexcept {
    try {
        return std::forward<Fn>(body)();
    } catch (const std::exception& e) {
        log_edge_failure(where, &e);
    } catch (...) {
        log_edge_failure(where, nullptr);
    }
    return fallback;
}

}  // namespace tavelmo
