/*
 * Supplies what tests with a real window link against: a program whose embedded files are one
 * small page, a context that opens it in a 400 by 300 "main" window, and a temporary home for data
 * and cache. The home must exist before the application starts, since it works through environment
 * variables.
 */
#include "test_app.hpp"

#include "config_text.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavelmo {
namespace {

namespace fs = std::filesystem;

const unsigned char k_page[] = "<!doctype html><html><body>web view test</body></html>";
// The end pointer stops before the literal's closing NUL, which is not part of the page.
const EmbeddedEntry k_files[] = {{"index.html", k_page, k_page + sizeof k_page - 1}};

}  // namespace

// This program embeds only the fixture page.
const EmbeddedEntry* embedded_entries(std::size_t& count) {
    count = std::size(k_files);
    return k_files;
}

AppContext test_context() {
    AppConfig config;
    config.product_name = "Tavelmo";
    config.version = "1.2.6";
    config.identifier = "com.tavelmo.test";
    config.windows.push_back(WindowConfig{"main", "index.html", "test", 400, 300});
    return AppContext{std::move(config), nlohmann::json::parse(k_permissions_text), EmbeddedFiles(k_files, std::size(k_files))};
}

TestDataHome::TestDataHome() {
    char pattern[] = "/tmp/tavelmo-window-test-XXXXXX";
    m_root = mkdtemp(pattern);
    setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
}

TestDataHome::~TestDataHome() { fs::remove_all(m_root); }

std::vector<pid_t> web_processes() {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The process name stands in parentheses and may itself hold spaces or ')', so fields are
        // counted from the last one. In "812 (WebKitWebProces) S 640", close + 2 lands on "S" and
        // the parent reads as 640. The kernel cuts names to 15 characters, hence the short
        // spelling. A process that ended meanwhile gives an empty line and is skipped.
        auto close = line.rfind(')');
        if (close == std::string::npos || line.find("(WebKitWebProces") == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == getpid()) found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

}  // namespace tavelmo
