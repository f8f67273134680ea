/*
 * Decides how addresses are answered and where a page may go. App addresses are served from the
 * embedded files, asset addresses are resolved to a file on disk with status and byte range, and
 * HTML pages get a content security policy. Navigation is sorted into allow, open externally or
 * refuse. The functions keep no state between calls, and the asset answer describes the file
 * without reading its contents.
 */
#include "scheme.hpp"

#include "glib_ptr.hpp"
#include "http_util.hpp"
#include "url_text.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <algorithm>

namespace tavelmo {
namespace {

// Text without a colon gives an empty scheme, which matches none of the schemes compared against
// it. "MAILTO:x" gives "mailto".
std::string lower_scheme(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon == std::string_view::npos) return {};
    std::string scheme(uri.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

// Compares parsed parts instead of a text prefix, so a longer host that merely begins with
// "localhost" fails. A port or user info fails as well; -1 is GLib's value for no port.
bool is_app_uri(std::string_view uri) {
    GError* raw = nullptr;
    GUri* parsed = g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, &raw);
    GErrorPtr error(raw);
    if (!parsed) return false;
    bool ok = g_strcmp0(g_uri_get_scheme(parsed), k_app_scheme) == 0 && g_strcmp0(g_uri_get_host(parsed), "localhost") == 0 &&
              g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr;
    // The getters return pointers into the parsed URI, so it is released after the comparisons.
    g_uri_unref(parsed);
    return ok;
}

}  // namespace

SchemeAnswer answer_app_request(const EmbeddedFiles& files, std::string_view uri) {
    static constexpr std::string_view not_found = "not found";
    const std::string prefix = std::string(k_app_origin) + "/";
    if (!is_app_uri(uri)) return {404, "text/plain; charset=utf-8", not_found};
    // What follows the origin is looked up as it stands, leading slash included. The min keeps
    // substr from throwing when the address is shorter than the origin.
    std::string_view rest = uri.substr(std::min(uri.size(), std::string(k_app_origin).size()));
    auto file = files.find(rest);
    if (!file) return {404, "text/plain; charset=utf-8", not_found};
    return {200, mime_type_for(file->path), file->bytes, file->path};
}

// Pages get a policy; for other content types there is none to send.
std::optional<std::string> page_policy(std::string_view path, const PolicySources& sources) {
    if (!mime_type_for(path).starts_with("text/html")) return std::nullopt;
    // The leading space lets the origin be appended to a source list directly, and an empty origin
    // adds nothing.
    const std::string media = sources.media_origin.empty() ? "" : " " + sources.media_origin;
    // React writes style attributes and some components add style elements;
    // styles cannot run code, so they may be inline.
    const std::string common = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' asset: data:; "
                               "object-src 'none'; base-uri 'self'; ";
    // This page gets a narrower policy: no pictures or media from the web, and no media server or
    // service origins to connect to.
    if (path == "pptx-worker.html")
        return common + "img-src 'self' asset: data: blob:; media-src 'self' asset: data: blob:; connect-src 'self' asset: data: blob:";
    std::string connect = "connect-src 'self' asset: data: blob:" + media + " " + k_phone_server_origin;
    for (const auto& origin : sources.service_origins) connect += " " + origin;
    // Pictures, videos and documents the user links may live anywhere on the web.
    return common + "img-src 'self' asset: data: blob: http: https:" + media + "; media-src 'self' asset: data: blob: http: https:" +
           media + "; " + connect;
}

// Each early return hands back the default-constructed answer, so a bad address, a missing file
// and a folder look the same to the caller.
AssetAnswer answer_asset_request(std::string_view uri, const char* range_header) {
    AssetAnswer answer;
    GError* raw = nullptr;
    GUri* parsed = g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, &raw);
    GErrorPtr error(raw);
    if (!parsed) return answer;
    auto decoded = percent_decode(g_uri_get_path(parsed));
    g_uri_unref(parsed);
    // An escaped NUL would cut the path short where the system reads it.
    if (!decoded || decoded->find('\0') != std::string::npos) return answer;
    struct stat st {};
    if (stat(decoded->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return answer;
    answer.path = std::move(*decoded);
    answer.mime = mime_type_for(answer.path);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const RangeAnswer range = parse_range(range_header, size);
    switch (range.kind) {
    case RangeAnswer::Kind::whole: answer.status = 200, answer.length = size; break;
    // Both ends of a range are inclusive, hence the plus one: first 100 and last 199 make 100
    // bytes.
    case RangeAnswer::Kind::partial: answer.status = 206, answer.first = range.first, answer.length = range.last - range.first + 1; break;
    case RangeAnswer::Kind::unsatisfiable: answer.status = 416; break;
    }
    // HTTP uses Content-Range with 416 too, where it tells the client the real size.
    if (range.kind != RangeAnswer::Kind::whole) answer.content_range = content_range(range, size);
    return answer;
}

// Mail and phone addresses need something after the colon: "tel:" has size 4, not more than 3 + 1,
// and fails, while "tel:1" passes. Web addresses need a host.
bool is_external_address(std::string_view uri) {
    const std::string scheme = lower_scheme(uri);
    if (scheme == "mailto" || scheme == "tel") return uri.size() > scheme.size() + 1;
    if (scheme != "http" && scheme != "https") return false;
    GError* raw = nullptr;
    GUri* parsed = g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, &raw);
    GErrorPtr error(raw);
    if (!parsed) return false;
    bool has_host = g_uri_get_host(parsed) && *g_uri_get_host(parsed);
    g_uri_unref(parsed);
    return has_host;
}

// A new window is never opened inside the app: the address goes to the desktop or is refused. In
// the same window an ordinary web link is refused, not passed on.
Navigation decide_navigation(std::string_view uri, bool new_window) {
    if (new_window) return is_external_address(uri) ? Navigation::open_externally : Navigation::refuse;
    if (is_app_uri(uri) || uri == "about:blank" || uri == "about:srcdoc") return Navigation::allow;
    // Content a page made itself (object URLs, inline documents in frames).
    if (uri.starts_with("blob:app://localhost/") || uri.starts_with("data:")) return Navigation::allow;
    return Navigation::refuse;
}

}  // namespace tavelmo
