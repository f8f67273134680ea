#pragma once
// The loopback media server. WebKitGTK's media player reads only http(s)
// and blob URLs, so <video> and <audio> play built-in media, the user's files
// and bytes a page holds from here: 127.0.0.1 only, an ephemeral port, a
// per-run secret as the first path segment, the Host header checked, Range
// answered, and CORS for the app origin so frames drawn to a canvas stay
// untainted.
#include "embedded.hpp"
#include "result.hpp"

#include <memory>
#include <string>

namespace tavelmo {

class MediaServer {
public:
    static Result<std::unique_ptr<MediaServer>> create(const EmbeddedFiles& assets);
    ~MediaServer();

    // "http://127.0.0.1:<port>/<secret>"; media URLs continue with /app/…, /file/… or /mem/….
    const std::string& base_url() const;
    std::uint16_t port() const;

    // Serves `bytes` until released; answers the URL.
    std::string register_bytes(std::string bytes, std::string mime);
    void release(const std::string& url);

private:
    MediaServer();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tavelmo
