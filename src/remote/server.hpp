#pragma once
// The phone-remote server: plain HTTP and WebSocket on one port, on a thread
// and I/O loop of its own. It listens on 127.0.0.1 until the LAN switch of
// AppState turns on, then drains its HTTP connections and listens on 0.0.0.0
// for the rest of the run; phone sessions carry on across the switch.
//
// Routes, GET only (another method on a listed path answers 405, any other
// path 404; a Host that is not an address or "localhost" answers 403 on every
// path):
//   "/"              the phone page: assets("remote/index.html"), or a small
//                    built-in page when the lookup answers nothing, with a
//                    Content-Security-Policy that allows its own inline
//                    script and style only
//   "/ws"            PIN check, then the WebSocket upgrade into a phone session
//   "/check"         the PIN check alone: 204, 401 or 429
//                    (both PIN routes answer 403 to another site's page)
//   "/auth/callback", "/captcha", "/auth/deliver"
//                    the sign-in hand-over routes: peers other than the machine
//                    itself get 403; until their handlers exist they answer 404
//   "/fonts/:name"   assets("fonts/Tajawal-Regular.ttf") and
//                    assets("fonts/Tajawal-Bold.ttf"), cached for a year
//
// Boost stays inside server.cpp; nothing here pulls it in.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/result.hpp"
#include "remote/app_state.hpp"

namespace tavelmo::remote {

enum class LogStream { progress, failure };
// Receives each finished log line, "[remote] " included, without line break.
using LogSink = std::function<void(LogStream stream, const std::string& line)>;
// Opens a listening IPv4 TCP socket on address:port and answers its file
// descriptor, whose ownership passes to the server.
using BindFunction = std::function<Result<int>(const std::string& address, std::uint16_t port)>;
// Answers the bytes of an embedded file, or nullopt. The view must stay valid
// for the whole run (the embedded table is static).
using AssetLookup = std::function<std::optional<std::string_view>(std::string_view path)>;

// socket, SO_REUSEADDR, bind, listen with a backlog of 128. A failure's text
// ends with a short lower-case cause after its last ": " ("port in use"),
// which the server reports as the reason it gave up.
Result<int> default_bind(const std::string& address, std::uint16_t port);
// progress lines to standard output, failure lines to standard error.
void default_log(LogStream stream, const std::string& line);

struct ServerOptions {
    // 7878 in the program. 0 lets the system choose (tests); the port then
    // chosen is kept for the rebind after the LAN switch.
    std::uint16_t port = 7878;
    BindFunction bind;    // default_bind when empty
    LogSink log;          // default_log when empty
    AssetLookup assets;   // nothing served from it when empty
    // A request whose headers have not arrived by then is closed.
    std::chrono::milliseconds header_timeout{5000};
    // HTTP connections still open this long after the LAN switch are closed.
    std::chrono::milliseconds drain_deadline{5000};
    // A write (an answer, a text to a phone) that takes no byte for this long
    // closes its connection; a slow phone that keeps reading keeps going.
    std::chrono::milliseconds write_stall_timeout{10000};
    // Open connections, HTTP and phone sessions alike, in all and from one
    // address; a connection beyond either is closed as soon as it arrives.
    std::size_t connection_limit = 256;
    std::size_t connections_per_address = 32;
};

class RemoteServer {
public:
    static constexpr unsigned bind_attempts = 50;
    static constexpr std::chrono::milliseconds bind_retry_delay{100};
    static constexpr std::size_t message_limit = 64 * 1024;
    // A phone's "request-state" makes the operator window build and push the
    // whole library: it is passed on at most this often per session. The
    // first of a session goes at once; later ones wait for the interval and
    // fold into one.
    static constexpr std::chrono::milliseconds state_request_interval{1000};

    RemoteServer(std::shared_ptr<AppState> state, ServerOptions options);
    ~RemoteServer();  // stop()
    RemoteServer(const RemoteServer&) = delete;
    RemoteServer& operator=(const RemoteServer&) = delete;

    // Starts the server's thread; binding and serving happen there. Returns at
    // once. A bind that fails for good is logged, recorded in the state
    // (AppState::wait_listener) and leaves the program going.
    void start();
    // Ends the I/O loop and joins the thread.
    void stop();

    // The port listened on, once a bind has succeeded.
    std::optional<std::uint16_t> listening_port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tavelmo::remote
