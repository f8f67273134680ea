#include "setup.hpp"

#include "app_menu.hpp"
#include "embedded.hpp"
#include "plugins.hpp"
#include "remote/app_state.hpp"
#include "remote/server.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tavelmo {

namespace {

// The remote server lives for the whole run; it is kept here, not in managed
// state, so nothing else can stop it.
std::unique_ptr<remote::RemoteServer> g_remote_server;

}  // namespace

Result<void> setup_app(App& app) {
    // Links arrive here; their handler comes with sign-in.
    app.listen(k_deep_link_event, [](const nlohmann::json&) {});

    auto menu = build_app_menu(app);
    if (!menu) return fail(menu.error());
    if (auto installed = app.install_menu("main", menu->bar); !installed) return fail(installed.error());
    app.manage(menu->live);
    app.on_menu_event(handle_menu_event);

    // The phone remote: its state is managed so the commands find it on their
    // first call; its events reach every window (emit posts to the main loop).
    auto state = std::make_shared<remote::AppState>(
        [&app](const std::string& event, nlohmann::json payload) { app.emit(event, std::move(payload)); });
    app.manage(state);

    const EmbeddedFiles& assets = app.context().assets;
    remote::ServerOptions options;
    options.assets = [&assets](std::string_view path) -> std::optional<std::string_view> {
        if (auto file = assets.find(path)) return file->bytes;
        return std::nullopt;
    };
#ifdef TAVELMO_AUTOMATION
    // Test builds may run side by side: each can be given its own port.
    if (const char* port = std::getenv("TAVELMO_TEST_REMOTE_PORT"); port && *port) options.port = static_cast<std::uint16_t>(std::atoi(port));
#endif
    try {
        g_remote_server = std::make_unique<remote::RemoteServer>(state, std::move(options));
        g_remote_server->start();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
        std::fflush(stderr);
        std::_Exit(101);
    }
    return {};
}

}  // namespace tavelmo
