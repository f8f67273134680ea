/*
 * Answers HTTP requests on the loopback address with embedded assets, files from disk or bytes
 * registered in memory. create starts listening on a free port and builds the base URL, whose
 * first path segment is a random secret. Each request goes through handle to serve, which checks
 * sender, Host, method and secret before it decodes the path, picks a body and applies the range.
 * register_bytes and release change the in-memory table under the same mutex that serve takes to
 * read it.
 */
#include "media_server.hpp"

#include "glib_ptr.hpp"
#include "http_util.hpp"
#include "scheme.hpp"
#include "url_text.hpp"

#include <libsoup/soup.h>

#include <cstdio>
#include <map>
#include <mutex>

namespace tavelmo {

namespace {

struct GMappedFileDeleter {
    void operator()(GMappedFile* f) const { g_mapped_file_unref(f); }
};

}  // namespace

// The request handler holds a raw pointer to this object, so its address must stay fixed and it
// must outlive the running server.
struct MediaServer::Impl {
    // Borrowed from the caller of create, and has to outlive the server.
    const EmbeddedFiles* assets = nullptr;
    GObjectPtr<SoupServer> server;
    std::string secret;
    std::string base;
    std::string host;
    std::uint16_t port = 0;
    // Guards both `memory` and `next_id`.
    std::mutex memory_mutex;
    // Maps an id to its bytes and MIME type. The bytes are shared, so an answer under way keeps
    // them after release drops the entry.
    std::map<std::string, std::pair<std::shared_ptr<GBytes>, std::string>> memory;
    std::uint64_t next_id = 1;

    static void answer_status(SoupServerMessage* message, guint status) {
        soup_server_message_set_status(message, status, nullptr);
        soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "", 0);
    }

    // libsoup calls this from C and it is noexcept, so an exception leaving it would end the
    // process. It becomes a 500 instead.
    static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        try {
            self->serve(message);
        } catch (...) {
            answer_status(message, SOUP_STATUS_INTERNAL_SERVER_ERROR);
        }
    }

    void serve(SoupServerMessage* message) {
        SoupMessageHeaders* response_headers = soup_server_message_get_response_headers(message);
        // Set before any check so that refusals carry these headers too; without the origin header
        // a page could not read even the status of an error.
        soup_message_headers_replace(response_headers, "Access-Control-Allow-Origin", k_app_origin);
        soup_message_headers_replace(response_headers, "Cache-Control", "no-store");

        GSocketAddress* remote = soup_server_message_get_remote_address(message);
        // The type check comes first because only an internet socket address has an IP to test; a
        // null or other kind of address is refused here.
        if (!G_IS_INET_SOCKET_ADDRESS(remote) ||
            !g_inet_address_get_is_loopback(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote))))
            return answer_status(message, SOUP_STATUS_FORBIDDEN);
        const char* host_header = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Host");
        // The text must equal the address and port exactly, so a request by another name for this
        // machine, such as "localhost", gets a 403.
        if (!host_header || host != host_header) return answer_status(message, SOUP_STATUS_FORBIDDEN);
        const char* method = soup_server_message_get_method(message);
        if (g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) return answer_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED);

        GUri* uri = soup_server_message_get_uri(message);
        const std::string raw_path = g_uri_get_path(uri);
        const std::string prefix = "/" + secret + "/";
        // The secret is compared before decoding, so it has to appear literally. The <= demands at
        // least one character after the prefix.
        if (raw_path.size() <= prefix.size() || raw_path.compare(0, prefix.size(), prefix) != 0)
            return answer_status(message, SOUP_STATUS_NOT_FOUND);
        // Starting one character early keeps the slash: "/<secret>/app/x" is decoded from
        // "/app/x".
        auto decoded = percent_decode(std::string_view(raw_path).substr(prefix.size() - 1));
        // An escaped NUL would cut a file path short where the system reads it.
        if (!decoded || decoded->find('\0') != std::string::npos) return answer_status(message, SOUP_STATUS_BAD_REQUEST);
        const std::string path = std::move(*decoded);

        std::shared_ptr<GBytes> body;
        std::string mime;
        if (path.starts_with("/app/")) {
            // Dropping four characters leaves the leading slash, so "/app/a.js" is looked up as
            // "/a.js".
            auto file = assets->find(path.substr(4));
            if (!file) return answer_status(message, SOUP_STATUS_NOT_FOUND);
            // The bytes are wrapped, not copied, so the embedded data must stay in place until the
            // answer is sent.
            body = std::shared_ptr<GBytes>(g_bytes_new_static(file->bytes.data(), file->bytes.size()), g_bytes_unref);
            mime = mime_type_for(file->path);
        } else if (path.starts_with("/file/")) {
            // "/file/home/a.mp4" becomes the absolute path "/home/a.mp4".
            const std::string file = path.substr(5);
            GError* raw = nullptr;
            std::unique_ptr<GMappedFile, GMappedFileDeleter> mapped(g_mapped_file_new(file.c_str(), FALSE, &raw));
            GErrorPtr error(raw);
            if (!mapped) return answer_status(message, SOUP_STATUS_NOT_FOUND);
            // The GBytes holds its own reference to the mapping, so the file stays mapped after
            // `mapped` goes out of scope.
            body = std::shared_ptr<GBytes>(g_mapped_file_get_bytes(mapped.get()), g_bytes_unref);
            mime = mime_type_for(file);
        } else if (path.starts_with("/mem/")) {
            std::lock_guard lock(memory_mutex);
            // Here the slash is dropped as well, because the ids in the table have none. The lock
            // ends with this branch; the copied shared_ptr keeps the body alive from then on.
            auto it = memory.find(path.substr(5));
            if (it == memory.end()) return answer_status(message, SOUP_STATUS_NOT_FOUND);
            body = it->second.first;
            mime = it->second.second;
        } else {
            return answer_status(message, SOUP_STATUS_NOT_FOUND);
        }
        soup_message_headers_replace(response_headers, "Accept-Ranges", "bytes");
        soup_message_headers_set_content_type(response_headers, mime.c_str(), nullptr);
        // The range is read here, as the asset scheme reads it; the header is
        // then dropped so the server does not answer a range of its own.
        SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(message);
        const std::uint64_t size = g_bytes_get_size(body.get());
        // The header text belongs to the request headers, so it must be parsed before the removal
        // below. The result holds plain numbers and does not point into it.
        const RangeAnswer range = parse_range(soup_message_headers_get_one(request_headers, "Range"), size);
        soup_message_headers_remove(request_headers, "Range");
        SoupMessageBody* response_body = soup_server_message_get_response_body(message);
        switch (range.kind) {
        case RangeAnswer::Kind::whole:
            soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
            // The message body takes its own reference, so the local one may be dropped on return.
            soup_message_body_append_bytes(response_body, body.get());
            return;
        case RangeAnswer::Kind::partial: {
            soup_server_message_set_status(message, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
            soup_message_headers_replace(response_headers, "Content-Range", content_range(range, size).c_str());
            // `last` is inclusive, hence the + 1: bytes 0 to 99 are 100 bytes. The slice shares
            // the memory of the full body and keeps it alive.
            GBytesPtr part(g_bytes_new_from_bytes(body.get(), range.first, range.last - range.first + 1));
            soup_message_body_append_bytes(response_body, part.get());
            return;
        }
        case RangeAnswer::Kind::unsatisfiable:
            soup_server_message_set_status(message, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE, nullptr);
            soup_message_headers_replace(response_headers, "Content-Range", content_range(range, size).c_str());
            return;
        }
    }
};

MediaServer::MediaServer() : m_impl(std::make_unique<Impl>()) {}
MediaServer::~MediaServer() {
    // Must run before m_impl is destroyed, since the handler points into it. The server is still
    // null if create fails while drawing the secret.
    if (m_impl->server) soup_server_disconnect(m_impl->server.get());
}

Result<std::unique_ptr<MediaServer>> MediaServer::create(const EmbeddedFiles& assets) {
    auto server = std::unique_ptr<MediaServer>(new MediaServer());
    Impl& impl = *server->m_impl;
    impl.assets = &assets;
    impl.secret = random_hex(16);
    impl.server = GObjectPtr<SoupServer>(soup_server_new("server-header", "tavelmo-media", nullptr));
    // A null path registers the handler for every path, so serve does all the routing.
    soup_server_add_handler(impl.server.get(), nullptr, Impl::handle, &impl, nullptr);
    GError* raw = nullptr;
    GObjectPtr<GInetAddress> loopback(g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4));
    // Port 0 lets the system choose a free one, which is read back from the server's URIs after
    // listening.
    GObjectPtr<GSocketAddress> address(g_inet_socket_address_new(loopback.get(), 0));
    if (!soup_server_listen(impl.server.get(), address.get(), SoupServerListenOptions(0), &raw)) {
        GErrorPtr error(raw);
        return fail(std::string("media server: ") + (error ? error->message : "cannot listen"));
    }
    GSList* uris = soup_server_get_uris(impl.server.get());
    if (uris) impl.port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    // The list and its URIs belong to the caller, so both are freed, after the port has been
    // copied out.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    if (impl.port == 0) return fail("media server: no port");
    // serve compares the Host header with this text, so the base URL is built from it and the two
    // cannot drift apart.
    impl.host = "127.0.0.1:" + std::to_string(impl.port);
    impl.base = "http://" + impl.host + "/" + impl.secret;
    return server;
}

const std::string& MediaServer::base_url() const { return m_impl->base; }
std::uint16_t MediaServer::port() const { return m_impl->port; }

std::string MediaServer::register_bytes(std::string bytes, std::string mime) {
    std::lock_guard lock(m_impl->memory_mutex);
    // The counter keeps ids distinct within this server; the random part, eight hex digits, keeps
    // them from being guessed by counting.
    const std::string id = std::to_string(m_impl->next_id++) + "-" + random_hex(4);
    // The string moves to the heap so that the GBytes can point at its data without a copy. The
    // callback deletes it when the last reference goes.
    auto* owned = new std::string(std::move(bytes));
    std::shared_ptr<GBytes> body(g_bytes_new_with_free_func(owned->data(), owned->size(), [](gpointer p) noexcept { delete static_cast<std::string*>(p); }, owned),
                                 g_bytes_unref);
    m_impl->memory[id] = {std::move(body), std::move(mime)};
    return m_impl->base + "/mem/" + id;
}

// URLs from elsewhere and ids already released are ignored, so calling this twice does no harm.
void MediaServer::release(const std::string& url) {
    const std::string prefix = m_impl->base + "/mem/";
    if (!url.starts_with(prefix)) return;
    std::lock_guard lock(m_impl->memory_mutex);
    m_impl->memory.erase(url.substr(prefix.size()));
}

}  // namespace tavelmo
