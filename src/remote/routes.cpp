#include "remote/routes.hpp"

#include <arpa/inet.h>

#include <cstring>

#include "framework/url_text.hpp"

namespace tavelmo::remote {

std::pair<std::string_view, std::string_view> split_target(std::string_view target) {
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
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        const std::string name = *percent_decode(pair.substr(0, eq), PlusSign::space, BadEscape::keep);
        if (name != key) continue;
        found = eq == std::string_view::npos ? std::string{} : *percent_decode(pair.substr(eq + 1), PlusSign::space, BadEscape::keep);
    }
    return found;
}

bool is_loopback_peer(std::string_view ip) {
    const std::string text(ip);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

}  // namespace tavelmo::remote
