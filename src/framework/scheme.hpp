#pragma once
// The app://localhost/ scheme that serves the embedded front end, and the
// rule that keeps pages on it.
#include "embedded.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelmo {

inline constexpr const char* k_app_scheme = "app";
inline constexpr const char* k_app_origin = "app://localhost";

struct SchemeAnswer {
    int status = 200;
    std::string mime;
    std::string_view body;  // points into the embedded files
    std::string_view path;  // the embedded file's path (empty for 404)
};

// The origins a page's policy names besides its own, known at run time.
struct PolicySources {
    std::string media_origin;                  // the loopback media server ("" when it did not start)
    std::vector<std::string> service_origins;  // from the configuration
};

// The phone server's WebSocket origin.
inline constexpr const char* k_phone_server_origin = "ws://127.0.0.1:7878";

// The Content-Security-Policy for an embedded page (by its path), or nothing
// for files that are not pages. Scripts come only from the program, never
// from text (no eval, no inline script); the reader page reaches nothing
// beyond the program's own files and the local files it renders.
std::optional<std::string> page_policy(std::string_view path, const PolicySources& sources);

// Answers one request for an app:// URI (query and fragment ignored).
SchemeAnswer answer_app_request(const EmbeddedFiles& files, std::string_view uri);

// What asset://localhost/<path> answers: a local file (any path; pictures,
// fetch and pdf.js read the user's files through it), or the part of it a
// Range header asks for.
struct AssetAnswer {
    int status = 404;  // 200, 206, 416, or 404 for anything but a regular file
    std::string path;  // the local path, decoded
    std::string mime;
    std::uint64_t first = 0, length = 0;  // the bytes of the file to send
    std::string content_range;            // for 206 and 416
};

AssetAnswer answer_asset_request(std::string_view uri, const char* range_header);

enum class Navigation { allow, open_externally, refuse };

// Top-level navigation stays on the app origin; a request for a new window
// with a web, mail or phone address goes to the system's opener.
Navigation decide_navigation(std::string_view uri, bool new_window);

// True for http, https, mailto and tel addresses (what the opener may open).
bool is_external_address(std::string_view uri);

}  // namespace tavelmo
