/*
 * Turns the compiled-in configuration and permission texts into one AppContext.
 * build_app_context() parses the configuration first, then the permission tables, and returns the
 * first error it meets. parse_app_config() fills the required top-level fields, then the package
 * data that falls back on them, then windows, service origins and plugin settings. Values with
 * defaults are read by json's value(), which throws on a wrong type, so the parsing runs inside
 * one try block that turns the exception into a Result error.
 */
#include "config.hpp"

#include "config_text.hpp"

#include <glib.h>

#include <cstdlib>

namespace tavelmo {
namespace {

using nlohmann::json;

Result<const json*> member(const json& object, const char* key, json::value_t type) {
    auto it = object.find(key);
    if (it == object.end()) return fail(std::string("configuration: missing '") + key + "'");
    // The parser stores a non-negative integer such as 5 as number_unsigned, so comparing type()
    // alone would refuse it where number_integer is asked for.
    if (it->type() != type && !(type == json::value_t::number_integer && it->is_number_integer()))
        return fail(std::string("configuration: '") + key + "' has the wrong type");
    return &*it;
}

Result<std::string> text(const json& object, const char* key) {
    auto value = member(object, key, json::value_t::string);
    if (!value) return fail(value.error());
    return (*value)->get<std::string>();
}

Result<WindowConfig> parse_window(const json& w) {
    if (!w.is_object()) return fail("configuration: a window is not an object");
    WindowConfig window;
    auto label = text(w, "label");
    if (!label) return fail(label.error());
    window.label = *label;
    // The defaults from here on cover a missing key only: without 'width' the window gets 800,
    // while a width given as a string throws json::exception. parse_app_config() catches that, so
    // a new caller needs a try block of its own.
    window.url = w.value("url", "index.html");
    window.title = w.value("title", "");
    window.width = w.value("width", 800);
    window.height = w.value("height", 600);
    if (w.contains("minWidth")) window.min_width = w["minWidth"].get<int>();
    if (w.contains("minHeight")) window.min_height = w["minHeight"].get<int>();
    window.resizable = w.value("resizable", true);
    window.decorations = w.value("decorations", true);
    if (auto bg = w.find("backgroundColor"); bg != w.end()) {
        // All four channels are required, alpha included; without the key the background stays
        // unset.
        if (!bg->is_array() || bg->size() != 4) return fail("configuration: 'backgroundColor' must hold four numbers");
        window.background = Rgba{(*bg)[0].get<int>(), (*bg)[1].get<int>(), (*bg)[2].get<int>(), (*bg)[3].get<int>()};
    }
    // Runs after the defaults, so leaving out both sizes passes as 800 by 600, while an explicit 0
    // or a negative number is refused.
    if (window.width <= 0 || window.height <= 0) return fail("configuration: window '" + window.label + "' has no size");
    return window;
}

// "scheme://host[:port]" and nothing more: the origin goes into page policies as it is.
bool is_plain_origin(const std::string& text) {
    GError* raw = nullptr;
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &raw);
    if (raw) g_error_free(raw);
    if (!uri) return false;
    // Copied because it is still used after the unref below; host points into uri and is read only
    // before it.
    const std::string scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    // A trailing slash already fails here, since it makes the path "/" and not empty.
    const bool plain = (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss") && host && *host &&
                       !g_uri_get_userinfo(uri) && !*g_uri_get_path(uri) && !g_uri_get_query(uri) && !g_uri_get_fragment(uri);
    g_uri_unref(uri);
    const std::string scheme_prefix = scheme + "://";
    // GLib reports the scheme in lower case, so an origin written with HTTPS in capitals fails the
    // prefix test. The listed characters are refused because they could split or end an entry in a
    // policy text.
    return plain && text.find_first_of(" ;,'\"") == std::string::npos && text.starts_with(scheme_prefix);
}

}  // namespace

Result<AppConfig> parse_app_config(const std::string& source) {
    try {
        json doc = json::parse(source);
        if (!doc.is_object()) return fail("configuration: not a JSON object");
        AppConfig config;
        for (auto [key, field] : {std::pair{"productName", &config.product_name}, std::pair{"version", &config.version},
                                  std::pair{"identifier", &config.identifier}}) {
            auto value = text(doc, key);
            if (!value) return fail(value.error());
            *field = *value;
        }
        // Must follow the loop above: a package without a name or version takes product_name and
        // version from config. value() returns a temporary, which the const reference keeps alive.
        const json& package = doc.value("package", json::object());
        config.package.name = package.value("name", config.product_name);
        config.package.version = package.value("version", config.version);
        config.package.description = package.value("description", "");
        config.package.package_name = package.value("packageName", "");
        config.package.authors = package.value("authors", std::vector<std::string>{});

        auto app = member(doc, "app", json::value_t::object);
        if (!app) return fail(app.error());
        auto windows = member(**app, "windows", json::value_t::array);
        if (!windows) return fail(windows.error());
        for (const json& w : **windows) {
            // The first bad window fails the whole configuration; an empty list is accepted.
            auto window = parse_window(w);
            if (!window) return fail(window.error());
            config.windows.push_back(std::move(*window));
        }

        const json& security = (*app)->value("security", json::object());
        if (!security.is_object()) return fail("configuration: 'security' has the wrong type");
        const json& origins = security.value("serviceOrigins", json::array());
        if (!origins.is_array()) return fail("configuration: 'serviceOrigins' must be a list");
        for (const json& origin : origins) {
            if (!origin.is_string() || !is_plain_origin(origin.get<std::string>()))
                return fail("configuration: 'serviceOrigins' holds " + origin.dump() + ", which is no http, https, ws or wss origin");
            config.service_origins.push_back(origin.get<std::string>());
        }

        config.plugins = doc.value("plugins", json::object());
        if (!config.plugins.is_object()) return fail("configuration: 'plugins' has the wrong type");
        // A plugin without settings reads as an empty object, so its lists and key come out empty
        // instead of failing.
        const json& deep_link = config.plugins.value("deep-link", json::object());
        config.deep_link_schemes =
            deep_link.value("desktop", json::object()).value("schemes", std::vector<std::string>{});
        const json& updater = config.plugins.value("updater", json::object());
        config.update_endpoints = updater.value("endpoints", std::vector<std::string>{});
        config.update_pubkey = updater.value("pubkey", "");
        return config;
    } catch (const json::exception& e) {
        return fail(std::string("configuration: ") + e.what());
    }
}

Result<AppContext> build_app_context() {
#ifdef TAVELMO_AUTOMATION
    // Test builds can make the context build fail, to exercise the exit path.
    if (const char* forced = std::getenv("TAVELMO_TEST_FAIL_CONTEXT"); forced && *forced)
        return fail("context build failed on request");
#endif
    auto config = parse_app_config(k_configuration_text);
    if (!config) return fail(config.error());
    json permissions;
    try {
        permissions = json::parse(k_permissions_text);
    } catch (const json::exception& e) {
        return fail(std::string("permission tables: ") + e.what());
    }
    if (!permissions.is_object() || !permissions.contains("capabilities"))
        return fail("permission tables: missing 'capabilities'");
    return AppContext{std::move(*config), std::move(permissions), EmbeddedFiles::compiled()};
}

}  // namespace tavelmo
