#include "scheme.hpp"

#include "glib_ptr.hpp"

#include <glib.h>

#include <algorithm>

namespace tavelmo {
namespace {

std::string lower_scheme(std::string_view uri) {
    auto colon = uri.find(':');
    if (colon == std::string_view::npos) return {};
    std::string scheme(uri.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme;
}

bool is_app_uri(std::string_view uri) {
    GError* raw = nullptr;
    GUri* parsed = g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, &raw);
    GErrorPtr error(raw);
    if (!parsed) return false;
    bool ok = g_strcmp0(g_uri_get_scheme(parsed), k_app_scheme) == 0 && g_strcmp0(g_uri_get_host(parsed), "localhost") == 0 &&
              g_uri_get_port(parsed) == -1 && g_uri_get_userinfo(parsed) == nullptr;
    g_uri_unref(parsed);
    return ok;
}

}  // namespace

SchemeAnswer answer_app_request(const EmbeddedFiles& files, std::string_view uri) {
    static constexpr std::string_view not_found = "not found";
    const std::string prefix = std::string(k_app_origin) + "/";
    if (!is_app_uri(uri)) return {404, "text/plain; charset=utf-8", not_found};
    std::string_view rest = uri.substr(std::min(uri.size(), std::string(k_app_origin).size()));
    auto file = files.find(rest);
    if (!file) return {404, "text/plain; charset=utf-8", not_found};
    return {200, mime_type_for(file->path), file->bytes};
}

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

Navigation decide_navigation(std::string_view uri, bool new_window) {
    if (new_window) return is_external_address(uri) ? Navigation::open_externally : Navigation::refuse;
    if (is_app_uri(uri) || uri == "about:blank" || uri == "about:srcdoc") return Navigation::allow;
    // Content a page made itself (object URLs, inline documents in frames).
    if (uri.starts_with("blob:app://localhost/") || uri.starts_with("data:")) return Navigation::allow;
    return Navigation::refuse;
}

}  // namespace tavelmo
