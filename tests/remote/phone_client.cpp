/*
 * Gives the tests of the remote server clients that talk to it and recorders that watch it. Plain
 * HTTP requests and raw sockets block the calling thread, while phones share the single io_context
 * thread of a PhoneLoop: their reads and writes are posted there, and the caller waits on a
 * promise. Incoming texts, events and log lines are stored under a mutex and announced through a
 * condition variable, on which the wait functions sleep. The server fixture joins the recorders, a
 * hand-moved clock and a free port into a running server, and the pusher feeds it numbered states
 * at a pace its phones can follow.
 */
#include "phone_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <future>
#include <stdexcept>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace tavelmo::remote::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

// The name must be given in lower case, as http_request() stores the names that way. If a header
// occurs twice, the first one is returned.
std::optional<std::string> HttpAnswer::header(const std::string& lower_name) const {
    for (const auto& [name, value] : headers)
        if (name == lower_name) return value;
    return std::nullopt;
}

// Makes one request on a fresh connection and closes it. The status is filled in only after the
// whole response has been read, so a failed bind, connect, write or read gives back an answer with
// its initial values. Both addresses must be numeric, because make_address() does not resolve
// names.
HttpAnswer http_request(std::uint16_t port, const std::string& target, const std::string& method,
                        const std::string& source_ip, const std::string& host) {
    HttpAnswer answer;
    asio::io_context ioc;
    tcp::socket socket(ioc);
    error_code ec;
    socket.open(tcp::v4(), ec);
    // A client that picks its own source address takes its port from the
    // same range the server's port came from; without address reuse its
    // TIME_WAIT leftovers would block the server's rebind on 0.0.0.0.
    socket.set_option(asio::socket_base::reuse_address(true), ec);
    socket.bind(tcp::endpoint(asio::ip::make_address(source_ip), 0), ec);
    if (ec) return answer;
    socket.connect(tcp::endpoint(asio::ip::make_address(host), port), ec);
    if (ec) return answer;
    http::request<http::empty_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, host + ":" + std::to_string(port));
    request.keep_alive(false);
    http::write(socket, request, ec);
    if (ec) return answer;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    // An answer to HEAD may announce a Content-Length but carries no body; without this the read
    // would wait for bytes that never come.
    if (method == "HEAD") parser.skip(true);
    http::read(socket, buffer, parser, ec);
    if (ec) return answer;
    const auto& response = parser.get();
    answer.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        std::string name(field.name_string());
        // The unsigned char parameter matters: tolower() is undefined for negative values, which a
        // plain char can hold.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        answer.headers.emplace_back(name, std::string(field.value()));
    }
    answer.body = response.body();
    return answer;
}

RawConnection::RawConnection(std::uint16_t port, const std::string& source_ip, const std::string& to,
                             int receive_buffer) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Has to be set before connect(), because the TCP window scale is agreed in the handshake. A
    // small buffer lets a test make the server's sends back up soon.
    if (receive_buffer > 0) ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    // The port stays 0, so the kernel picks a free one on the given source address.
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source_ip.c_str(), &from.sin_addr);
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    inet_pton(AF_INET, to.c_str(), &where.sin_addr);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0)
        throw std::runtime_error("raw connection: connect failed");
}

RawConnection::~RawConnection() {
    if (m_fd >= 0) ::close(m_fd);
}

void RawConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send() may accept only part of the bytes, so the loop goes on from the offset reached.
        // MSG_NOSIGNAL turns a write to a closed peer into an error return, where SIGPIPE would
        // end the test process.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Collects bytes until the peer closes or the time is up. The flag is true when the connection
// ended, also by an error, and false on timeout; the bytes read so far come back either way.
std::pair<std::string, bool> RawConnection::read_until_closed(std::chrono::milliseconds timeout) {
    // Starts with what read_answer() received beyond its own answer, so no bytes are lost between
    // the two calls.
    std::string got = std::move(m_pending);
    m_pending.clear();
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {got, false};
        pollfd waiting{m_fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the deadline decides.
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return {got, true};
        got.append(chunk, static_cast<std::size_t>(n));
    }
}

// Has three outcomes: some bytes, an empty string if nothing came in time, and nullopt once the
// connection has ended. Leftovers in m_pending are served first, without touching the socket.
std::optional<std::string> RawConnection::read_some(std::size_t max, std::chrono::milliseconds timeout) {
    if (!m_pending.empty()) {
        std::string got = m_pending.substr(0, max);
        m_pending.erase(0, got.size());
        return got;
    }
    pollfd waiting{m_fd, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0) return std::string();
    std::string got(max, '\0');
    const ssize_t n = ::recv(m_fd, got.data(), max, 0);
    if (n <= 0) return std::nullopt;
    got.resize(static_cast<std::size_t>(n));
    return got;
}

// The extra headers must be whole lines that each end in a line break, since the last one added
// here closes the header block. The pin goes into the target as it is, without percent-encoding.
std::string upgrade_request(std::uint16_t port, const std::string& pin, const std::string& extra_headers) {
    return "GET /ws?pin=" + pin + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\n" +
           extra_headers + "\r\n";
}

// Builds a single final text frame as a WebSocket client sends it. The length form used here
// reaches up to 65535 bytes.
std::string client_text_frame(const std::string& text) {
    std::string frame(1, static_cast<char>(0x81));
    if (text.size() < 126) {
        frame += static_cast<char>(0x80 | text.size());
    } else {
        // From 126 bytes on, the length field holds 126 and the real size follows in two bytes,
        // high byte first: 300 bytes give 0xFE, 0x01, 0x2C.
        frame += static_cast<char>(0x80 | 126);
        frame += static_cast<char>(text.size() >> 8);
        frame += static_cast<char>(text.size() & 0xFF);
    }
    // Client frames have to be masked. A fixed key makes the frame the same in each run; the
    // letter H (0x48) at index 0 becomes 0x5A.
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < text.size(); ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    return frame;
}

// Reads exactly one HTTP answer and leaves anything after it in m_pending, such as WebSocket
// frames that arrive together with the upgrade answer. On timeout or a closed connection it
// returns an empty string, and the partial bytes stay pending.
std::string RawConnection::read_answer(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::string& got = m_pending;
    for (;;) {
        const auto end = got.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::size_t length = 0;
            // Only this copy is put in lower case for the search; the answer is returned as it
            // came.
            std::string lower = got.substr(0, end);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            if (const auto at = lower.find("content-length:"); at != std::string::npos)
                length = std::stoul(lower.substr(at + 15));
            // Without a Content-Length the answer ends at the blank line. With the blank line at
            // offset 100 and a length of 5, 109 bytes must be there: the head, the 4 bytes of the
            // line breaks and the body.
            if (got.size() >= end + 4 + length) {
                std::string answer = got.substr(0, end + 4 + length);
                got.erase(0, end + 4 + length);
                return answer;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd waiting{m_fd, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return {};
        got.append(chunk, static_cast<std::size_t>(n));
    }
}

// The order of the members matters: the thread starts running the context as soon as it is
// constructed, so the context and the guard must exist before it.
struct PhoneLoop::Impl {
    asio::io_context ioc{1};
    // Keeps run() from returning while no phone has work pending.
    asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(ioc);
    std::thread thread{[this] { ioc.run(); }};
};

PhoneLoop::PhoneLoop() : m_impl(std::make_unique<Impl>()) {}

// Stopping the context abandons pending reads, which could otherwise keep run() going for good.
// The join must come before the members are destroyed, as destroying a joinable thread ends the
// process. A phone must not be used after this: work posted to a stopped loop never runs, and the
// caller would wait forever.
PhoneLoop::~PhoneLoop() {
    m_impl->guard.reset();
    m_impl->ioc.stop();
    m_impl->thread.join();
}

struct Phone::State {
    explicit State(asio::io_context& ioc) : ws(ioc) {}
    websocket::stream<tcp::socket> ws;
    beast::flat_buffer buffer;
    // Read and set on the loop thread only, so it needs no lock.
    bool reading = false;
};

Phone::Phone(PhoneLoop& loop) : m_loop(loop), m_state(std::make_unique<State>(loop.m_impl->ioc)) {}

Phone::~Phone() = default;

// Connects and shakes hands with blocking calls on the loop thread, so other phones of this loop
// stand still meanwhile. The lambda may capture locals by reference because this function waits
// for it. If the connection fails, the phone comes back with its initial status.
std::shared_ptr<Phone> PhoneLoop::open(std::uint16_t port, Phone::Options options) {
    std::shared_ptr<Phone> phone(new Phone(*this));
    std::promise<void> done;
    asio::post(m_impl->ioc, [&] {
        auto& socket = phone->m_state->ws.next_layer();
        error_code ec;
        socket.open(tcp::v4(), ec);
        if (options.receive_buffer > 0)
            socket.set_option(asio::socket_base::receive_buffer_size(options.receive_buffer), ec);
        socket.set_option(asio::socket_base::reuse_address(true), ec);
        socket.bind(tcp::endpoint(asio::ip::make_address(options.source_ip), 0), ec);
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        if (ec) {
            done.set_value();
            return;
        }
        std::string target = "/ws";
        if (options.pin) target += "?pin=" + *options.pin;
        websocket::response_type response;
        // Each message goes out as one frame, however long it is.
        phone->m_state->ws.auto_fragment(false);
        // Full states can be large, so the limit is raised far above the default of Beast.
        phone->m_state->ws.read_message_max(256 * 1024 * 1024);
        phone->m_state->ws.handshake(response, "127.0.0.1:" + std::to_string(port), target, ec);
        // Taken even when the handshake failed, so that a test can see the HTTP status with which
        // the server refused.
        phone->m_status = static_cast<int>(response.result_int());
        done.set_value();
    });
    done.get_future().wait();
    if (phone->m_status == 101 && options.read) phone->start_reading();
    return phone;
}

void Phone::start_reading() {
    run_on_loop([this] {
        // A stream allows only one read at a time, so a second call must not start another loop.
        if (m_state->reading) return;
        m_state->reading = true;
        read_loop();
    });
}

// Each completed read stores its message and starts the next one, until an error ends the chain.
// The handler holds a shared pointer to the phone, which therefore stays alive while a read is
// pending, even if the test has let go of it.
void Phone::read_loop() {
    m_state->ws.async_read(m_state->buffer, [self = shared_from_this()](error_code ec, std::size_t) {
        std::lock_guard lock(self->m_mutex);
        if (ec) {
            Ending ending;
            // This error means that the peer's close frame arrived, so there is a code to record.
            // Any other error, such as a reset connection, keeps its message instead.
            if (ec == websocket::error::closed) {
                ending.close_frame = true;
                ending.close_code = static_cast<int>(self->m_state->ws.reason().code);
            } else {
                ending.error = ec.message();
            }
            self->m_ending = ending;
            self->m_changed.notify_all();
            return;
        }
        // Binary messages are read but not kept.
        if (self->m_state->ws.got_text()) self->m_texts.push_back(beast::buffers_to_string(self->m_state->buffer.data()));
        // Without this the next message would be appended to the one just stored.
        self->m_state->buffer.consume(self->m_state->buffer.size());
        self->m_changed.notify_all();
        // Starting a read with the mutex held cannot deadlock, because async_read never runs its
        // handler inside the call.
        self->read_loop();
    });
}

// Must not be called from the loop thread: it would wait for work that only this same thread can
// run.
void Phone::run_on_loop(std::function<void()> work) {
    std::promise<void> done;
    asio::post(m_loop.m_impl->ioc, [&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

// Also wakes when the connection ends, so a test does not sit out the timeout for texts that can
// no longer come. The count alone decides the result: enough texts followed by an end is still
// true.
bool Phone::wait_texts(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_texts.size() >= count || m_ending; }) &&
           m_texts.size() >= count;
}

std::vector<std::string> Phone::texts() const {
    std::lock_guard lock(m_mutex);
    return m_texts;
}

// Returns nullopt if the connection is still open when the time is up. Without a running read loop
// no end is noticed.
std::optional<Ending> Phone::wait_ended(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_ending.has_value(); });
    return m_ending;
}

std::size_t Phone::text_count() const {
    std::lock_guard lock(m_mutex);
    return m_texts.size();
}

bool Phone::ended() const {
    std::lock_guard lock(m_mutex);
    return m_ending.has_value();
}

// Writes run on the loop thread too, asynchronously, so they never race the
// pending read; the caller waits for the write to finish.
namespace {
// Runs start on the loop thread and hands it a callback that must be called exactly once, when the
// operation completes. The blocked caller keeps its buffers and the promise alive until then. Two
// threads must not write through the same phone at once, since a stream takes one write at a time.
template <typename Start>
void wait_async(asio::io_context& ioc, Start start) {
    std::promise<void> done;
    asio::post(ioc, [&] { start([&] { done.set_value(); }); });
    done.get_future().wait();
}
}  // namespace

void Phone::send_text(const std::string& text) {
    wait_async(m_loop.m_impl->ioc, [&](auto finish) {
        m_state->ws.text(true);
        m_state->ws.async_write(asio::buffer(text), [finish](error_code, std::size_t) { finish(); });
    });
}

void Phone::send_binary(const std::string& bytes) {
    wait_async(m_loop.m_impl->ioc, [&](auto finish) {
        m_state->ws.binary(true);
        m_state->ws.async_write(asio::buffer(bytes), [this, finish](error_code, std::size_t) {
            // Goes back to text mode before the caller is released, so the change cannot overlap
            // with its next call.
            m_state->ws.text(true);
            finish();
        });
    });
}

// Returns once the ping has been written, without waiting for the pong.
void Phone::ping() {
    wait_async(m_loop.m_impl->ioc, [&](auto finish) {
        m_state->ws.async_ping({}, [finish](error_code) { finish(); });
    });
}

// Waits only until the closing handshake has been started. On a phone that reads, wait_ended()
// tells how it finished.
void Phone::close() {
    std::promise<void> done;
    asio::post(m_loop.m_impl->ioc, [&] {
        m_state->ws.async_close(websocket::close_code::normal, [](error_code) {});
        done.set_value();
    });
    done.get_future().wait();
}

// The sink keeps a pointer to this log, which must therefore outlive whatever calls it.
EventSink EventLog::sink() {
    return [this](const std::string& event, nlohmann::json payload) {
        std::lock_guard lock(m_mutex);
        m_events.emplace_back(event, std::move(payload));
        // Times and events grow together under one lock, so the same index in both belongs to the
        // same event; times() relies on that.
        m_times.push_back(std::chrono::steady_clock::now());
        m_changed.notify_all();
    };
}

std::vector<std::pair<std::string, nlohmann::json>> EventLog::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<nlohmann::json> EventLog::payloads(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    std::vector<nlohmann::json> out;
    for (const auto& [event, payload] : m_events)
        if (event == name) out.push_back(payload);
    return out;
}

std::vector<std::chrono::steady_clock::time_point> EventLog::times(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    std::vector<std::chrono::steady_clock::time_point> out;
    for (std::size_t i = 0; i < m_events.size(); ++i)
        if (m_events[i].first == name) out.push_back(m_times[i]);
    return out;
}

// The predicate runs with the mutex held, so it should look only at the list it is given and not
// call back into this log. Events recorded before the call count too.
bool EventLog::wait_for(const std::function<bool(const std::vector<std::pair<std::string, nlohmann::json>>&)>& ready,
                        std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return ready(m_events); });
}

// Only the newest count event decides: after the counts 1, 2, 1 a wait for 2 goes on until another
// event reports 2. With no such event at all, the count is taken as 0.
bool EventLog::wait_count(std::uint64_t count, std::chrono::milliseconds timeout) const {
    return wait_for(
        [count](const auto& events) {
            for (auto it = events.rbegin(); it != events.rend(); ++it)
                if (it->first == "remote-connected-count") return it->second == count;
            return count == 0;
        },
        timeout);
}

void EventLog::clear() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
    m_times.clear();
}

LogSink LogCapture::sink() {
    return [this](LogStream stream, const std::string& line) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(stream, line);
        m_changed.notify_all();
    };
}

std::vector<std::pair<LogStream, std::string>> LogCapture::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::size_t LogCapture::count(LogStream stream, const std::string& line) const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count(m_lines.begin(), m_lines.end(), std::make_pair(stream, line)));
}

// Matches the whole line and its stream, and is satisfied at once by a line that was captured
// before the call.
bool LogCapture::wait_line(LogStream stream, const std::string& line, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        return std::find(m_lines.begin(), m_lines.end(), std::make_pair(stream, line)) != m_lines.end();
    });
}

// Time stands still between calls to advance(). The returned function reads the same offset that
// advance() changes, so clocks already handed out move as well: steps of 500 ms and 250 ms give
// start plus 750 ms.
Clock FakeClock::clock() {
    auto offset = m_offset_ms;
    const auto start = std::chrono::steady_clock::now();
    return [offset, start] { return start + std::chrono::milliseconds(offset->load()); };
}

void FakeClock::advance(std::chrono::milliseconds step) { *m_offset_ms += step.count(); }

namespace {

// A port below the system's ephemeral range, so that no client connection on
// the machine can take it while the server moves from 127.0.0.1 to 0.0.0.0.
std::uint16_t quiet_port() {
    // Seeding with the process id lets test programs that run side by side begin at different
    // ports, and the counter moves on with each try. The ports run from 20000 to 31999; process
    // 1000 begins at 7919000 % 12000 = 11000, which is port 31000.
    static std::atomic<unsigned> next{static_cast<unsigned>(::getpid() * 7919u)};
    for (int tries = 0; tries < 200; ++tries) {
        const auto port = static_cast<std::uint16_t>(20000 + next++ % 12000);
        auto probe = default_bind("0.0.0.0", port);
        if (!probe.ok()) continue;
        ::close(*probe);
        return port;
    }
    return 0;
}

}  // namespace

// Returns only when the server is listening, so a test can connect right away. A port set in the
// options is overwritten, while a log sink set there is kept and leaves the fixture's own log
// unused.
ServerFixture::ServerFixture(ServerOptions options) {
    state = std::make_shared<AppState>(events.sink(), clock.clock());
    options.port = quiet_port();
    if (!options.log) options.log = log.sink();
    server = std::make_unique<RemoteServer>(state, std::move(options));
    server->start();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!server->listening_port() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    if (!server->listening_port()) throw std::runtime_error("server did not start listening");
    port = *server->listening_port();
}

// Stops the server in the destructor's body, while the recorders and the clock it calls into still
// exist.
ServerFixture::~ServerFixture() { server->stop(); }

// Pushes numbered states from its own thread until stopped; the application state must outlive
// that thread. The phones are set before the thread starts, so pacing applies from the first push.
Pusher::Pusher(AppState& state, std::vector<std::shared_ptr<Phone>> phones, std::string prefix) {
    set_phones(std::move(phones));
    m_thread = std::thread([this, &state, prefix] {
        while (m_running) {
            bool ahead = false;
            {
                std::lock_guard lock(m_mutex);
                // Pauses when a phone is 17 pushes behind, well before the channel would cut it
                // off at 65. This counts on each push reaching a phone as one text. Phones that
                // have ended are skipped, as they would otherwise halt the pusher for good.
                for (const auto& [phone, base] : m_phones)
                    if (!phone->ended() && static_cast<int>(phone->text_count()) + base + 16 < m_pushed.load())
                        ahead = true;
            }
            if (ahead) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            state.push_state(prefix + std::to_string(m_pushed.load()));
            // Counted after the push, so wait_pushed(n) means that n states have really been
            // handed over.
            ++m_pushed;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
}

Pusher::~Pusher() { stop(); }

// Can be called more than once: the destructor calls it again, and by then the thread is no longer
// joinable.
void Pusher::stop() {
    m_running = false;
    if (m_thread.joinable()) m_thread.join();
}

bool Pusher::wait_pushed(int count, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (m_pushed.load() < count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

void Pusher::set_phones(std::vector<std::shared_ptr<Phone>> phones) {
    std::lock_guard lock(m_mutex);
    m_phones.clear();
    for (auto& phone : phones) {
        // The base lines up the phone's own count with the pusher's. A phone with 3 texts at push
        // 40 gets base 37, so it counts as level now and pushing pauses at 57 if it reads nothing
        // more. The base is negative if the phone already has more texts than were pushed.
        const int base = m_pushed.load() - static_cast<int>(phone->text_count());
        m_phones.emplace_back(std::move(phone), base);
    }
}

// Waits for exactly this number, not at least this number, so it serves for phones that leave as
// well as for those that join.
bool wait_subscribers(AppState& state, std::size_t count, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (state.channel().subscriber_count() != count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Opens a phone with the current pin. With read set to false the connection stays open but nothing
// is taken from it until start_reading(), which lets a test play a stalled phone.
std::shared_ptr<Phone> ServerFixture::phone(const std::string& source_ip, bool read) {
    Phone::Options options;
    options.pin = state->pin();
    options.source_ip = source_ip;
    options.read = read;
    const std::size_t before = state->channel().subscriber_count();
    auto phone = phones.open(port, options);
    // The client can see the handshake succeed before the server has subscribed it, and a state
    // pushed in between would miss this phone. The count was taken before opening, so no other
    // phone should join or leave meanwhile.
    if (phone->status() == 101) wait_subscribers(*state, before + 1);
    return phone;
}

}  // namespace tavelmo::remote::testing
