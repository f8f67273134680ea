// The only file of the program that includes Boost.Asio and Boost.Beast.
#include "remote/server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/append.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "remote/page_policy.hpp"
#include "remote/remote_command.hpp"
#include "remote/routes.hpp"
#include "remote/send_queue.hpp"

namespace tavelmo::remote {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

std::string bind_cause(int error) {
    switch (error) {
        case EADDRINUSE:
            return "port in use";
        case EADDRNOTAVAIL:
            return "address not available";
        case EACCES:
            return "permission denied";
        default: {
            std::string cause = std::strerror(error);
            if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
            return cause;
        }
    }
}

}  // namespace

Result<int> default_bind(const std::string& address, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
        return fail("bind failed: '" + address + "': not an IPv4 address");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("bind failed: socket: " + bind_cause(errno));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 128) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("bind failed: '" + address + ":" + std::to_string(port) + "': " + bind_cause(error));
    }
    return fd;
}

void default_log(LogStream stream, const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    FILE* out = stream == LogStream::progress ? stdout : stderr;
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

namespace {

constexpr std::string_view page_asset = "remote/index.html";
constexpr std::string_view font_names[] = {"Tajawal-Regular.ttf", "Tajawal-Bold.ttf"};
// Served at "/" when the program carries no phone page.
constexpr std::string_view placeholder_page =
    "<!doctype html><html lang=\"ar\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>Tavelmo</title></head>"
    "<body><p>Tavelmo</p></body></html>";
constexpr auto ws_close_timeout = std::chrono::seconds(10);

using SteadyClock = std::chrono::steady_clock;

using Stream = beast::tcp_stream;

// A stream that hands out first the bytes that arrived behind the upgrade
// request (a client may send its first frame in the same packet), then what
// the connection brings.
class Readahead {
public:
    using executor_type = Stream::executor_type;

    Readahead(Stream&& stream, std::string ahead) : m_next(std::move(stream)), m_ahead(std::move(ahead)) {}

    executor_type get_executor() noexcept { return m_next.get_executor(); }
    Stream& next_layer() noexcept { return m_next; }
    const Stream& next_layer() const noexcept { return m_next; }

    template <class Buffers, class Handler>
    auto async_read_some(const Buffers& buffers, Handler&& handler) {
        return asio::async_initiate<Handler, void(error_code, std::size_t)>(
            [this](auto completion, const Buffers& into) {
                if (m_ahead.empty()) return m_next.async_read_some(into, std::move(completion));
                const std::size_t taken = asio::buffer_copy(into, asio::buffer(m_ahead));
                m_ahead.erase(0, taken);
                asio::post(m_next.get_executor(), asio::append(std::move(completion), error_code{}, taken));
            },
            handler, buffers);
    }

    template <class Buffers, class Handler>
    auto async_write_some(const Buffers& buffers, Handler&& handler) {
        return m_next.async_write_some(buffers, std::forward<Handler>(handler));
    }

private:
    Stream m_next;
    std::string m_ahead;
};

// How a WebSocket over Readahead closes: as the stream under it does.
template <class Handler>
void async_teardown(beast::role_type role, Readahead& stream, Handler&& handler) {
    using beast::websocket::async_teardown;
    async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

// Watches what a connection writes, in its own write and then in the
// kernel's buffers: when the peer has taken no byte of it for `limit`,
// `on_stall` runs. A peer that reads, however slowly, is never stalled; one
// that stopped reading is found even when its text went whole into the
// kernel's buffers.
class StallWatch {
public:
    explicit StallWatch(asio::io_context& ioc) : m_timer(ioc) {}

    // A write begins on `socket`.
    template <class OnStall>
    void begin_write(tcp::socket& socket, std::chrono::milliseconds limit, OnStall on_stall) {
        m_writing = true;
        if (m_watching) return;  // a new write is no sign of the peer reading
        const auto queue = send_queue(socket.native_handle());
        if (!queue) return;
        m_watching = true;
        m_acknowledged = queue->acknowledged;
        m_last_progress = SteadyClock::now();
        arm(socket, limit, std::move(on_stall));
    }

    // The write has handed everything to the kernel; the watch goes on while
    // the kernel still holds some of it.
    void end_write() { m_writing = false; }

    void stop() {
        m_writing = false;
        m_watching = false;
        m_timer.cancel();
    }

private:
    template <class OnStall>
    void arm(tcp::socket& socket, std::chrono::milliseconds limit, OnStall on_stall) {
        m_timer.expires_after(std::max(limit / 5, std::chrono::milliseconds(10)));
        m_timer.async_wait([this, &socket, limit, on_stall = std::move(on_stall)](error_code ec) mutable {
            if (ec || !m_watching) return;
            const auto queue = send_queue(socket.native_handle());
            const auto now = SteadyClock::now();
            if (queue && queue->acknowledged != m_acknowledged) {
                m_acknowledged = queue->acknowledged;
                m_last_progress = now;
            }
            if (!queue || (!m_writing && queue->queued == 0)) {
                m_watching = false;  // all taken, or the socket is gone
                return;
            }
            if (now - m_last_progress >= limit) {
                m_watching = false;
                return on_stall();
            }
            arm(socket, limit, std::move(on_stall));
        });
    }

    asio::steady_timer m_timer;
    bool m_writing = false;
    bool m_watching = false;
    std::uint64_t m_acknowledged = 0;
    SteadyClock::time_point m_last_progress{};
};

using Response = http::response<http::span_body<const char>>;
using Request = http::request<http::string_body>;

class HttpConnection;
class PhoneSession;

struct Core : std::enable_shared_from_this<Core> {
    enum class Phase { binding, serving, draining, ended };

    Core(asio::io_context& ioc, std::shared_ptr<AppState> state, ServerOptions options)
        : ioc(ioc),
          state(std::move(state)),
          options(std::move(options)),
          retry_timer(ioc),
          drain_timer(ioc),
          page(page_text(this->options)),
          page_policy(page) {
        if (!this->options.bind) this->options.bind = default_bind;
        if (!this->options.log) this->options.log = default_log;
        port = this->options.port;
    }

    static std::string_view page_text(const ServerOptions& options) {
        std::optional<std::string_view> found;
        if (options.assets) found = options.assets(page_asset);
        return found.value_or(placeholder_page);
    }

    void log(LogStream stream, const std::string& text) const {
        try {
            options.log(stream, "[remote] " + text);
        } catch (...) {
        }
    }

    void begin_binding();
    void try_bind();
    void give_up_binding();
    void accept();
    void on_lan_change();
    void start_drain();
    void finish_drain();
    void connection_gone(HttpConnection* connection);
    void set_listener(ListenerState::Kind kind, std::string reason = {});

    // The caps on open connections. admit counts one more connection from
    // `ip`, or answers false when that would pass a cap.
    bool admit(const std::string& ip);
    void release(const std::string& ip);

    asio::io_context& ioc;
    std::weak_ptr<asio::io_context> ioc_weak;  // how other threads wake sessions
    std::shared_ptr<AppState> state;
    ServerOptions options;
    asio::steady_timer retry_timer;
    asio::steady_timer drain_timer;
    std::string_view page;
    PagePolicy page_policy;
    std::optional<tcp::acceptor> acceptor;
    std::set<HttpConnection*> http_connections;
    std::size_t open_connections = 0;
    std::map<std::string, std::size_t> connections_by_address;
    Phase phase = Phase::binding;
    bool bound_lan = false;
    unsigned attempts = 0;
    std::uint16_t port = 0;
    std::string address;
    std::string last_bind_error;
    std::atomic<int> listening_port{-1};
};

// Runs the body of an I/O callback. A failure in one piece of work is logged
// and ends that work only; the server's thread goes on.
template <class Body>
void at_edge(const Core& core, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        core.log(LogStream::failure, std::string("Internal error: ") + e.what());
    } catch (...) {
        core.log(LogStream::failure, "Internal error");
    }
}

// One open connection counted against the caps, from its accept to its end,
// whether it stays HTTP or becomes a phone session.
class ConnectionSlot {
public:
    ConnectionSlot(std::shared_ptr<Core> core, std::string ip) : m_core(std::move(core)), m_ip(std::move(ip)) {}
    ~ConnectionSlot() { m_core->release(m_ip); }
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    const std::string& ip() const { return m_ip; }

private:
    std::shared_ptr<Core> m_core;
    std::string m_ip;
};

// One phone: relays channel texts to it and turns its Text frames into
// "remote-cmd" events. Runs on the server's single I/O thread.
class PhoneSession : public std::enable_shared_from_this<PhoneSession> {
public:
    PhoneSession(std::shared_ptr<Core> core, std::unique_ptr<ConnectionSlot> slot, Stream&& stream,
                 std::string read_ahead, Request request, std::uint64_t generation)
        : m_core(std::move(core)),
          m_slot(std::move(slot)),
          m_ws(std::move(stream), std::move(read_ahead)),
          m_request(std::move(request)),
          m_generation(generation),
          m_stall(m_core->ioc),
          m_state_timer(m_core->ioc) {}

    void start() {
        beast::get_lowest_layer(m_ws).expires_never();
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = ws_close_timeout;
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        m_ws.set_option(timeouts);
        m_ws.read_message_max(RemoteServer::message_limit);
        // One channel text is one Text frame, written straight from the shared
        // buffer (no fragmenting, no per-phone copy).
        m_ws.auto_fragment(false);
        m_ws.text(true);
        m_ws.async_accept(m_request, [self = shared_from_this()](error_code ec) {
            at_edge(*self->m_core, [&] { self->on_accept(ec); });
        });
    }

private:
    void on_accept(error_code ec) {
        if (ec) return;  // nothing registered, counted or reported
        m_request = {};
        AppState& state = *m_core->state;
        m_id = state.register_session(m_generation);
        m_registered = true;
        state.emit_phone_count();
        // The channel wakes this session from whichever thread sent; the
        // work itself always happens on the server's thread.
        std::weak_ptr<PhoneSession> weak = weak_from_this();
        std::weak_ptr<asio::io_context> ioc = m_core->ioc_weak;
        m_receiver = state.channel().subscribe([weak, ioc, pending = m_wake_pending] {
            if (pending->exchange(true)) return;
            if (auto context = ioc.lock())
                asio::post(*context, [weak, pending] {
                    pending->store(false);
                    if (auto self = weak.lock()) at_edge(*self->m_core, [&] { self->pump(); });
                });
        });
        read();
    }

    void pump() {
        if (m_ended || m_closing) return;
        // Checked even while a write is stuck: a phone that stopped reading
        // is dropped once it is more than 64 texts behind.
        if (m_receiver->lagged()) return end(Ending::abort);
        if (m_writing) return;
        Broadcast::Taken taken = m_receiver->take();
        switch (taken.kind) {
            case Broadcast::Taken::Kind::empty:
                return;
            case Broadcast::Taken::Kind::lagged:
                return end(Ending::abort);
            case Broadcast::Taken::Kind::text:
                break;
        }
        if (m_core->state->pin_generation() != m_generation) {
            // Opened under a replaced PIN: a Close frame without status code,
            // and the text just taken is not forwarded.
            m_closing = true;
            m_ws.async_close(websocket::close_reason{}, [self = shared_from_this()](error_code) {
                at_edge(*self->m_core, [&] { self->end(Ending::plain); });
            });
            return;
        }
        m_writing = std::move(taken.text);
        // A phone that takes no byte of the text for a while has stopped
        // reading: its connection goes, and the kernel's buffers with it.
        m_stall.begin_write(beast::get_lowest_layer(m_ws).socket(), m_core->options.write_stall_timeout,
                            [self = shared_from_this()] { at_edge(*self->m_core, [&] { self->end(Ending::abort); }); });
        m_ws.async_write(asio::buffer(*m_writing), [self = shared_from_this()](error_code ec, std::size_t) {
            at_edge(*self->m_core, [&] {
                self->m_stall.end_write();
                self->m_writing.reset();
                if (ec) return self->end(Ending::plain);
                self->pump();
            });
        });
    }

    void read() {
        m_ws.async_read(m_buffer, [self = shared_from_this()](error_code ec, std::size_t) {
            at_edge(*self->m_core, [&] { self->on_read(ec); });
        });
    }

    void on_read(error_code ec) {
        if (ec) return end(Ending::plain);
        AppState& state = *m_core->state;
        if (state.pin_generation() != m_generation) return end(Ending::plain);
        if (m_ws.got_text()) {
            const auto data = m_buffer.cdata();
            const std::string_view text(static_cast<const char*>(data.data()), data.size());
            if (auto command = remote_command_from_text(text)) {
                if ((*command)["cmd"] == "request-state")
                    ask_for_state(std::move(*command));
                else
                    state.emit("remote-cmd", std::move(*command));
            }
        }
        m_buffer.consume(m_buffer.size());
        read();
    }

    // Each "request-state" costs the operator window a full state of
    // megabytes: a phone sending them in a loop must not make it build one
    // per frame. The first goes at once; within the interval after one that
    // went, the next waits for the interval's end and any more fold into it.
    void ask_for_state(nlohmann::json command) {
        // One already waiting takes this one in, even when its time has come
        // and its timer's handler has yet to run.
        if (m_state_request_waiting) return;
        const auto now = SteadyClock::now();
        if (!m_last_state_request || now - *m_last_state_request >= RemoteServer::state_request_interval) {
            m_last_state_request = now;
            m_core->state->emit("remote-cmd", std::move(command));
            return;
        }
        m_state_request_waiting = true;
        m_state_timer.expires_at(*m_last_state_request + RemoteServer::state_request_interval);
        m_state_timer.async_wait([self = shared_from_this(), command = std::move(command)](error_code ec) mutable {
            at_edge(*self->m_core, [&] {
                self->m_state_request_waiting = false;
                if (ec || self->m_ended || self->m_core->state->pin_generation() != self->m_generation) return;
                self->m_last_state_request = SteadyClock::now();
                self->m_core->state->emit("remote-cmd", std::move(command));
            });
        });
    }

    enum class Ending { plain, abort };

    void end(Ending how) {
        if (m_ended) return;
        m_ended = true;
        m_stall.stop();
        m_state_timer.cancel();
        auto& socket = beast::get_lowest_layer(m_ws).socket();
        error_code ignored;
        if (how == Ending::abort) {
            // Reset, so the kernel drops what the stalled phone never read.
            socket.set_option(asio::socket_base::linger(true, 0), ignored);
        }
        socket.close(ignored);
        m_receiver.reset();
        if (m_registered) {
            m_core->state->unregister_session(m_id);
            m_core->state->emit_phone_count();
        }
    }

    std::shared_ptr<Core> m_core;
    std::unique_ptr<ConnectionSlot> m_slot;
    websocket::stream<Readahead> m_ws;
    Request m_request;
    std::uint64_t m_generation;
    std::uint64_t m_id = 0;
    bool m_registered = false;
    bool m_ended = false;
    bool m_closing = false;
    beast::flat_buffer m_buffer;
    SharedText m_writing;
    StallWatch m_stall;
    std::optional<SteadyClock::time_point> m_last_state_request;
    bool m_state_request_waiting = false;
    asio::steady_timer m_state_timer;
    std::shared_ptr<Broadcast::Receiver> m_receiver;
    std::shared_ptr<std::atomic<bool>> m_wake_pending = std::make_shared<std::atomic<bool>>(false);
};

// One plain HTTP connection, kept alive between requests until it is
// upgraded to a phone session or closed.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(std::shared_ptr<Core> core, std::unique_ptr<ConnectionSlot> slot, tcp::socket socket)
        : m_core(std::move(core)), m_slot(std::move(slot)), m_stream(std::move(socket)), m_stall(m_core->ioc) {}

    ~HttpConnection() { m_core->connection_gone(this); }

    void start() {
        m_core->http_connections.insert(this);
        read();
    }

    // The LAN switch: an idle connection closes now, one with a request under
    // way closes after answering it.
    void drain() {
        m_close_after = true;
        if (m_reading && m_buffer.size() == 0) close();
    }

    void close() {
        m_stall.stop();  // its timer holds this connection, which the LAN switch waits for
        error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.socket().close(ignored);
    }

private:
    // A peer that stopped reading: reset, so the kernel drops what it holds.
    void abort() {
        m_stall.stop();
        error_code ignored;
        m_stream.socket().set_option(asio::socket_base::linger(true, 0), ignored);
        m_stream.socket().close(ignored);
    }

    void read() {
        m_parser.emplace();
        m_parser->header_limit(RemoteServer::message_limit);
        m_parser->body_limit(RemoteServer::message_limit);
        m_stream.expires_after(m_core->options.header_timeout);
        m_reading = true;
        http::async_read(m_stream, m_buffer, *m_parser, [self = shared_from_this()](error_code ec, std::size_t) {
            at_edge(*self->m_core, [&] { self->on_read(ec); });
        });
    }

    void on_read(error_code ec) {
        m_reading = false;
        if (ec) return close();
        m_stream.expires_never();
        Request request = m_parser->release();
        handle(std::move(request));
    }

    void respond(http::status status, bool keep_alive) {
        m_response.emplace(status, 11);
        m_response->keep_alive(keep_alive && !m_close_after);
    }

    static std::optional<std::string_view> header(const Request& request, std::string_view name) {
        const auto found = request.find(name);
        if (found == request.end()) return std::nullopt;
        return std::string_view(found->value().data(), found->value().size());
    }

    void handle(Request request) {
        const auto [path_view, query_view] = split_target(request.target());
        const RouteMatch match = match_route(path_view);
        const std::string query(query_view);  // the request itself may move on to a phone session
        const bool keep_alive = request.keep_alive();
        const std::string host(header(request, "Host").value_or(""));
        if (!is_address_host(host)) {
            // A name other than the machine's address: another site's page
            // whose name was pointed here. It reaches nothing.
            respond(http::status::forbidden, keep_alive);
        } else if (match.route == Route::not_found) {
            respond(http::status::not_found, keep_alive);
        } else if (request.method() != http::verb::get) {
            respond(http::status::method_not_allowed, keep_alive);
            m_response->set(http::field::allow, "GET");
        } else if ((match.route == Route::ws || match.route == Route::check) &&
                   !is_own_page_request(header(request, "Origin"), header(request, "Sec-Fetch-Site"), host)) {
            respond(http::status::forbidden, keep_alive);
        } else {
            switch (match.route) {
                case Route::page:
                    respond(http::status::ok, keep_alive);
                    m_response->set(http::field::content_type, "text/html; charset=utf-8");
                    m_response->set("Content-Security-Policy", m_core->page_policy.for_host(host));
                    set_body(m_core->page);
                    break;
                case Route::ws:
                    if (handle_ws(std::move(request), query)) return;
                    break;
                case Route::check: {
                    const auto pin = query_value(query, "pin");
                    respond(status_for(m_core->state->check_pin(m_slot->ip(), pin)), keep_alive);
                    break;
                }
                case Route::auth_callback:
                case Route::captcha:
                case Route::auth_deliver:
                    // The sign-in hand-over is for the machine itself only.
                    respond(is_loopback_peer(m_slot->ip()) ? http::status::not_found : http::status::forbidden,
                            keep_alive);
                    break;
                case Route::font:
                    serve_font(match, keep_alive);
                    break;
                case Route::not_found:
                    break;
            }
        }
        write();
    }

    static http::status status_for(PinCheck check) {
        switch (check) {
            case PinCheck::ok:
                return http::status::no_content;
            case PinCheck::wrong:
                return http::status::unauthorized;
            case PinCheck::locked:
                return http::status::too_many_requests;
        }
        return http::status::unauthorized;
    }

    void serve_font(const RouteMatch& match, bool keep_alive) {
        if (match.bad_segment) return respond(http::status::bad_request, keep_alive);
        for (std::string_view name : font_names) {
            if (match.font_name != name || !m_core->options.assets) continue;
            const auto bytes = m_core->options.assets("fonts/" + std::string(name));
            if (!bytes) break;
            respond(http::status::ok, keep_alive);
            m_response->set(http::field::content_type, "font/ttf");
            m_response->set(http::field::cache_control, "public, max-age=31536000");
            set_body(*bytes);
            return;
        }
        respond(http::status::not_found, keep_alive);
    }

    void set_body(std::string_view bytes) { m_response->body() = {bytes.data(), bytes.size()}; }

    // A valid opening handshake is checked before the PIN, so a malformed one
    // never counts as a failed attempt.
    static bool valid_handshake(const Request& request) {
        if (!websocket::is_upgrade(request)) return false;
        if (request.find(http::field::host) == request.end()) return false;
        const auto key = request[http::field::sec_websocket_key];
        if (key.empty() || key.size() > 24) return false;
        return request[http::field::sec_websocket_version] == "13";
    }

    // Answers true when the connection became a phone session.
    bool handle_ws(Request request, std::string_view query) {
        const bool keep_alive = request.keep_alive();
        if (!valid_handshake(request)) {
            respond(http::status::bad_request, keep_alive);
            return false;
        }
        // The generation is read before the PIN is checked, so a regeneration
        // that lands in between closes this session rather than admitting it
        // under the new PIN.
        const std::uint64_t generation = m_core->state->pin_generation();
        const PinCheck check = m_core->state->check_pin(m_slot->ip(), query_value(query, "pin"));
        if (check != PinCheck::ok) {
            respond(status_for(check), keep_alive);
            return false;
        }
        // From here on this is a phone session, no longer an HTTP connection
        // of the server: the LAN switch neither drains nor waits for it. What
        // the client sent behind its request is the start of its first
        // frames.
        m_core->http_connections.erase(this);
        m_stall.stop();
        std::string read_ahead = beast::buffers_to_string(m_buffer.data());
        m_buffer.consume(m_buffer.size());
        auto session = std::make_shared<PhoneSession>(m_core, std::move(m_slot), std::move(m_stream),
                                                      std::move(read_ahead), std::move(request), generation);
        session->start();
        return true;
    }

    void write() {
        m_response->prepare_payload();
        const bool keep_alive = m_response->keep_alive();
        m_stall.begin_write(m_stream.socket(), m_core->options.write_stall_timeout,
                            [self = shared_from_this()] { at_edge(*self->m_core, [&] { self->abort(); }); });
        http::async_write(m_stream, *m_response, [self = shared_from_this(), keep_alive](error_code ec, std::size_t) {
            at_edge(*self->m_core, [&] {
                self->m_stall.end_write();
                self->m_response.reset();
                if (ec || !keep_alive || self->m_close_after) return self->close();
                self->read();
            });
        });
    }

    std::shared_ptr<Core> m_core;
    std::unique_ptr<ConnectionSlot> m_slot;
    Stream m_stream;
    StallWatch m_stall;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::optional<Response> m_response;
    bool m_reading = false;
    bool m_close_after = false;
};

}  // namespace

struct RemoteServer::Impl {
    std::shared_ptr<asio::io_context> ioc = std::make_shared<asio::io_context>(1);
    std::shared_ptr<Core> core;
    std::thread thread;
    std::optional<std::uint64_t> watcher;
    std::shared_ptr<AppState> state;
};

void Core::set_listener(ListenerState::Kind kind, std::string reason) {
    ListenerState listener;
    listener.kind = kind;
    listener.lan = bound_lan;
    listener.address = address + ":" + std::to_string(port);
    listener.reason = std::move(reason);
    state->set_listener(std::move(listener));
}

void Core::begin_binding() {
    phase = Phase::binding;
    bound_lan = state->lan();
    address = bound_lan ? "0.0.0.0" : "127.0.0.1";
    attempts = 0;
    set_listener(ListenerState::Kind::starting);
    try_bind();
}

void Core::try_bind() {
    ++attempts;
    Result<int> bound = options.bind(address, port);
    if (bound.ok()) {
        error_code ec;
        acceptor.emplace(ioc);
        acceptor->assign(tcp::v4(), *bound, ec);
        if (ec) {
            ::close(*bound);
            acceptor.reset();
            last_bind_error = ec.message();
        } else {
            const auto local = acceptor->local_endpoint(ec);
            if (!ec) port = local.port();
            listening_port = port;
            phase = Phase::serving;
            log(LogStream::progress, "Listening on http://" + address + ":" + std::to_string(port));
            set_listener(ListenerState::Kind::listening);
            accept();
            // A switch made while binding has not been seen yet: move at once.
            if (state->lan() != bound_lan) start_drain();
            return;
        }
    } else {
        last_bind_error = bound.error();
    }
    retry_timer.expires_after(RemoteServer::bind_retry_delay);
    retry_timer.async_wait([self = shared_from_this()](error_code ec) {
        if (ec) return;
        at_edge(*self, [&] {
            if (self->attempts >= RemoteServer::bind_attempts) return self->give_up_binding();
            self->try_bind();
        });
    });
}

void Core::give_up_binding() {
    phase = Phase::ended;
    log(LogStream::failure, "Failed to bind " + address + ":" + std::to_string(port));
    // The cause stands after the last ": " of the bind's error text.
    std::string reason = last_bind_error;
    if (const auto colon = reason.rfind(": "); colon != std::string::npos) reason.erase(0, colon + 2);
    std::transform(reason.begin(), reason.end(), reason.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    set_listener(ListenerState::Kind::failed, reason.empty() ? "bind failed" : reason);
}

bool Core::admit(const std::string& ip) {
    std::size_t& from_address = connections_by_address[ip];
    if (open_connections >= options.connection_limit || from_address >= options.connections_per_address) {
        if (from_address == 0) connections_by_address.erase(ip);
        return false;
    }
    ++open_connections;
    ++from_address;
    return true;
}

void Core::release(const std::string& ip) {
    --open_connections;
    const auto found = connections_by_address.find(ip);
    if (found != connections_by_address.end() && --found->second == 0) connections_by_address.erase(found);
}

void Core::accept() {
    if (!acceptor) return;
    acceptor->async_accept([self = shared_from_this()](error_code ec, tcp::socket socket) {
        if (self->phase != Phase::serving || !self->acceptor) return;
        if (ec) {
            if (ec == asio::error::operation_aborted) return;
            // Out of descriptors and the like: give the system a moment
            // rather than spinning on the same error.
            auto pause = std::make_shared<asio::steady_timer>(self->ioc, std::chrono::milliseconds(100));
            pause->async_wait([self, pause](error_code) { at_edge(*self, [&] { self->accept(); }); });
            return;
        }
        at_edge(*self, [&] {
            error_code peer_error;
            const auto peer = socket.remote_endpoint(peer_error);
            std::string ip = peer_error ? std::string() : peer.address().to_string();
            if (peer_error || !self->admit(ip)) {
                // Past a cap: closed at once, with a reset so that nothing of
                // it stays in the kernel.
                error_code ignored;
                socket.set_option(asio::socket_base::linger(true, 0), ignored);
                socket.close(ignored);
                return;
            }
            auto slot = std::make_unique<ConnectionSlot>(self, std::move(ip));
            auto connection = std::make_shared<HttpConnection>(self, std::move(slot), std::move(socket));
            connection->start();
        });
        self->accept();
    });
}

void Core::on_lan_change() {
    if (phase == Phase::serving && state->lan() != bound_lan) start_drain();
}

void Core::start_drain() {
    phase = Phase::draining;
    error_code ignored;
    if (acceptor) acceptor->close(ignored);
    acceptor.reset();
    listening_port = -1;
    bound_lan = state->lan();
    set_listener(ListenerState::Kind::starting);
    const std::vector<HttpConnection*> open(http_connections.begin(), http_connections.end());
    for (HttpConnection* connection : open) connection->drain();
    if (http_connections.empty()) {
        asio::post(ioc, [self = shared_from_this()] { at_edge(*self, [&] { self->finish_drain(); }); });
        return;
    }
    drain_timer.expires_after(options.drain_deadline);
    drain_timer.async_wait([self = shared_from_this()](error_code ec) {
        if (ec || self->phase != Phase::draining) return;
        at_edge(*self, [&] {
            // One stuck client must not hold the switch: close what is left.
            const std::vector<HttpConnection*> left(self->http_connections.begin(), self->http_connections.end());
            for (HttpConnection* connection : left) connection->close();
        });
    });
}

void Core::finish_drain() {
    if (phase != Phase::draining || !http_connections.empty()) return;
    drain_timer.cancel();
    begin_binding();
}

void Core::connection_gone(HttpConnection* connection) {
    if (!http_connections.erase(connection)) return;
    if (phase == Phase::draining && http_connections.empty())
        asio::post(ioc, [self = shared_from_this()] { at_edge(*self, [&] { self->finish_drain(); }); });
}

RemoteServer::RemoteServer(std::shared_ptr<AppState> state, ServerOptions options) : m_impl(std::make_unique<Impl>()) {
    m_impl->state = state;
    m_impl->core = std::make_shared<Core>(*m_impl->ioc, std::move(state), std::move(options));
    m_impl->core->ioc_weak = m_impl->ioc;
}

RemoteServer::~RemoteServer() { stop(); }

void RemoteServer::start() {
    if (m_impl->thread.joinable()) return;
    std::weak_ptr<asio::io_context> weak_ioc = m_impl->ioc;
    std::weak_ptr<Core> weak_core = m_impl->core;
    m_impl->watcher = m_impl->state->add_lan_watcher([weak_ioc, weak_core] {
        if (auto ioc = weak_ioc.lock())
            asio::post(*ioc, [weak_core] {
                if (auto core = weak_core.lock()) at_edge(*core, [&] { core->on_lan_change(); });
            });
    });
    auto ioc = m_impl->ioc;
    auto core = m_impl->core;
    asio::post(*ioc, [core] { at_edge(*core, [&] { core->begin_binding(); }); });
    m_impl->thread = std::thread([ioc, core] {
        auto guard = asio::make_work_guard(*ioc);
        // A handler that throws past its own guard must not end the server's
        // thread, and with it every phone session.
        for (;;) {
            try {
                ioc->run();
                return;
            } catch (const std::exception& e) {
                core->log(LogStream::failure, std::string("Internal error: ") + e.what());
            } catch (...) {
                core->log(LogStream::failure, "Internal error");
            }
        }
    });
}

void RemoteServer::stop() {
    if (!m_impl) return;
    if (m_impl->watcher) {
        m_impl->state->remove_lan_watcher(*m_impl->watcher);
        m_impl->watcher.reset();
    }
    m_impl->ioc->stop();
    if (m_impl->thread.joinable()) m_impl->thread.join();
}

std::optional<std::uint16_t> RemoteServer::listening_port() const {
    const int port = m_impl->core->listening_port.load();
    if (port < 0) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

}  // namespace tavelmo::remote
