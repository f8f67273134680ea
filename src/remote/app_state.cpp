#include "remote/app_state.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace tavelmo::remote {

namespace {

std::uint16_t random_u16() {
    std::uint16_t value = 0;
    for (;;) {
        const ssize_t got = getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value)) return value;
        if (got < 0 && errno == EINTR) continue;
        // getrandom is missing only on very old kernels; random_device reads
        // the same OS source there.
        std::random_device device;
        return static_cast<std::uint16_t>(device());
    }
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Decodes the code point starting at `pos`; answers its length, or 0 when the
// bytes there are not well-formed UTF-8.
std::size_t decode_at(std::string_view text, std::size_t pos, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || pos + length > text.size()) return 0;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    out = c;
    return length;
}

}  // namespace

std::string new_pin() {
    // 60000 is the largest multiple of 10000 below 65536: values at or above
    // it are drawn again so that every PIN is equally likely.
    std::uint16_t value = 0;
    do value = random_u16();
    while (value >= 60000);
    char text[8];
    std::snprintf(text, sizeof text, "%04u", static_cast<unsigned>(value % 10000));
    return text;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c = 0;
        const std::size_t length = decode_at(text, begin, c);
        if (length == 0 || !is_unicode_space(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        char32_t c = 0;
        const std::size_t length = decode_at(text, start, c);
        if (length != end - start || !is_unicode_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

AppState::AppState(EventSink emit, Clock clock, std::size_t failure_map_limit)
    : m_emit(std::move(emit)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      m_failure_map_limit(failure_map_limit),
      m_pin(new_pin()) {}

std::string AppState::pin() const {
    std::lock_guard lock(m_pin_mutex);
    return m_pin;
}

std::string AppState::regenerate_pin() {
    std::string pin = new_pin();
    {
        std::lock_guard lock(m_pin_mutex);
        m_pin = pin;
    }
    {
        std::lock_guard lock(m_failures_mutex);
        m_failures.clear();
        m_recent_failures.clear();
        m_server_locked_at.reset();
    }
    ++m_pin_generation;
    emit_phone_count();
    // Sessions of the old PIN take this text, see the new generation and
    // close instead of forwarding it; only sessions of the new PIN get it.
    m_channel.send(pin_changed_text);
    return pin;
}

void AppState::open_lan() {
    std::vector<std::function<void()>> to_wake;
    {
        std::lock_guard lock(m_lan_mutex);
        if (m_lan) return;
        m_lan = true;
        for (auto& [token, watcher] : m_lan_watchers) to_wake.push_back(watcher);
    }
    for (auto& watcher : to_wake) watcher();
}

bool AppState::lan() const {
    std::lock_guard lock(m_lan_mutex);
    return m_lan;
}

void AppState::push_state(std::string text) { m_channel.send(std::move(text)); }

PinCheck AppState::check_pin(const std::string& peer_ip, std::optional<std::string_view> offered) {
    const std::string current = pin();
    std::lock_guard lock(m_failures_mutex);
    const auto now = m_clock();
    if (m_server_locked_at) {
        // Nothing is compared while the whole server is locked, not even the
        // right PIN: that is what stops guesses spread over many addresses.
        if (now - *m_server_locked_at < lockout_time) return PinCheck::locked;
        m_server_locked_at.reset();
        m_recent_failures.clear();
    }
    auto entry = m_failures.find(peer_ip);
    if (entry != m_failures.end() && entry->second.count >= lockout_failures) {
        // Attempts during a lock are not counted and do not move its end.
        if (now - entry->second.last < lockout_time) return PinCheck::locked;
        m_failures.erase(entry);
    }
    if (offered && trim_unicode_space(*offered) == current) {
        m_failures.erase(peer_ip);
        return PinCheck::ok;
    }
    count_failure(peer_ip, now);
    return PinCheck::wrong;
}

void AppState::count_failure(const std::string& peer_ip, std::chrono::steady_clock::time_point now) {
    m_recent_failures.push_back(now);
    while (now - m_recent_failures.front() >= lockout_time) m_recent_failures.pop_front();
    if (m_recent_failures.size() > server_failure_budget) m_server_locked_at = now;

    auto entry = m_failures.find(peer_ip);
    if (entry == m_failures.end()) {
        if (m_failures.size() >= m_failure_map_limit) {
            // Make room: the entry whose last failure is oldest, among those
            // that lock nothing (fewer than five failures, or a lock run out).
            auto oldest = m_failures.end();
            for (auto it = m_failures.begin(); it != m_failures.end(); ++it) {
                const bool locking = it->second.count >= lockout_failures && now - it->second.last < lockout_time;
                if (!locking && (oldest == m_failures.end() || it->second.last < oldest->second.last)) oldest = it;
            }
            // Every entry a running lock: this failure still counts towards
            // the server's budget, only not per address.
            if (oldest == m_failures.end()) return;
            m_failures.erase(oldest);
        }
        entry = m_failures.emplace(peer_ip, Failures{}).first;
    }
    ++entry->second.count;
    entry->second.last = now;
}

std::size_t AppState::failure_entries() const {
    std::lock_guard lock(m_failures_mutex);
    return m_failures.size();
}

void AppState::emit_phone_count() {
    std::lock_guard order(m_count_order_mutex);
    const std::uint64_t generation = m_pin_generation.load();
    std::uint64_t count = 0;
    {
        std::lock_guard lock(m_connections_mutex);
        for (const auto& [id, session_generation] : m_connections)
            if (session_generation == generation) ++count;
    }
    emit("remote-connected-count", count);
}

void AppState::emit(const std::string& event, nlohmann::json payload) const {
    if (!m_emit) return;
    try {
        m_emit(event, std::move(payload));
    } catch (...) {
        // A window that cannot take the event must not end a phone session.
    }
}

std::uint64_t AppState::register_session(std::uint64_t generation) {
    const std::uint64_t id = m_next_conn_id.fetch_add(1);
    std::lock_guard lock(m_connections_mutex);
    m_connections.emplace(id, generation);
    return id;
}

void AppState::unregister_session(std::uint64_t id) {
    std::lock_guard lock(m_connections_mutex);
    m_connections.erase(id);
}

std::uint64_t AppState::add_lan_watcher(std::function<void()> watcher) {
    std::lock_guard lock(m_lan_mutex);
    const std::uint64_t token = m_next_watcher++;
    m_lan_watchers.emplace(token, std::move(watcher));
    return token;
}

void AppState::remove_lan_watcher(std::uint64_t token) {
    std::lock_guard lock(m_lan_mutex);
    m_lan_watchers.erase(token);
}

void AppState::set_listener(ListenerState listener) {
    {
        std::lock_guard lock(m_listener_mutex);
        m_listener = std::move(listener);
    }
    m_listener_changed.notify_all();
}

ListenerState AppState::wait_listener(std::chrono::milliseconds limit) const {
    // Read before the listener's lock is taken: no two locks at once.
    const bool wanted_lan = lan();
    std::unique_lock lock(m_listener_mutex);
    m_listener_changed.wait_for(lock, limit, [&] {
        return m_listener.kind == ListenerState::Kind::failed ||
               (m_listener.kind == ListenerState::Kind::listening && m_listener.lan == wanted_lan);
    });
    return m_listener;
}

}  // namespace tavelmo::remote
