#pragma once
// The app://localhost/ scheme that serves the embedded front end, and the
// rule that keeps pages on it.
#include "embedded.hpp"

#include <string>
#include <string_view>

namespace tavelmo {

inline constexpr const char* k_app_scheme = "app";
inline constexpr const char* k_app_origin = "app://localhost";

struct SchemeAnswer {
    int status = 200;
    std::string mime;
    std::string_view body;  // points into the embedded files
};

// Answers one request for an app:// URI (query and fragment ignored).
SchemeAnswer answer_app_request(const EmbeddedFiles& files, std::string_view uri);

enum class Navigation { allow, open_externally, refuse };

// Top-level navigation stays on the app origin; a request for a new window
// with a web, mail or phone address goes to the system's opener.
Navigation decide_navigation(std::string_view uri, bool new_window);

// True for http, https, mailto and tel addresses (what the opener may open).
bool is_external_address(std::string_view uri);

}  // namespace tavelmo
