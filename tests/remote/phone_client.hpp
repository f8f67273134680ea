#pragma once
// Test clients for the phone-remote server: real HTTP requests and real
// WebSocket "phones" over loopback, each able to bind its own 127.0.0.x
// source address. Plus captures for the server's events and log lines.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote/app_state.hpp"
#include "remote/server.hpp"

namespace tavelmo::remote::testing {

using namespace std::chrono_literals;

struct HttpAnswer {
    int status = 0;  // 0: no answer (connection failed or closed)
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names lower case
    std::string body;
    std::optional<std::string> header(const std::string& lower_name) const;
};

// One request on a fresh connection.
HttpAnswer http_request(std::uint16_t port, const std::string& target, const std::string& method = "GET",
                        const std::string& source_ip = "127.0.0.1", const std::string& host = "127.0.0.1");

// A raw TCP connection for requests written by hand.
class RawConnection {
public:
    // receive_buffer: SO_RCVBUF before connecting; 0 keeps the default.
    RawConnection(std::uint16_t port, const std::string& source_ip = "127.0.0.1", const std::string& to = "127.0.0.1",
                  int receive_buffer = 0);
    ~RawConnection();
    void send(const std::string& bytes);
    // Reads what has arrived, at most `max` bytes, waiting up to `timeout`
    // for the first; nullopt once the peer has closed.
    std::optional<std::string> read_some(std::size_t max, std::chrono::milliseconds timeout);
    // Reads until the peer closes or `timeout` passes; answers what arrived
    // and whether the peer closed.
    std::pair<std::string, bool> read_until_closed(std::chrono::milliseconds timeout);
    // Reads one HTTP answer (headers and Content-Length body).
    std::string read_answer(std::chrono::milliseconds timeout);

private:
    int m_fd = -1;
    std::string m_pending;
};

// A WebSocket opening handshake for "/ws?pin=<pin>", as a phone writes it.
std::string upgrade_request(std::uint16_t port, const std::string& pin, const std::string& extra_headers = "");
// One Text frame as a client sends it (masked).
std::string client_text_frame(const std::string& text);

struct Ending {
    bool close_frame = false;  // the server sent a Close frame
    int close_code = -1;       // its status code; 0 when it carried none
    std::string error;         // the failure otherwise
};

class PhoneLoop;

// A WebSocket phone. Its reads run on the loop's thread; texts pile up until
// the test looks at them.
class Phone : public std::enable_shared_from_this<Phone> {
public:
    struct Options {
        std::optional<std::string> pin;
        std::string source_ip = "127.0.0.1";
        int receive_buffer = 0;  // SO_RCVBUF before connecting; 0 keeps the default
        bool read = true;        // false: never read until start_reading()
    };
    ~Phone();

    int status() const { return m_status; }  // 101, or the HTTP status of the refusal
    bool wait_texts(std::size_t count, std::chrono::milliseconds timeout = 10s);
    std::vector<std::string> texts() const;
    std::size_t text_count() const;
    std::optional<Ending> wait_ended(std::chrono::milliseconds timeout = 10s);
    bool ended() const;

    void send_text(const std::string& text);
    void send_binary(const std::string& bytes);
    void ping();
    void close();  // a Close frame from the phone
    void start_reading();

private:
    friend class PhoneLoop;
    struct State;
    explicit Phone(PhoneLoop& loop);
    void read_loop();
    void run_on_loop(std::function<void()> work);

    PhoneLoop& m_loop;
    std::unique_ptr<State> m_state;
    int m_status = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_texts;
    std::optional<Ending> m_ending;
};

// The thread and I/O loop every phone of a test runs on.
class PhoneLoop {
public:
    PhoneLoop();
    ~PhoneLoop();
    std::shared_ptr<Phone> open(std::uint16_t port, Phone::Options options);

private:
    friend class Phone;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class EventLog {
public:
    EventSink sink();
    std::vector<std::pair<std::string, nlohmann::json>> events() const;
    std::vector<nlohmann::json> payloads(const std::string& name) const;
    // When each event of that name reached the sink.
    std::vector<std::chrono::steady_clock::time_point> times(const std::string& name) const;
    bool wait_for(const std::function<bool(const std::vector<std::pair<std::string, nlohmann::json>>&)>& ready,
                  std::chrono::milliseconds timeout = 10s) const;
    // Waits until the latest "remote-connected-count" equals `count`.
    bool wait_count(std::uint64_t count, std::chrono::milliseconds timeout = 10s) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::pair<std::string, nlohmann::json>> m_events;
    std::vector<std::chrono::steady_clock::time_point> m_times;
};

class LogCapture {
public:
    LogSink sink();
    std::vector<std::pair<LogStream, std::string>> lines() const;
    std::size_t count(LogStream stream, const std::string& line) const;
    bool wait_line(LogStream stream, const std::string& line, std::chrono::milliseconds timeout = 10s) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::pair<LogStream, std::string>> m_lines;
};

// A clock the test moves by hand.
class FakeClock {
public:
    Clock clock();
    void advance(std::chrono::milliseconds step);

private:
    std::shared_ptr<std::atomic<std::int64_t>> m_offset_ms = std::make_shared<std::atomic<std::int64_t>>(0);
};

// AppState plus a started server on 127.0.0.1 and a system-chosen port.
struct ServerFixture {
    explicit ServerFixture(ServerOptions options = {});
    ~ServerFixture();
    std::uint16_t port = 0;
    FakeClock clock;
    EventLog events;
    LogCapture log;
    std::shared_ptr<AppState> state;
    std::unique_ptr<RemoteServer> server;
    PhoneLoop phones;

    // Opens a phone with the current PIN and waits until its session has
    // subscribed to the channel (which happens after it is counted).
    std::shared_ptr<Phone> phone(const std::string& source_ip = "127.0.0.1", bool read = true);
};

// Keeps pushing numbered texts ("<prefix><n>", n from 0) without running more
// than a few texts ahead of the slowest of `phones` still open, so that even
// a slow machine never makes them lag.
class Pusher {
public:
    Pusher(AppState& state, std::vector<std::shared_ptr<Phone>> phones, std::string prefix = "");
    ~Pusher();
    int pushed() const { return m_pushed.load(); }
    bool wait_pushed(int count, std::chrono::milliseconds timeout = 20s) const;
    void set_phones(std::vector<std::shared_ptr<Phone>> phones);
    void stop();

private:
    std::atomic<bool> m_running{true};
    std::atomic<int> m_pushed{0};
    mutable std::mutex m_mutex;
    // Each phone with the number of texts pushed before it started listening.
    std::vector<std::pair<std::shared_ptr<Phone>, int>> m_phones;
    std::thread m_thread;
};

// Waits until `count` sessions listen on the channel.
bool wait_subscribers(AppState& state, std::size_t count, std::chrono::milliseconds timeout = 10s);

}  // namespace tavelmo::remote::testing
