/*
 * Tells a first launch from a later one by trying to connect to a Unix socket, and passes a later
 * launch's arguments and folder across as one line of JSON. acquire acts as a client first; if
 * nobody answers, it clears a leftover socket, binds the path and serves it. An incoming
 * connection is checked for its user, read asynchronously up to a newline, answered, and its
 * message passed to the handler. That reading needs a running GLib main loop.
 */
#include "single_instance.hpp"

#include "callback_edge.hpp"
#include "glib_ptr.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace tavelmo {

using nlohmann::json;

namespace {

constexpr gsize k_max_message = 64 * 1024;

// Client side: true means the launch was given to a running instance, false that the connection
// failed, and an error that it was made but the message could not be written.
Result<bool> try_hand_over(const std::string& path, const SecondLaunch& launch) {
    GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(path.c_str()));
    GObjectPtr<GSocketClient> client(g_socket_client_new());
    g_socket_client_set_timeout(client.get(), 5);
    GError* raw = nullptr;
    GObjectPtr<GSocketConnection> connection(
        g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, &raw));
    GErrorPtr error(raw);
    if (!connection) return false;  // nobody listening: we are the first

    // dump() escapes line breaks inside strings, so the added newline is the only one and marks
    // the end for read_line.
    const std::string message = json{{"args", launch.args}, {"cwd", launch.cwd}}.dump() + "\n";
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
    if (!g_output_stream_write_all(out, message.data(), message.size(), nullptr, nullptr, &raw)) {
        error.reset(raw);
        return fail(std::string("single instance: hand-over failed: ") + error->message);
    }
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection.get()));
    char reply[8] = {};
    // Blocks until a reply, the end of the stream or the timeout; any of them counts as handed
    // over.
    g_input_stream_read(in, reply, sizeof reply - 1, nullptr, nullptr);
    return true;
}

bool is_socket(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

struct SingleInstanceLock::Impl {
    std::string path;
    GObjectPtr<GSocketService> service;
    Handler handler;

    // Keeps the connection and its input alive while the read is pending; destroying it drops both
    // references.
    struct Reading {
        Impl* owner;
        GObjectPtr<GSocketConnection> connection;
        GObjectPtr<GDataInputStream> input;
    };

    static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) noexcept {
        return at_edge("second-launch connection", gboolean(TRUE), [&] { return accept(static_cast<Impl*>(data), connection); });
    }

    static gboolean accept(Impl* self, GSocketConnection* connection) {
        GError* raw = nullptr;
        GObjectPtr<GCredentials> credentials(g_socket_get_credentials(g_socket_connection_get_socket(connection), &raw));
        GErrorPtr error(raw);
        // A peer whose credentials cannot be read is treated like another user.
        if (!credentials || g_credentials_get_unix_user(credentials.get(), nullptr) != getuid()) {
            std::fprintf(stderr, "[single-instance] ignored a connection from another user\n");
            return TRUE;  // dropping our reference closes it
        }
        auto* reading = new Reading{self, GObjectPtr<GSocketConnection>::ref(connection),
                                    GObjectPtr<GDataInputStream>(g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))))};
        g_data_input_stream_read_line_async(reading->input.get(), G_PRIORITY_DEFAULT, nullptr, on_line, reading);
        return TRUE;
    }

    static void on_line(GObject* source, GAsyncResult* result, gpointer data) noexcept {
        // Takes ownership back from the C callback first, so each way out frees the reading.
        std::unique_ptr<Reading> reading(static_cast<Reading*>(data));
        at_edge("second launch", [&] { read_line(*reading, source, result); });
    }

    static void read_line(const Reading& reading, GObject* source, GAsyncResult* result) {
        gsize length = 0;
        GError* raw = nullptr;
        GCharPtr line(g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, &raw));
        GErrorPtr error(raw);
        if (!line || length > k_max_message) return;
        // With exceptions off, malformed text gives a discarded value, which is not an object and
        // is dropped below.
        json message = json::parse(line.get(), nullptr, false);
        if (!message.is_object()) return;
        SecondLaunch launch;
        // Entries of the wrong type are skipped: ["a", 5, "b"] gives a and b.
        if (auto args = message.find("args"); args != message.end() && args->is_array())
            for (const auto& arg : *args)
                if (arg.is_string()) launch.args.push_back(arg.get<std::string>());
        if (auto cwd = message.find("cwd"); cwd != message.end() && cwd->is_string()) launch.cwd = cwd->get<std::string>();
        GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(reading.connection.get()));
        // Replies before the handler runs, so the other launch can end without waiting for it.
        g_output_stream_write_all(out, "ok\n", 3, nullptr, nullptr, nullptr);
        try {
            if (reading.owner->handler) reading.owner->handler(launch);
        } catch (...) {
            std::fprintf(stderr, "[single-instance] second-launch handler failed\n");
        }
    }
};

std::string SingleInstanceLock::default_socket_path(const std::string& identifier) {
    return std::string(g_get_user_runtime_dir()) + "/" + identifier + ".sock";
}

// Sets out only for the primary outcome; after a hand-over or a failure it keeps what it held.
Result<SingleInstanceLock::Outcome> SingleInstanceLock::acquire(const std::string& path, const SecondLaunch& launch, Handler handler,
                                                                std::unique_ptr<SingleInstanceLock>& out) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto handed = try_hand_over(path, launch);
        if (!handed) return fail(handed.error());
        if (*handed) return Outcome::handed_over;

        // Nobody answered: whatever socket file is there is left from a crash.
        if (is_socket(path)) unlink(path.c_str());

        auto lock = std::unique_ptr<SingleInstanceLock>(new SingleInstanceLock());
        lock->m_impl = std::make_unique<Impl>();
        lock->m_impl->path = path;
        lock->m_impl->handler = std::move(handler);
        lock->m_impl->service = GObjectPtr<GSocketService>(g_socket_service_new());
        GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(path.c_str()));
        GError* raw = nullptr;
        // The mask is process-wide, so it is restored right after the bind, which creates the
        // socket file with its permissions.
        mode_t old_mask = umask(0077);  // only this user may connect
        gboolean bound = g_socket_listener_add_address(G_SOCKET_LISTENER(lock->m_impl->service.get()), address.get(), G_SOCKET_TYPE_STREAM,
                                                       G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &raw);
        umask(old_mask);
        GErrorPtr error(raw);
        if (!bound) {
            if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE)) {
                handler = std::move(lock->m_impl->handler);
                continue;  // another first launch won the race; hand over to it
            }
            return fail("single instance: cannot listen on '" + path + "': " + (error ? error->message : "unknown error"));
        }
        // Connected before the start so that no connection finds the handler missing. The Impl
        // pointer stays valid when lock moves into out, because only the unique_ptr to it changes
        // hands.
        g_signal_connect(lock->m_impl->service.get(), "incoming", G_CALLBACK(Impl::on_incoming), lock->m_impl.get());
        g_socket_service_start(lock->m_impl->service.get());
        out = std::move(lock);
        return Outcome::primary;
    }
    return fail("single instance: cannot claim '" + path + "'");
}

SingleInstanceLock::~SingleInstanceLock() { release(); }

// Stopping only ends accepting, closing ends the listening, and neither removes the file, hence
// the unlink. Resetting the service makes a second call return at once, so the destructor may
// follow an explicit release.
void SingleInstanceLock::release() {
    if (!m_impl || !m_impl->service) return;
    g_socket_service_stop(m_impl->service.get());
    g_socket_listener_close(G_SOCKET_LISTENER(m_impl->service.get()));
    m_impl->service.reset();
    unlink(m_impl->path.c_str());
}

}  // namespace tavelmo
