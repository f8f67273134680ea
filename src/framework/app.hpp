#pragma once
// The desktop web-view framework: an application made of labelled windows,
// each holding one web view, with a command bridge and events between pages
// and the native side. Only src/framework sees GTK and WebKit.
#include "config.hpp"
#include "permissions.hpp"
#include "result.hpp"
#include "window.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tavelmo {

class App;
class ThreadPool;
class WebViewHost;
class MenuBar;

// One call from a page. The bridge fills label from the web view the message
// came through; the page cannot name it. Answer once, from any thread.
class Invocation {
public:
    struct Replier {
        virtual ~Replier() = default;
        virtual void answer(Result<nlohmann::json> result) = 0;  // called on the main thread
    };

    Invocation(App& app, std::string label, std::string command, nlohmann::json args, std::unique_ptr<Replier> replier);
    ~Invocation();
    Invocation(const Invocation&) = delete;
    Invocation& operator=(const Invocation&) = delete;

    App& app() const { return m_app; }
    const std::string& label() const { return m_label; }
    const std::string& command() const { return m_command; }
    const nlohmann::json& args() const { return m_args; }

    void resolve(nlohmann::json value) { answer(std::move(value)); }
    void reject(std::string error) { answer(fail(std::move(error))); }
    void answer(Result<nlohmann::json> result);

private:
    App& m_app;
    std::string m_label, m_command;
    nlohmann::json m_args;
    std::unique_ptr<Replier> m_replier;
    std::once_flag m_answered;
};

using InvocationPtr = std::shared_ptr<Invocation>;

// Returns true when the handler took the call (it then answers it).
using CommandHandler = std::function<bool(const InvocationPtr&)>;

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;
    // Runs once when the application starts, before any window exists.
    virtual Result<void> setup(App&) { return {}; }
    // Runs once after the windows of the configuration and the set-up step.
    virtual void started(App&) {}
    // The commands it answers, addressed as "plugin:<name>|<command>"; the
    // framework hands it only these.
    virtual std::vector<std::string> commands() const { return {}; }
    virtual bool handle(const InvocationPtr&) { return false; }
};

enum class WindowEventKind { close_requested, destroyed, focused, unfocused, resized, moved, web_process_crashed };

struct WindowEvent {
    WindowEventKind kind;
    std::string label;
    bool* prevent_close = nullptr;  // only for close_requested: set true to hold the close
    std::string detail;             // web_process_crashed: what happened
};

// Events the framework sends a page about its own window.
inline constexpr const char* k_close_requested_event = "window://close-requested";

using WindowEventHandler = std::function<void(App&, const WindowEvent&)>;
using SetupHook = std::function<Result<void>(App&)>;

// Where an event goes. A page sees the sender's label with every event.
struct EventTarget {
    enum class Kind { all_windows, window, native_only } kind = Kind::all_windows;
    std::string label;
    static EventTarget all() { return {}; }
    static EventTarget to(std::string label) { return {Kind::window, std::move(label)}; }
    static EventTarget native() { return {Kind::native_only, {}}; }
};

inline constexpr const char* k_native_sender = "native";

class AppBuilder {
public:
    AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
    AppBuilder& on_window_event(WindowEventHandler handler);
    AppBuilder& setup(SetupHook hook);
    AppBuilder& invoke_handler(CommandHandler handler);

    const std::vector<std::unique_ptr<Plugin>>& plugins() const { return m_plugins; }

    // Starts the framework with the context and runs the event loop until the
    // application exits. Answers the exit code, or an error when it could not run.
    Result<int> run(AppContext context) &&;

private:
    friend class App;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    std::vector<WindowEventHandler> m_window_handlers;
    SetupHook m_setup;
    CommandHandler m_invoke_handler;
};

class App {
public:
    ~App();
    App(const App&) = delete;

    // An application with no display and no windows: the context, managed
    // state, events and the pools. For tests and tools that dispatch commands.
    static std::unique_ptr<App> headless(AppContext context);
    App& operator=(const App&) = delete;

    const AppContext& context() const { return m_context; }
    const AppConfig& config() const { return m_context.config; }

    // Windows, by label. Main thread only.
    Window* window(const std::string& label) const;
    std::vector<std::string> window_labels() const;
    Result<Window*> create_window(const WindowOptions& options);

    // Events. emit() may be called from any thread.
    void emit(const std::string& event, const nlohmann::json& payload, const EventTarget& target = EventTarget::all(),
              const std::string& sender = k_native_sender);
    using ListenerId = std::uint64_t;
    ListenerId listen(const std::string& event, std::function<void(const nlohmann::json& payload)> handler);
    void unlisten(ListenerId id);

    // Managed state: one value per type, registered once.
    template <typename T>
    bool manage(std::shared_ptr<T> value) {
        std::lock_guard lock(m_state_mutex);
        return m_state.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
    }
    template <typename T>
    std::shared_ptr<T> state() const {
        std::lock_guard lock(m_state_mutex);
        auto it = m_state.find(std::type_index(typeid(T)));
        return it == m_state.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

    Plugin* plugin(const std::string& name) const;

    ThreadPool& workers();
    ThreadPool& blocking();

    // Ends the event loop; run() then answers `code`.
    void exit(int code = 0);

    // Quits as the menu's Quit does: "main" closes through its page (which
    // writes what is pending), then every other window goes and the process ends.
    void quit();

    // Native menus: installed in one window; own items report their id here.
    Result<void> install_menu(const std::string& label, std::shared_ptr<MenuBar> menu);
    void on_menu_event(std::function<void(App&, const std::string& id)> handler);
    void menu_event(const std::string& id);

    // The permission set, resolved at start.
    const PermissionTable& permissions() const;

    // Where the per-user folders named by the identifier live.
    const std::string& local_data_dir() const { return m_local_data_dir; }

    // Internal: the bridge hands each page call here.
    void dispatch(const InvocationPtr& call);
    void window_event(const WindowEvent& event) noexcept;
    void window_destroyed(const std::string& label) noexcept;
    bool automation() const { return m_automation; }

private:
    friend class AppBuilder;
    friend class Window;
    friend WebViewHost& web_view_host(App& app);
    App(AppBuilder&& builder, AppContext context);
    Result<void> start();
    void tell_page(const WindowEvent& event);
    void forget_window(const std::string& label);
    void deliver_to_natives(const std::string& event, const nlohmann::json& payload);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    AppContext m_context;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    std::vector<WindowEventHandler> m_window_handlers;
    SetupHook m_setup;
    CommandHandler m_invoke_handler;
    std::function<void(App&, const std::string&)> m_menu_handler;
    std::string m_local_data_dir;
    bool m_automation = false;
    int m_exit_code = 0;

    mutable std::mutex m_state_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_state;

    std::mutex m_listener_mutex;
    ListenerId m_next_listener = 1;
    std::unordered_map<std::string, std::vector<std::pair<ListenerId, std::function<void(const nlohmann::json&)>>>> m_listeners;
};

// The process's own arguments (read from the system, so `main` need not pass them).
std::vector<std::string> process_arguments();

}  // namespace tavelmo
