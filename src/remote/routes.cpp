/*
 * Sorts requests by their text alone, with no sockets and no stored state. A target is split
 * first; its path then goes to the route match and its query to the key lookup. Both cut at the
 * separators before percent-decoding, so an encoded separator stays part of the data. The origin
 * check measures against the Host text it is given, so that text has to pass the address check
 * beforehand.
 */
#include "remote/routes.hpp"

#include <arpa/inet.h>

#include <cctype>
#include <cstring>

#include "framework/url_text.hpp"

namespace tavelmo::remote {

namespace {

// Five digits at most keep the sum at or below 99999, so it cannot overflow before the range test;
// 65536 is refused, 0 passes.
bool is_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// The casts matter: std::tolower is undefined for negative char values other than EOF.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::pair<std::string_view, std::string_view> split_target(std::string_view target) {
    // Only the first '?' splits: "/a?b?c" gives "/a" and "b?c".
    const auto mark = target.find('?');
    if (mark == std::string_view::npos) return {target, {}};
    return {target.substr(0, mark), target.substr(mark + 1)};
}

RouteMatch match_route(std::string_view path) {
    if (path == "/") return {Route::page};
    if (path == "/ws") return {Route::ws};
    if (path == "/check") return {Route::check};
    if (path == "/auth/callback") return {Route::auth_callback};
    if (path == "/captcha") return {Route::captcha};
    if (path == "/auth/deliver") return {Route::auth_deliver};
    constexpr std::string_view fonts = "/fonts/";
    if (path.substr(0, fonts.size()) == fonts) {
        const std::string_view segment = path.substr(fonts.size());
        // Looked for before decoding, so "a%2Fb" counts as one segment and yields the name "a/b".
        if (segment.empty() || segment.find('/') != std::string_view::npos) return {Route::not_found};
        RouteMatch match{Route::font, *percent_decode(segment, PlusSign::literal, BadEscape::keep)};
        if (!is_valid_utf8(match.font_name)) match.bad_segment = true;
        return match;
    }
    return {Route::not_found};
}

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
    std::optional<std::string> found;
    while (!query.empty()) {
        const auto amp = query.find('&');
        // Without a further '&' the count is npos and the pair is the whole rest.
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        const std::string name = *percent_decode(pair.substr(0, eq), PlusSign::space, BadEscape::keep);
        if (name != key) continue;
        // A key without '=' is present but empty, which differs from nullopt. The loop runs on, so
        // "pin=1&pin=2" ends with "2".
        found = eq == std::string_view::npos ? std::string{} : *percent_decode(pair.substr(eq + 1), PlusSign::space, BadEscape::keep);
    }
    return found;
}

bool is_loopback_peer(std::string_view ip) {
    const std::string text(ip);
    in_addr v4{};
    // In host byte order the first octet is on top: 0x7F000001 shifted by 24 leaves 127.
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

bool is_address_host(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view rest = host.substr(close + 1);
        // After the bracket comes nothing or a full port: "[::1]:80" passes, "[::1]80" and
        // "[::1]:" do not.
        if (!rest.empty() && (rest.front() != ':' || !is_port(rest.substr(1)))) return false;
        in6_addr v6{};
        return inet_pton(AF_INET6, std::string(host.substr(1, close - 1)).c_str(), &v6) == 1;
    }
    std::string_view name = host;
    // Cuts at the first colon, so an IPv6 address without brackets fails the port test: "::1"
    // leaves ":1".
    if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        if (!is_port(host.substr(colon + 1))) return false;
        name = host.substr(0, colon);
    }
    if (equals_ignoring_case(name, "localhost")) return true;
    // inet_pton takes only four decimal parts without leading zeros: no
    // "0x7f.1" or "2130706433" forms that a resolver would also read.
    in_addr v4{};
    return inet_pton(AF_INET, std::string(name).c_str(), &v4) == 1;
}

bool is_own_page_request(std::optional<std::string_view> origin, std::optional<std::string_view> fetch_site,
                         std::string_view host) {
    if (origin) {
        constexpr std::string_view scheme = "http://";
        // The length test comes first so that substr cannot throw on a short Origin such as
        // "null". For host "localhost:8080" the Origin must have 7 + 14 = 21 characters.
        if (origin->size() != scheme.size() + host.size() || !equals_ignoring_case(origin->substr(0, scheme.size()), scheme) ||
            !equals_ignoring_case(origin->substr(scheme.size()), host))
            return false;
    }
    // An absent header passes, while "same-site" and "cross-site" are refused.
    if (fetch_site && !equals_ignoring_case(*fetch_site, "same-origin") && !equals_ignoring_case(*fetch_site, "none"))
        return false;
    return true;
}

}  // namespace tavelmo::remote
