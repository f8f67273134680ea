#pragma once
// The record the phone-remote server shares with the operator window's
// commands: the PIN and its generation, failed PIN attempts per address and
// in all, the register of open phone sessions, the one-way LAN switch, where
// the server listens, and the phone broadcast channel. Each lock is taken
// alone and never held across a wait.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

// Where the server stands, as the operator window may ask for it.
struct ListenerState {
    enum class Kind { starting, listening, failed };
    Kind kind = Kind::starting;
    bool lan = false;      // on all interfaces (or trying to be), not on loopback only
    std::string address;   // where it listens or last tried to: "0.0.0.0:7878"
    std::string reason;    // failed: a short lower-case cause, "port in use"
};

// Four ASCII digits drawn uniformly from 0000-9999 out of the OS random
// source (rejection sampling, so no value is more likely than another).
std::string new_pin();

// Removes Unicode white space (UTF-8) from both ends of a text.
std::string_view trim_unicode_space(std::string_view text);

class AppState {
public:
    static constexpr unsigned lockout_failures = 5;
    static constexpr std::chrono::seconds lockout_time{60};
    // Guesses spread over many addresses: more than this many failures in
    // all within lockout_time lock every PIN check for lockout_time.
    static constexpr std::size_t server_failure_budget = 30;
    // Addresses whose failures are remembered; when full, the entry with the
    // oldest last failure among those not locked makes room.
    static constexpr std::size_t default_failure_map_limit = 10000;
    static constexpr const char* pin_changed_text = R"({"type":"pin-changed"})";

    explicit AppState(EventSink emit, Clock clock = nullptr, std::size_t failure_map_limit = default_failure_map_limit);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // get_remote_pin: a copy of the current PIN.
    std::string pin() const;
    // regenerate_remote_pin: installs a new PIN, forgets every failed attempt
    // (the server-wide lock too), advances the generation (so sessions of the
    // old PIN end), emits the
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
    // Addresses whose failures are remembered right now.
    std::size_t failure_entries() const;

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

    // Set by the server as it binds, listens, moves or gives up.
    void set_listener(ListenerState listener);
    // Waits, at most `limit`, until the server listens where the LAN switch
    // asks (all interfaces once it is on) or has given up; answers where it
    // stands then.
    ListenerState wait_listener(std::chrono::milliseconds limit) const;

    Broadcast& channel() { return m_channel; }

private:
    struct Failures {
        unsigned count = 0;
        std::chrono::steady_clock::time_point last;
    };

    EventSink m_emit;
    Clock m_clock;
    std::size_t m_failure_map_limit;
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

    void count_failure(const std::string& peer_ip, std::chrono::steady_clock::time_point now);  // failures lock held

    mutable std::mutex m_failures_mutex;
    std::map<std::string, Failures> m_failures;
    // Times of the failures of the last lockout_time, from every address; at
    // most server_failure_budget + 1 of them.
    std::deque<std::chrono::steady_clock::time_point> m_recent_failures;
    std::optional<std::chrono::steady_clock::time_point> m_server_locked_at;

    mutable std::mutex m_lan_mutex;
    bool m_lan = false;
    std::uint64_t m_next_watcher = 0;
    std::map<std::uint64_t, std::function<void()>> m_lan_watchers;

    mutable std::mutex m_listener_mutex;
    mutable std::condition_variable m_listener_changed;
    ListenerState m_listener;
};

}  // namespace tavelmo::remote
