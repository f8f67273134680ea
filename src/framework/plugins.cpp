#include "plugins.hpp"

#include "fs_plugin.hpp"
#include "glib_ptr.hpp"
#include "scheme.hpp"
#include "single_instance.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>

namespace tavelmo {

using nlohmann::json;

std::vector<std::string> deep_link_urls(const std::vector<std::string>& args, const std::vector<std::string>& schemes) {
    std::vector<std::string> urls;
    for (const auto& arg : args) {
        auto colon = arg.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        std::string scheme = arg.substr(0, colon);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
        if (std::find(schemes.begin(), schemes.end(), scheme) != schemes.end()) urls.push_back(arg);
    }
    return urls;
}

namespace {

// Deep links go to native listeners; test builds driven by WebDriver also show
// them to pages, so a test can see a link arrive.
EventTarget deep_link_target(const App& app) { return app.automation() ? EventTarget::all() : EventTarget::native(); }

class NamedPlugin : public Plugin {
public:
    explicit NamedPlugin(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }

private:
    std::string m_name;
};

class DeepLinkPlugin final : public NamedPlugin {
public:
    DeepLinkPlugin() : NamedPlugin("deep-link") {}

    void started(App& app) override {
        // A link that started the program arrives as one of its arguments.
        auto urls = deep_link_urls(process_arguments(), app.config().deep_link_schemes);
        if (!urls.empty()) app.emit(k_deep_link_event, urls, deep_link_target(app));
    }
};

class SingleInstancePlugin final : public NamedPlugin {
public:
    explicit SingleInstancePlugin(SecondInstanceCallback callback) : NamedPlugin("single-instance"), m_callback(std::move(callback)) {}

    Result<void> setup(App& app) override {
        char* cwd = g_get_current_dir();
        SecondLaunch launch{process_arguments(), cwd};
        g_free(cwd);
        auto outcome = SingleInstanceLock::acquire(
            SingleInstanceLock::default_socket_path(app.config().identifier), launch,
            [&app, this](const SecondLaunch& second) {
                // A link opened while running arrives as a second launch.
                auto urls = deep_link_urls(second.args, app.config().deep_link_schemes);
                if (!urls.empty()) app.emit(k_deep_link_event, urls, deep_link_target(app));
                if (m_callback) m_callback(app, second.args, second.cwd);
            },
            m_lock);
        if (!outcome) {
            // Without the lock the program still runs; a second copy could start.
            std::fprintf(stderr, "[single-instance] %s\n", outcome.error().c_str());
            return {};
        }
        if (*outcome == SingleInstanceLock::Outcome::handed_over) {
            std::fflush(nullptr);
            _exit(0);
        }
        return {};
    }

    void release() {
        if (m_lock) m_lock->release();
    }

private:
    SecondInstanceCallback m_callback;
    std::unique_ptr<SingleInstanceLock> m_lock;
};

class ShellPlugin final : public NamedPlugin {
public:
    ShellPlugin() : NamedPlugin("shell") {}
    std::vector<std::string> commands() const override { return {"open"}; }

    bool handle(const InvocationPtr& call) override {
        if (call->command() != "plugin:shell|open") return false;
        const json& args = call->args();
        auto path = args.find("path");
        if (path == args.end() || !path->is_string()) {
            call->reject("shell.open: 'path' must be a string");
            return true;
        }
        const std::string address = *path;
        if (!is_external_address(address)) {
            call->reject("shell.open: only http, https, mailto and tel addresses may be opened");
            return true;
        }
        GError* raw = nullptr;
        // GIO hands the address to the desktop's handler by argument list; no shell is involved.
        if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &raw)) {
            GErrorPtr error(raw);
            call->reject("shell.open: " + std::string(error ? error->message : "no handler"));
            return true;
        }
        call->resolve(nullptr);
        return true;
    }
};

// Restart re-executes the program in place. The single-instance socket is
// released first, so the new process does not hand itself over to this one.
// Pages have no exit: the program ends when its windows close.
class ProcessPlugin final : public NamedPlugin {
public:
    ProcessPlugin() : NamedPlugin("process") {}
    std::vector<std::string> commands() const override { return {"restart"}; }

    bool handle(const InvocationPtr& call) override {
        if (call->command() != "plugin:process|restart") return false;
        if (auto* lock = dynamic_cast<SingleInstancePlugin*>(call->app().plugin("single-instance"))) lock->release();
        std::vector<std::string> args = process_arguments();
        std::vector<char*> argv;
        static std::string self = "/proc/self/exe";
        argv.push_back(self.data());
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::fflush(nullptr);
        execv(self.c_str(), argv.data());
        call->reject(std::string("process.restart: ") + std::strerror(errno));
        return true;
    }
};

}  // namespace

std::unique_ptr<Plugin> single_instance_plugin(SecondInstanceCallback callback) {
    return std::make_unique<SingleInstancePlugin>(std::move(callback));
}
std::unique_ptr<Plugin> updater_plugin() { return std::make_unique<NamedPlugin>("updater"); }
std::unique_ptr<Plugin> deep_link_plugin() { return std::make_unique<DeepLinkPlugin>(); }
std::unique_ptr<Plugin> shell_plugin() { return std::make_unique<ShellPlugin>(); }
std::unique_ptr<Plugin> make_dialog_plugin();
std::unique_ptr<Plugin> dialog_plugin() { return make_dialog_plugin(); }
std::unique_ptr<Plugin> fs_plugin() { return make_fs_plugin(); }
std::unique_ptr<Plugin> process_plugin() { return std::make_unique<ProcessPlugin>(); }

}  // namespace tavelmo
