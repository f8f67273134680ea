#pragma once
// The server's route table and the small readers it needs, kept apart from
// the socket code so each rule is checked on its own.
#include <optional>
#include <string>
#include <string_view>

namespace tavelmo::remote {

enum class Route {
    page,           // "/"
    ws,             // "/ws"
    check,          // "/check"
    auth_callback,  // "/auth/callback"
    captcha,        // "/captcha"
    auth_deliver,   // "/auth/deliver"
    font,           // "/fonts/:name" (one path segment)
    not_found,
};

struct RouteMatch {
    Route route = Route::not_found;
    std::string font_name;  // percent-decoded, for Route::font
    bool bad_segment = false;  // a font segment that does not decode to UTF-8 (answered 400)
};

// Matches the path part of a request target (no query) against the table.
RouteMatch match_route(std::string_view path);

// Splits a request target into path and query (without the '?').
std::pair<std::string_view, std::string_view> split_target(std::string_view target);

// The value of `key` in an application/x-www-form-urlencoded query ('+' is a
// space, %XX decoded, malformed escapes kept as written); the last of
// repeated keys wins. nullopt when the key is absent.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

// The sign-in routes answer only the machine itself: 127.0.0.0/8 or ::1.
bool is_loopback_peer(std::string_view ip);

// A Host header that names the machine by address: an IPv4 literal, an IPv6
// literal in brackets, or "localhost" (any case), each with an optional
// ":port". Phones reach the server by the address the QR code shows; any
// other name is a page of another site whose name was pointed at this
// machine (DNS rebinding), and is refused.
bool is_address_host(std::string_view host);

// Whether a request to a PIN route may come from the page it carries: its
// Origin, when present, is the page's own ("http://" + Host), and its
// Sec-Fetch-Site, when present, says the same origin or a direct visit.
// Pages of other sites, on the network or on this computer, are refused
// before the PIN is looked at.
bool is_own_page_request(std::optional<std::string_view> origin, std::optional<std::string_view> fetch_site,
                         std::string_view host);

}  // namespace tavelmo::remote
