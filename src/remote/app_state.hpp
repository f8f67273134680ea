#pragma once
// The record the phone-remote server shares with the operator window's
// commands: the PIN and its generation, failed PIN attempts per address, the
// register of open phone sessions, the one-way LAN switch and the phone
// broadcast channel. Each lock is taken alone and never held across a wait.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote/broadcast.hpp"

namespace tavelmo::remote {

// Emits an event to every window ("remote-cmd", "remote-connected-count").
// Called from the server's thread and from the command thread; must not block.
using EventSink = std::function<void(const std::string& event, nlohmann::json payload)>;
// The monotonic clock the PIN lockout is measured on; injectable for tests.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

enum class PinCheck { ok, wrong, locked };

// Four ASCII digits drawn uniformly from 0000-9999 out of the OS random
// source (rejection sampling, so no value is more likely than another).
std::string new_pin();

// Removes Unicode white space (UTF-8) from both ends of a text.
std::string_view trim_unicode_space(std::string_view text);

class AppState {
public:
    static constexpr unsigned lockout_failures = 5;
    static constexpr std::chrono::seconds lockout_time{60};
    static constexpr const char* pin_changed_text = R"({"type":"pin-changed"})";

    explicit AppState(EventSink emit, Clock clock = nullptr);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // get_remote_pin: a copy of the current PIN.
    std::string pin() const;
    // regenerate_remote_pin: installs a new PIN, forgets every failed attempt,
    // advances the generation (so sessions of the old PIN end), emits the
    // phone count and tells phones of the new PIN through the channel.
    std::string regenerate_pin();
    // remote_open_lan: turns the one-way LAN switch on; only the first call
    // wakes the watchers.
    void open_lan();
    bool lan() const;
    // remote_push_state: puts the text unchanged on the channel; dropped when
    // no phone is subscribed. Never waits.
    void push_state(std::string text);

    // The PIN check shared by "/check" and "/ws". `pin` is the request's
    // "pin" query value, or nullopt when the request has none.
    PinCheck check_pin(const std::string& peer_ip, std::optional<std::string_view> pin);

    // Counts the sessions of the current generation and emits
    // "remote-connected-count". Counts reach the sink in the order computed.
    void emit_phone_count();
    void emit(const std::string& event, nlohmann::json payload) const;

    std::uint64_t pin_generation() const { return m_pin_generation.load(); }
    // Session register: a new id (0, 1, 2, ...) mapped to its generation.
    std::uint64_t register_session(std::uint64_t generation);
    void unregister_session(std::uint64_t id);

    // Called (outside every lock) when the LAN switch turns on. Answers a
    // token for remove_lan_watcher.
    std::uint64_t add_lan_watcher(std::function<void()> watcher);
    void remove_lan_watcher(std::uint64_t token);

    Broadcast& channel() { return m_channel; }

private:
    struct Failures {
        unsigned count = 0;
        std::chrono::steady_clock::time_point last;
    };

    EventSink m_emit;
    Clock m_clock;
    Broadcast m_channel;

    mutable std::mutex m_pin_mutex;
    std::string m_pin;
    std::atomic<std::uint64_t> m_pin_generation{0};

    std::mutex m_connections_mutex;
    std::map<std::uint64_t, std::uint64_t> m_connections;
    std::atomic<std::uint64_t> m_next_conn_id{0};
    // Held from counting to emitting, so counts computed on different threads
    // reach the windows in the order they were computed.
    std::mutex m_count_order_mutex;

    std::mutex m_failures_mutex;
    std::map<std::string, Failures> m_failures;

    mutable std::mutex m_lan_mutex;
    bool m_lan = false;
    std::uint64_t m_next_watcher = 0;
    std::map<std::uint64_t, std::function<void()>> m_lan_watchers;
};

}  // namespace tavelmo::remote
