/*
 * Runs the application's life on the GTK main loop: AppBuilder::run() builds an App, start() sets
 * up permissions, plugins, pools and windows in that order, and the loop runs until exit(). Page
 * calls enter through dispatch(), which picks a handler, and go back through Invocation::answer().
 * Events go through emit() to native listeners and then to pages. Windows live in a map keyed by
 * label, which only the main thread may touch; answers and events from other threads are posted
 * there first.
 */
#include "app.hpp"

#include "callback_edge.hpp"
#include "core_services.hpp"
#include "glib_ptr.hpp"
#include "main_thread.hpp"
#include "menu.hpp"
#include "paths.hpp"
#include "permissions.hpp"
#include "thread_pool.hpp"
#include "webview.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace tavelmo {

using nlohmann::json;

namespace {
// How long the operator page may hold a quit before every window goes anyway.
constexpr guint k_quit_grace_seconds = 5;
}  // namespace

// ---------------------------------------------------------------- Invocation

Invocation::Invocation(App& app, std::string label, std::string command, json args, std::unique_ptr<Replier> replier)
    : m_app(app), m_label(std::move(label)), m_command(std::move(command)), m_args(std::move(args)),
      m_replier(std::move(replier)) {}

// answer() moves m_replier out, so it is still set here only when no answer was given. The last
// reference may be dropped on a worker thread, while a Replier must be called on the main thread,
// hence the post. The command is copied because this object is gone by the time the task runs.
Invocation::~Invocation() {
    // A call nobody answered must not leave the page waiting forever.
    if (m_replier) {
        auto replier = std::shared_ptr<Replier>(std::move(m_replier));
        auto command = m_command;
        post_to_main([replier, command] { replier->answer(fail(command + ": no answer")); });
    }
}

void Invocation::answer(Result<json> result) {
    // The first answer wins and later ones do nothing, even when two threads answer at once. That
    // also makes it harmless for a handler to reject after a resolve.
    std::call_once(m_answered, [&] {
        auto replier = std::shared_ptr<Replier>(std::move(m_replier));
        if (!replier) return;
        if (on_main_thread()) {
            replier->answer(std::move(result));
        } else {
            // The result sits behind a shared_ptr so that the lambda stays copyable; it can be
            // moved out because the task runs once.
            auto shared = std::make_shared<Result<json>>(std::move(result));
            post_to_main([replier, shared] { replier->answer(std::move(*shared)); });
        }
    });
}

// ---------------------------------------------------------------- AppBuilder

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
    m_plugins.push_back(std::move(plugin));
    return *this;
}
AppBuilder& AppBuilder::on_window_event(WindowEventHandler handler) {
    m_window_handlers.push_back(std::move(handler));
    return *this;
}
AppBuilder& AppBuilder::setup(SetupHook hook) {
    m_setup = std::move(hook);
    return *this;
}
AppBuilder& AppBuilder::invoke_handler(CommandHandler handler) {
    m_invoke_handler = std::move(handler);
    return *this;
}

// Uses up the builder, whose plugins and handlers move into the App. The main thread is marked
// first because answer() and emit() decide by it whether to post. The App lives on this stack
// frame, so windows and pools are torn down before the caller gets the exit code.
Result<int> AppBuilder::run(AppContext context) && {
    mark_main_thread();
    App app(std::move(*this), std::move(context));
    if (auto started = app.start(); !started) return fail(started.error());
    gtk_main();
    return app.m_exit_code;
}

// ---------------------------------------------------------------- App

struct App::Impl {
    std::unique_ptr<WebViewHost> host;
    std::map<std::string, std::unique_ptr<Window>> windows;
    std::unique_ptr<ThreadPool> workers;
    std::unique_ptr<ThreadPool> blocking;
    PermissionTable permissions;
    // Set only in ~App(), where it makes forget_window() return at once; quit_requested instead
    // marks a quit in progress while the loop still runs.
    bool quitting = false;
    bool quit_requested = false;
    // Callbacks that may outlive the application hold this weakly.
    std::shared_ptr<App*> handle;
    std::vector<std::shared_ptr<MenuBar>> menus;
};

App::App(AppBuilder&& builder, AppContext context)
    : m_impl(std::make_unique<Impl>()), m_context(std::move(context)), m_plugins(std::move(builder.m_plugins)),
      m_window_handlers(std::move(builder.m_window_handlers)), m_setup(std::move(builder.m_setup)),
      m_invoke_handler(std::move(builder.m_invoke_handler)) {
    m_impl->handle = std::make_shared<App*>(this);
#ifdef TAVELMO_AUTOMATION
    for (const auto& arg : process_arguments())
        if (arg == "--automation") m_automation = true;
#endif
    m_local_data_dir = app_dir(AppDir::local_data, m_context.config.identifier);
}

// Skips start(), so there is no GTK, no WebViewHost, no plugin and no set-up hook; web_view_host()
// must not be called on such an App. A permission set that does not parse leaves the
// default-constructed table in place, where start() would return the error.
std::unique_ptr<App> App::headless(AppContext context) {
    auto app = std::unique_ptr<App>(new App(AppBuilder(), std::move(context)));
    app->m_impl->workers = std::make_unique<ThreadPool>("tavelmo-async", 2);
    app->m_impl->blocking = std::make_unique<ThreadPool>("tavelmo-blocking", 2);
    if (auto permissions = PermissionTable::from_json(app->m_context.permissions, folder_variables(app->m_context.config.identifier)))
        app->m_impl->permissions = std::move(*permissions);
    return app;
}

// The order matters. Dropping the handle first makes a pending quit timer find nothing, and
// setting quitting keeps a window that reports its end from changing the map while clear() walks
// it. The pools go after the windows, so they still exist while windows are being destroyed.
App::~App() {
    m_impl->handle.reset();
    m_impl->quitting = true;
    m_impl->windows.clear();
    m_impl->workers.reset();
    m_impl->blocking.reset();
}

// Stops at the first failure and returns its error, so run() never enters the loop. Permissions
// are resolved before any plugin or page exists, and windows exist before the set-up hook, which
// can therefore look them up or install menus in them.
Result<void> App::start() {
    auto permissions = PermissionTable::from_json(m_context.permissions, folder_variables(m_context.config.identifier));
    if (!permissions) return fail(permissions.error());
    m_impl->permissions = std::move(*permissions);

    for (auto& plugin : m_plugins)
        if (auto done = plugin->setup(*this); !done) return fail(plugin->name() + ": " + done.error());
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display");
    // The program's own windows are dark; native parts (menu bar, dialogs) follow.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

    // The pools are created after the plugins' setup(), so that step must not call workers() or
    // blocking(), which would dereference null. The set-up hook and started() may use them.
    m_impl->workers = std::make_unique<ThreadPool>("tavelmo-async", 4);
    m_impl->blocking = std::make_unique<ThreadPool>("tavelmo-blocking", 4);
    m_impl->host = std::make_unique<WebViewHost>(*this);

    for (const auto& config : m_context.config.windows)
        if (auto created = create_window(WindowOptions::from_config(config)); !created)
            return fail("window '" + config.label + "': " + created.error());

    if (m_setup)
        if (auto done = m_setup(*this); !done) return fail(done.error());
    for (auto& plugin : m_plugins) plugin->started(*this);
    return {};
}

Window* App::window(const std::string& label) const {
    auto it = m_impl->windows.find(label);
    return it == m_impl->windows.end() ? nullptr : it->second.get();
}

std::vector<std::string> App::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, window] : m_impl->windows) labels.push_back(label);
    return labels;
}

// The map owns the window; the returned pointer is borrowed and goes stale once the window has
// closed. The window enters the map only after its constructor returns, so window(label) gives
// null during construction.
Result<Window*> App::create_window(const WindowOptions& options) {
    if (!valid_window_label(options.label)) return fail("invalid window label '" + options.label + "'");
    if (m_impl->windows.count(options.label)) return fail("a window labelled '" + options.label + "' already exists");
    auto window = std::unique_ptr<Window>(new Window(*this, options));
    Window* raw = window.get();
    m_impl->windows.emplace(options.label, std::move(window));
    return raw;
}

void App::window_destroyed(const std::string& label) noexcept {
    at_edge("window end", [&] { forget_window(label); });
}

void App::forget_window(const std::string& label) {
    if (m_impl->quitting) return;
    auto it = m_impl->windows.find(label);
    if (it == m_impl->windows.end()) return;
    // Destroy the C++ side after the signal that reported it has returned.
    std::shared_ptr<Window> doomed(std::move(it->second));
    // Erased before the event goes out, so handlers asking for this label get null and the page
    // broadcast reaches only the windows that remain.
    m_impl->windows.erase(it);
    window_event(WindowEvent{WindowEventKind::destroyed, label});
    post_to_main([doomed] {});
    if (m_impl->quit_requested && label == "main") {
        // destroy() may lead back into this method and erase entries, which would invalidate an
        // iterator over the map, so the pointers are collected first. They stay valid because the
        // C++ objects are released by a later posted task.
        std::vector<Window*> rest;
        for (auto& [other, window] : m_impl->windows) rest.push_back(window.get());
        for (Window* window : rest) window->destroy();
    }
    // Closing the last window ends the program, whether or not quit() was called.
    if (m_impl->windows.empty()) exit(m_exit_code);
}

// Repeated calls do nothing. With a "main" window, only that one is asked to close here;
// forget_window() destroys the others once it has gone. Without one there is no page to wait for,
// so everything is destroyed at once.
void App::quit() {
    if (m_impl->quit_requested) return;
    m_impl->quit_requested = true;
    Window* main = window("main");
    if (!main) {
        std::vector<Window*> all;
        for (auto& [label, window] : m_impl->windows) all.push_back(window.get());
        for (Window* window : all) window->destroy();
        exit(m_exit_code);
        return;
    }
    main->request_close();
    // A page that holds the close for good does not keep the program alive.
    g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, k_quit_grace_seconds,
        [](gpointer data) noexcept -> gboolean {
            // The timer is not cancelled when the close succeeds, so it may fire after the App is
            // gone; the weak handle then fails to lock. If a page still holds "main" open after
            // the 5 seconds, all windows are destroyed regardless.
            auto app = static_cast<std::weak_ptr<App*>*>(data)->lock();
            if (!app) return G_SOURCE_REMOVE;
            at_edge("quit", [&] {
                std::vector<Window*> all;
                for (auto& [label, window] : (*app)->m_impl->windows) all.push_back(window.get());
                for (Window* window : all) window->destroy();
                (*app)->exit((*app)->m_exit_code);
            });
            // One shot: removing the source also runs the destroy callback, which deletes the
            // heap-allocated weak_ptr.
            return G_SOURCE_REMOVE;
        },
        new std::weak_ptr<App*>(m_impl->handle), [](gpointer data) noexcept { delete static_cast<std::weak_ptr<App*>*>(data); });
}

// Both checks come before any change, so a failed call leaves the window as it was. The MenuBar is
// then kept for the life of the App, and the first one installed is the one automation commands
// act on.
Result<void> App::install_menu(const std::string& label, std::shared_ptr<MenuBar> menu) {
    Window* target = window(label);
    if (!target) return fail("menu: no window labelled '" + label + "'");
    if (!menu) return fail("menu: nothing to install");
    target->set_menu_bar(menu->native_menu_bar());
    m_impl->menus.push_back(std::move(menu));
    return {};
}

void App::on_menu_event(std::function<void(App&, const std::string&)> handler) { m_menu_handler = std::move(handler); }

void App::menu_event(const std::string& id) {
    if (m_menu_handler) m_menu_handler(*this, id);
}

// Called from the window's GTK signal handlers: nothing may leave it by a throw.
void App::window_event(const WindowEvent& event) noexcept {
    // Native handlers run in the order they were added, and before the page is told.
    for (auto& handler : m_window_handlers) at_edge("window event handler", [&] { handler(*this, event); });
    at_edge("window event", [&] { tell_page(event); });
}

void App::tell_page(const WindowEvent& event) {
    // Pages hear about their own window.
    switch (event.kind) {
    case WindowEventKind::resized:
        // The event carries only the kind and label, so the size is read from the window now; if
        // the window has already gone, nothing is sent.
        if (Window* window = this->window(event.label)) {
            Size size = window->inner_size();
            emit(k_window_resized_event, {{"width", size.width}, {"height", size.height}}, EventTarget::to(event.label));
        }
        break;
    case WindowEventKind::focused: emit(k_window_focus_event, nullptr, EventTarget::to(event.label)); break;
    case WindowEventKind::unfocused: emit(k_window_blur_event, nullptr, EventTarget::to(event.label)); break;
    // Goes to all windows, since the one it names has already left the map.
    case WindowEventKind::destroyed: emit(k_window_destroyed_event, {{"label", event.label}}); break;
    // The remaining kinds, such as close_requested and moved, reach native handlers but send no
    // page event from here.
    default: break;
    }
}

Plugin* App::plugin(const std::string& name) const {
    for (const auto& plugin : m_plugins)
        if (plugin->name() == name) return plugin.get();
    return nullptr;
}

const PermissionTable& App::permissions() const { return m_impl->permissions; }

WebViewHost& web_view_host(App& app) { return *app.m_impl->host; }

ThreadPool& App::workers() { return *m_impl->workers; }
ThreadPool& App::blocking() { return *m_impl->blocking; }

// Without a running loop only the code is stored, because gtk_main_quit() is valid only inside
// gtk_main().
void App::exit(int code) {
    m_exit_code = code;
    if (gtk_main_level() > 0) gtk_main_quit();
}

// ---------------------------------------------------------------- events

void App::emit(const std::string& event, const json& payload, const EventTarget& target, const std::string& sender) {
    // Off the main thread the arguments are copied and the same call is repeated there, so emit()
    // returns before anyone has heard the event. On the main thread delivery happens within the
    // call.
    if (!on_main_thread()) {
        post_to_main([this, event, payload, target, sender] { emit(event, payload, target, sender); });
        return;
    }
    // Native listeners hear the event whatever its target, including one aimed at a single window.
    deliver_to_natives(event, payload);
    if (target.kind == EventTarget::Kind::native_only) return;
    // With the replace handler, invalid UTF-8 in the payload becomes U+FFFD instead of making
    // dump() throw. The text is built once and shared by all windows.
    const std::string text = payload.dump(-1, ' ', false, json::error_handler_t::replace);
    if (target.kind == EventTarget::Kind::window) {
        if (Window* window = this->window(target.label)) window->deliver(event, text, sender);
        return;
    }
    for (auto& [label, window] : m_impl->windows) window->deliver(event, text, sender);
}

// Ids start at 1 and are not reused, so an old id cannot remove a newer listener. May be called
// from any thread, but the handler itself runs on the main thread.
App::ListenerId App::listen(const std::string& event, std::function<void(const json&)> handler) {
    std::lock_guard lock(m_listener_mutex);
    ListenerId id = m_next_listener++;
    m_listeners[event].emplace_back(id, std::move(handler));
    return id;
}

// An id does not record its event, so all lists are searched; an unknown id changes nothing. A
// delivery already under way has its own copy of the handlers and may still call the removed one.
void App::unlisten(ListenerId id) {
    std::lock_guard lock(m_listener_mutex);
    for (auto& [event, list] : m_listeners) std::erase_if(list, [id](const auto& entry) { return entry.first == id; });
}

// The handlers are copied under the lock and called without it. A handler may then call listen()
// or unlisten(), which would otherwise deadlock on the non-recursive mutex.
void App::deliver_to_natives(const std::string& event, const json& payload) {
    std::vector<std::function<void(const json&)>> handlers;
    {
        std::lock_guard lock(m_listener_mutex);
        auto it = m_listeners.find(event);
        if (it == m_listeners.end()) return;
        for (const auto& [id, handler] : it->second) handlers.push_back(handler);
    }
    for (auto& handler : handlers) handler(payload);
}

// ---------------------------------------------------------------- dispatch

namespace {

// Splits "plugin:fs|read" into "fs" and "read": the prefix is 7 characters and the bar is at 9, so
// the plugin is the 2 characters from 7 and the name starts at 10. On false the outputs are left
// untouched.
bool split_plugin_command(const std::string& command, std::string& plugin, std::string& name) {
    if (!command.starts_with("plugin:")) return false;
    auto bar = command.find('|');
    if (bar == std::string::npos) return false;
    plugin = command.substr(7, bar - 7);
    name = command.substr(bar + 1);
    return true;
}

}  // namespace

void App::dispatch(const InvocationPtr& call) {
    std::string service, name;
    if (!split_plugin_command(call->command(), service, name)) {
        // Commands without the plugin form go to the application's own handler. If it returns
        // false, or none was set, the call is rejected here.
        if (!m_invoke_handler || !m_invoke_handler(call)) call->reject("unknown command '" + call->command() + "'");
        return;
    }
#ifdef TAVELMO_AUTOMATION
    // Test builds started with --automation let tests read and click the native menu.
    if (service == "automation" && m_automation && !m_impl->menus.empty()) {
        MenuBar& menu = *m_impl->menus.front();
        if (name == "menu_labels") return call->resolve(menu.labels());
        if (name == "activate_menu") {
            const auto& id = call->args().value("id", std::string());
            return menu.activate(id) ? call->resolve(nullptr) : call->reject("no menu item '" + id + "'");
        }
    }
#endif
    // The permission check runs before any argument is read.
    if (!m_impl->permissions.allows(call->label(), service, name)) {
        call->reject(refusal(service + "." + name, call->label()));
        return;
    }
    // Core services come before plugins, so a plugin sharing a service's name sees only the
    // commands that service declines.
    if (handle_core_service(*this, call, service, name)) return;
    for (auto& plugin : m_plugins) {
        if (plugin->name() != service) continue;
        const auto commands = plugin->commands();
        // A command missing from commands() never reaches handle(). If handle() returns false the
        // search goes on, and the call ends in the rejection below.
        if (std::find(commands.begin(), commands.end(), name) != commands.end() && plugin->handle(call)) return;
    }
    call->reject("unknown command '" + call->command() + "'");
}

// ---------------------------------------------------------------- process arguments

std::vector<std::string> process_arguments() {
    // The kernel separates arguments with NUL bytes, so "app\0--automation\0" gives two entries,
    // and dropping the program name leaves just "--automation". If the file cannot be read, the
    // list is empty.
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0')) args.push_back(arg);
    if (!args.empty()) args.erase(args.begin());
    return args;
}

}  // namespace tavelmo
