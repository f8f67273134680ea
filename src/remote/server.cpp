// The only file of the program that includes Boost.Asio and Boost.Beast.
#include "remote/server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "remote/remote_command.hpp"
#include "remote/routes.hpp"

namespace tavelmo::remote {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

Result<int> default_bind(const std::string& address, std::uint16_t port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
        return fail("bind failed: '" + address + "': not an IPv4 address");
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::string("bind failed: socket: ") + std::strerror(errno));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || ::listen(fd, 128) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("bind failed: '" + address + ":" + std::to_string(port) + "': " + std::strerror(error));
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

using Response = http::response<http::span_body<const char>>;
using Request = http::request<http::string_body>;

class HttpConnection;
class PhoneSession;

struct Core : std::enable_shared_from_this<Core> {
    enum class Phase { binding, serving, draining, ended };

    Core(asio::io_context& ioc, std::shared_ptr<AppState> state, ServerOptions options)
        : ioc(ioc), state(std::move(state)), options(std::move(options)), retry_timer(ioc), drain_timer(ioc) {
        if (!this->options.bind) this->options.bind = default_bind;
        if (!this->options.log) this->options.log = default_log;
        port = this->options.port;
    }

    void log(LogStream stream, const std::string& text) const {
        try {
            options.log(stream, "[remote] " + text);
        } catch (...) {
        }
    }

    void begin_binding();
    void try_bind();
    void accept();
    void on_lan_change();
    void start_drain();
    void finish_drain();
    void connection_gone(HttpConnection* connection);

    asio::io_context& ioc;
    std::weak_ptr<asio::io_context> ioc_weak;  // how other threads wake sessions
    std::shared_ptr<AppState> state;
    ServerOptions options;
    asio::steady_timer retry_timer;
    asio::steady_timer drain_timer;
    std::optional<tcp::acceptor> acceptor;
    std::set<HttpConnection*> http_connections;
    Phase phase = Phase::binding;
    bool bound_lan = false;
    unsigned attempts = 0;
    std::uint16_t port = 0;
    std::string address;
    std::atomic<int> listening_port{-1};
};

// One phone: relays channel texts to it and turns its Text frames into
// "remote-cmd" events. Runs on the server's single I/O thread.
class PhoneSession : public std::enable_shared_from_this<PhoneSession> {
public:
    PhoneSession(std::shared_ptr<Core> core, beast::tcp_stream stream, Request request, std::uint64_t generation)
        : m_core(std::move(core)),
          m_ws(std::move(stream)),
          m_request(std::move(request)),
          m_generation(generation) {}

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
        m_ws.async_accept(m_request, [self = shared_from_this()](error_code ec) { self->on_accept(ec); });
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
                    if (auto self = weak.lock()) self->pump();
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
            m_ws.async_close(websocket::close_reason{},
                             [self = shared_from_this()](error_code) { self->end(Ending::plain); });
            return;
        }
        m_writing = std::move(taken.text);
        m_ws.async_write(asio::buffer(*m_writing), [self = shared_from_this()](error_code ec, std::size_t) {
            self->m_writing.reset();
            if (ec) return self->end(Ending::plain);
            self->pump();
        });
    }

    void read() {
        m_ws.async_read(m_buffer, [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
    }

    void on_read(error_code ec) {
        if (ec) return end(Ending::plain);
        AppState& state = *m_core->state;
        if (state.pin_generation() != m_generation) return end(Ending::plain);
        if (m_ws.got_text()) {
            const auto data = m_buffer.cdata();
            const std::string_view text(static_cast<const char*>(data.data()), data.size());
            if (auto command = remote_command_from_text(text)) state.emit("remote-cmd", std::move(*command));
        }
        m_buffer.consume(m_buffer.size());
        read();
    }

    enum class Ending { plain, abort };

    void end(Ending how) {
        if (m_ended) return;
        m_ended = true;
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
    websocket::stream<beast::tcp_stream> m_ws;
    Request m_request;
    std::uint64_t m_generation;
    std::uint64_t m_id = 0;
    bool m_registered = false;
    bool m_ended = false;
    bool m_closing = false;
    beast::flat_buffer m_buffer;
    SharedText m_writing;
    std::shared_ptr<Broadcast::Receiver> m_receiver;
    std::shared_ptr<std::atomic<bool>> m_wake_pending = std::make_shared<std::atomic<bool>>(false);
};

// One plain HTTP connection, kept alive between requests until it is
// upgraded to a phone session or closed.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(std::shared_ptr<Core> core, tcp::socket socket)
        : m_core(std::move(core)), m_stream(std::move(socket)) {
        error_code ec;
        const auto peer = m_stream.socket().remote_endpoint(ec);
        if (!ec) m_peer_ip = peer.address().to_string();
    }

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
        error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        m_stream.socket().close(ignored);
    }

private:
    void read() {
        m_parser.emplace();
        m_parser->header_limit(RemoteServer::message_limit);
        m_parser->body_limit(RemoteServer::message_limit);
        m_stream.expires_after(m_core->options.header_timeout);
        m_reading = true;
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = shared_from_this()](error_code ec, std::size_t) { self->on_read(ec); });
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

    void handle(Request request) {
        const auto [path_view, query_view] = split_target(request.target());
        const RouteMatch match = match_route(path_view);
        const std::string query(query_view);  // the request itself may move on to a phone session
        const bool keep_alive = request.keep_alive();
        if (match.route == Route::not_found) {
            respond(http::status::not_found, keep_alive);
        } else if (request.method() != http::verb::get) {
            respond(http::status::method_not_allowed, keep_alive);
            m_response->set(http::field::allow, "GET");
        } else {
            switch (match.route) {
                case Route::page: {
                    std::optional<std::string_view> page;
                    if (m_core->options.assets) page = m_core->options.assets(page_asset);
                    respond(http::status::ok, keep_alive);
                    m_response->set(http::field::content_type, "text/html; charset=utf-8");
                    set_body(page.value_or(placeholder_page));
                    break;
                }
                case Route::ws:
                    if (handle_ws(std::move(request), query)) return;
                    break;
                case Route::check: {
                    const auto pin = query_value(query, "pin");
                    respond(status_for(m_core->state->check_pin(m_peer_ip, pin)), keep_alive);
                    break;
                }
                case Route::auth_callback:
                case Route::captcha:
                case Route::auth_deliver:
                    // The sign-in hand-over is for the machine itself only.
                    respond(is_loopback_peer(m_peer_ip) ? http::status::not_found : http::status::forbidden,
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
        const PinCheck check = m_core->state->check_pin(m_peer_ip, query_value(query, "pin"));
        if (check != PinCheck::ok) {
            respond(status_for(check), keep_alive);
            return false;
        }
        // From here on this is a phone session, no longer an HTTP connection
        // of the server: the LAN switch neither drains nor waits for it.
        m_core->http_connections.erase(this);
        auto session = std::make_shared<PhoneSession>(m_core, std::move(m_stream), std::move(request), generation);
        session->start();
        return true;
    }

    void write() {
        m_response->prepare_payload();
        const bool keep_alive = m_response->keep_alive();
        http::async_write(m_stream, *m_response,
                          [self = shared_from_this(), keep_alive](error_code ec, std::size_t) {
                              self->m_response.reset();
                              if (ec || !keep_alive || self->m_close_after) return self->close();
                              self->read();
                          });
    }

    std::shared_ptr<Core> m_core;
    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::optional<Response> m_response;
    std::string m_peer_ip;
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

void Core::begin_binding() {
    phase = Phase::binding;
    bound_lan = state->lan();
    address = bound_lan ? "0.0.0.0" : "127.0.0.1";
    attempts = 0;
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
        } else {
            const auto local = acceptor->local_endpoint(ec);
            if (!ec) port = local.port();
            listening_port = port;
            phase = Phase::serving;
            log(LogStream::progress, "Listening on http://" + address + ":" + std::to_string(port));
            accept();
            // A switch made while binding has not been seen yet: move at once.
            if (state->lan() != bound_lan) start_drain();
            return;
        }
    }
    retry_timer.expires_after(RemoteServer::bind_retry_delay);
    retry_timer.async_wait([self = shared_from_this()](error_code ec) {
        if (ec) return;
        if (self->attempts >= RemoteServer::bind_attempts) {
            self->phase = Phase::ended;
            self->log(LogStream::failure, "Failed to bind " + self->address + ":" + std::to_string(self->port));
            return;
        }
        self->try_bind();
    });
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
            pause->async_wait([self, pause](error_code) { self->accept(); });
            return;
        }
        auto connection = std::make_shared<HttpConnection>(self, std::move(socket));
        connection->start();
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
    const std::vector<HttpConnection*> open(http_connections.begin(), http_connections.end());
    for (HttpConnection* connection : open) connection->drain();
    if (http_connections.empty()) {
        asio::post(ioc, [self = shared_from_this()] { self->finish_drain(); });
        return;
    }
    drain_timer.expires_after(options.drain_deadline);
    drain_timer.async_wait([self = shared_from_this()](error_code ec) {
        if (ec || self->phase != Phase::draining) return;
        // One stuck client must not hold the switch: close what is left.
        const std::vector<HttpConnection*> left(self->http_connections.begin(), self->http_connections.end());
        for (HttpConnection* connection : left) connection->close();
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
        asio::post(ioc, [self = shared_from_this()] { self->finish_drain(); });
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
                if (auto core = weak_core.lock()) core->on_lan_change();
            });
    });
    auto ioc = m_impl->ioc;
    auto core = m_impl->core;
    asio::post(*ioc, [core] { core->begin_binding(); });
    m_impl->thread = std::thread([ioc] {
        auto guard = asio::make_work_guard(*ioc);
        ioc->run();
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
