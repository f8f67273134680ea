#pragma once
// The application context: the build-time configuration, the permission
// tables and the embedded front end, built once at start.
#include "embedded.hpp"
#include "result.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tavelmo {

struct Rgba {
    int red = 255, green = 255, blue = 255, alpha = 255;
};

struct WindowConfig {
    std::string label;
    std::string url;  // page under app://localhost/
    std::string title;
    int width = 800, height = 600;
    std::optional<int> min_width, min_height;
    std::optional<Rgba> background;
    bool resizable = true;
    bool decorations = true;
};

struct PackageInfo {
    std::string name, version, description, package_name;
    std::vector<std::string> authors;
};

struct AppConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    PackageInfo package;
    std::vector<WindowConfig> windows;
    std::vector<std::string> deep_link_schemes;
    std::vector<std::string> update_endpoints;
    std::string update_pubkey;
    // Origins of outside services the pages talk to (their policy allows them).
    std::vector<std::string> service_origins;
    nlohmann::json plugins;  // each plugin's own object, by name
};

struct AppContext {
    AppConfig config;
    nlohmann::json permissions;  // the permission tables as written in config/
    EmbeddedFiles assets;
};

// Parses the configuration document. Errors name the key that is wrong.
Result<AppConfig> parse_app_config(const std::string& text);

// Builds the context from the compiled-in texts and embedded files.
Result<AppContext> build_app_context();

}  // namespace tavelmo
