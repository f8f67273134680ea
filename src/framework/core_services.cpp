/*
 * Answers the built-in calls a page can make: events, app facts, folders, media bytes, monitors
 * and windows. handle_core_service() wraps the call's arguments in Args, looks the service and
 * name up in services(), and for "window" falls back on window_operations(). Handlers in the first
 * table answer the call themselves; those in the second get a window already picked and checked by
 * target_window() and return a Result that the dispatcher passes on. core_service_commands() lists
 * the names from the same two tables, so a new entry there is both callable and listed.
 */
#include "core_services.hpp"

#include "args.hpp"
#include "fs_scope.hpp"
#include "glib_ptr.hpp"
#include "media_server.hpp"
#include "webview.hpp"
#include "paths.hpp"

#include <gtk/gtk.h>

#include <cmath>
#include <map>
#include <set>

namespace tavelmo {

using nlohmann::json;

namespace {

// GDK gives the geometry in logical pixels, so position and size are both multiplied by the scale.
// A 1920x1080 area at x 1920 with scale 2 is reported as 3840x2160 at x 3840. The name is null
// when GDK knows no model.
json monitor_json(GdkMonitor* monitor) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    // Position and size in physical pixels, as pages expect; divide by scaleFactor for logical ones.
    return {{"name", model ? json(model) : json()},
            {"position", {{"x", area.x * scale}, {"y", area.y * scale}}},
            {"size", {{"width", area.width * scale}, {"height", area.height * scale}}},
            {"scaleFactor", scale}};
}

// Without a display the answer is an empty list, not an error.
json monitors_json() {
    json list = json::array();
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return list;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return list;
}

json primary_monitor_json() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || gdk_display_get_n_monitors(display) == 0) return json();
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // GDK may have no monitor marked as primary even when some are connected; the first one stands
    // in then. Null is left for no display or no monitors.
    return monitor_json(primary ? primary : gdk_display_get_monitor(display, 0));
}

// Builds WindowOptions from a page's 'options' object. Keys left out or null keep the defaults
// already in WindowOptions, apart from the required label, and the first bad value ends the
// reading with an error that names the command.
Result<WindowOptions> window_options(const json& raw, const std::string& command) {
    if (!raw.is_object()) return fail(command + ": 'options' must be an object");
    Args args(command, raw);
    WindowOptions options;
    auto label = args.text("label");
    if (!label) return fail(label.error());
    options.label = *label;
    auto url = args.optional_text("url");
    if (!url) return fail(url.error());
    if (*url) {
        // Only pages of the program itself: a path with an optional query.
        std::string page = **url;
        // The last test refuses a colon that comes before the first slash or question mark, as in
        // "name:rest", where it would end a scheme. "page.html?t=1:2" passes because its colon is
        // in the query. With no colon at all find() gives npos, which is less than nothing, so
        // "index.html" passes too.
        if (page.find("://") != std::string::npos || page.starts_with("//") || page.find(':') < page.find_first_of("/?"))
            return fail(command + ": 'url' must be a page of the program");
        options.url = page;
    }
    auto title = args.optional_text("title");
    if (!title) return fail(title.error());
    options.title = title->value_or("");
    // The pairs hold pointers into options, so a given number overwrites the default in place and
    // a missing one leaves it. lround goes to the nearest integer, so 799.5 becomes 800.
    for (auto [key, target] : {std::pair{"width", &options.size.width}, std::pair{"height", &options.size.height}}) {
        auto value = args.optional_number(key);
        if (!value) return fail(value.error());
        if (*value) *target = static_cast<int>(std::lround(**value));
    }
    auto x = args.optional_number("x"), y = args.optional_number("y");
    if (!x) return fail(x.error());
    if (!y) return fail(y.error());
    // A position needs both coordinates: x without y is type-checked but otherwise ignored. The
    // minimum size below follows the same rule.
    if (*x && *y) options.position = Position{static_cast<int>(std::lround(**x)), static_cast<int>(std::lround(**y))};
    auto min_width = args.optional_number("minWidth"), min_height = args.optional_number("minHeight");
    if (!min_width) return fail(min_width.error());
    if (!min_height) return fail(min_height.error());
    if (*min_width && *min_height)
        options.min_size = Size{static_cast<int>(std::lround(**min_width)), static_cast<int>(std::lround(**min_height))};
    struct Flag {
        const char* key;
        bool* target;
    } flags[] = {{"decorations", &options.decorations}, {"resizable", &options.resizable}, {"fullscreen", &options.fullscreen},
                 {"focus", &options.focus}, {"backgroundThrottling", &options.background_throttling}};
    for (const Flag& flag : flags) {
        // The current value of the field is the fallback, so a missing flag writes back its own
        // default.
        auto value = args.optional_boolean(flag.key, *flag.target);
        if (!value) return fail(value.error());
        *flag.target = *value;
    }
    auto visible = args.optional_boolean("visible", true);
    if (!visible) return fail(visible.error());
    options.visibility = *visible ? Visibility::visible : Visibility::hidden;
    // Read from raw because Args has no reader for lists of numbers. Three parts mean an opaque
    // colour: [10, 20, 30] gets alpha 255. The parts are checked as numbers first, and get<int>
    // then drops a fraction, so 12.7 becomes 12.
    if (auto bg = raw.find("backgroundColor"); bg != raw.end() && !bg->is_null()) {
        if (!bg->is_array() || bg->size() < 3 || bg->size() > 4) return fail(command + ": 'backgroundColor' must be [r, g, b, a]");
        for (const auto& part : *bg)
            if (!part.is_number()) return fail(command + ": 'backgroundColor' must be [r, g, b, a]");
        options.background = Rgba{(*bg)[0].get<int>(), (*bg)[1].get<int>(), (*bg)[2].get<int>(), bg->size() == 4 ? (*bg)[3].get<int>() : 255};
    }
    // Checked last, on the rounded values: a width of 0.4 has become 0 by now and is refused.
    if (options.size.width <= 0 || options.size.height <= 0) return fail(command + ": the window needs a size");
    return options;
}

// The result can be null, and callers test it before they hand it to GTK.
GtkWidget* widget_of(const Window& window) { return static_cast<GtkWidget*>(window.native_window()); }

// The window's client area (inside any frame the window manager draws), in root coordinates.
json client_origin(const Window& window) {
    int x = 0, y = 0;
    GtkWidget* widget = widget_of(window);
    // A widget has no GdkWindow until it is realized; the origin then stays at 0, 0.
    if (GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr) gdk_window_get_origin(gdk, &x, &y);
    return json{{"x", x}, {"y", y}};
}

// Where the web view sits inside its window (below a menu bar, when one is installed).
json web_view_origin(const Window& window) {
    int x = 0, y = 0;
    auto* view = static_cast<GtkWidget*>(window.native_web_view());
    GtkWidget* top = widget_of(window);
    // The translation fails when either widget is not realized or the two share no toplevel, and
    // the answer is then 0, 0.
    if (view && top && !gtk_widget_translate_coordinates(view, top, 0, 0, &x, &y)) x = y = 0;
    return json{{"x", x}, {"y", y}};
}

// A window without a GdkWindow has no state to read, so the answer is false for it.
bool window_state_has(const Window& window, GdkWindowState flag) {
    GtkWidget* widget = widget_of(window);
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdk && (gdk_window_get_state(gdk) & flag) != 0;
}

// "dark" when the settings ask for the dark variant or name a dark theme.
json theme_of(const Window& window) {
    GtkWidget* widget = widget_of(window);
    GtkSettings* settings = widget ? gtk_widget_get_settings(widget) : gtk_settings_get_default();
    if (!settings) return "light";
    gboolean prefer_dark = FALSE;
    gchar* raw_name = nullptr;
    // g_object_get hands over a copy of the theme name that the caller must free, which is why it
    // goes straight into a GCharPtr.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &raw_name, nullptr);
    GCharPtr name(raw_name);
    const std::string theme = name ? name.get() : "";
    // Only the end of the name counts: "Example-dark" and "Example:dark" are dark, "Darkish" is
    // not. Either this or the preference setting is enough.
    const bool dark_theme = theme.ends_with("-dark") || theme.ends_with("-Dark") || theme.ends_with(":dark");
    return prefer_dark || dark_theme ? "dark" : "light";
}

using WindowAnswer = Result<json> (*)(App&, Window&, const Args&);

// Lets a table entry run a void window method and still return a Result: in "return w.show(),
// done();" the comma drops the void and the lambda's type is deduced from done(). Without that
// exact type the lambda would not convert to WindowAnswer. A null json is the answer for "nothing
// to report".
Result<json> done() { return json(); }

// Shared by the on/off operations. 'value' is required and must be a real boolean, so null or 1 is
// refused and the setter is not called.
Result<json> set_flag(const Args& args, Window& window, void (Window::*setter)(bool)) {
    auto value = args.boolean("value");
    if (!value) return fail(value.error());
    (window.*setter)(*value);
    return json();
}

// Reads two required numbers from the nested 'value' object into out. The Result carries only
// success or the error, and out is written after both numbers have passed, so a failure leaves it
// as it was. With width 800.6 and height 600, out becomes 801 and 600.
Result<json> read_pair(const Args& args, const char* first, const char* second, std::pair<int, int>& out) {
    const json& value = args.raw().value("value", json());
    if (!value.is_object()) return fail(args.command() + ": 'value' must be an object");
    // inner refers to value, a temporary kept alive by the const reference above, so it must stay
    // inside this function. It reuses the command name, so errors read like those for the outer
    // arguments.
    Args inner(args.command(), value);
    auto a = inner.number(first), b = inner.number(second);
    if (!a) return fail(a.error());
    if (!b) return fail(b.error());
    out = {static_cast<int>(std::lround(*a)), static_cast<int>(std::lround(*b))};
    return json();
}

json size_json(Size size) { return json{{"width", size.width}, {"height", size.height}}; }

// The operations a page may ask of one window (its own, or any where its grant says so).
const std::map<std::string, WindowAnswer>& window_operations() {
    // Built on the first call and shared from then on. An entry does not look up the window or
    // check grants itself; handle_core_service() has done so through target_window(). Lambdas here
    // must not capture, as WindowAnswer is a plain function pointer, and those that return a json
    // value spell out Result<json> so that it converts.
    static const std::map<std::string, WindowAnswer> table = {
        {"show", [](App&, Window& w, const Args&) { return w.show(), done(); }},
        {"hide", [](App&, Window& w, const Args&) { return w.hide(), done(); }},
        {"close", [](App&, Window& w, const Args&) { return w.request_close(), done(); }},
        {"destroy", [](App&, Window& w, const Args&) { return w.destroy(), done(); }},
        {"minimize", [](App&, Window& w, const Args&) { return w.minimize(), done(); }},
        {"unminimize", [](App&, Window& w, const Args&) { return w.unminimize(), done(); }},
        {"toggle_maximize", [](App&, Window& w, const Args&) { return w.toggle_maximize(), done(); }},
        {"internal_toggle_maximize", [](App&, Window& w, const Args&) { return w.toggle_maximize(), done(); }},
        {"set_focus", [](App&, Window& w, const Args&) { return w.focus(), done(); }},
        {"start_dragging", [](App&, Window& w, const Args&) { return w.start_dragging(), done(); }},
        {"set_fullscreen", [](App&, Window& w, const Args& a) { return set_flag(a, w, &Window::set_fullscreen); }},
        {"set_decorations", [](App&, Window& w, const Args& a) { return set_flag(a, w, &Window::set_decorations); }},
        {"set_resizable", [](App&, Window& w, const Args& a) { return set_flag(a, w, &Window::set_resizable); }},
        {"set_title",
         [](App&, Window& w, const Args& a) -> Result<json> {
             auto value = a.text("value");
             if (!value) return fail(value.error());
             w.set_title(*value);
             return json();
         }},
        {"set_size",
         [](App&, Window& w, const Args& a) -> Result<json> {
             std::pair<int, int> size;
             // On failure the Result already holds the full error, so it is returned as it is and
             // the window keeps its size.
             if (auto read = read_pair(a, "width", "height", size); !read) return read;
             w.set_size({size.first, size.second});
             return json();
         }},
        {"set_position",
         [](App&, Window& w, const Args& a) -> Result<json> {
             std::pair<int, int> at;
             if (auto read = read_pair(a, "x", "y", at); !read) return read;
             w.set_position({at.first, at.second});
             return json();
         }},
        {"inner_size", [](App&, Window& w, const Args&) -> Result<json> { return size_json(w.inner_size()); }},
        {"outer_size", [](App&, Window& w, const Args&) -> Result<json> { return size_json(w.outer_size()); }},
        {"outer_position",
         [](App&, Window& w, const Args&) -> Result<json> { return json{{"x", w.outer_position().x}, {"y", w.outer_position().y}}; }},
        {"inner_position", [](App&, Window& w, const Args&) -> Result<json> { return client_origin(w); }},
        {"scale_factor", [](App&, Window& w, const Args&) -> Result<json> { return json(w.scale_factor()); }},
        {"is_fullscreen", [](App&, Window& w, const Args&) -> Result<json> { return json(w.is_fullscreen()); }},
        {"is_visible", [](App&, Window& w, const Args&) -> Result<json> { return json(w.is_visible()); }},
        {"is_focused", [](App&, Window& w, const Args&) -> Result<json> { return json(w.is_focused()); }},
        {"is_maximized", [](App&, Window& w, const Args&) -> Result<json> { return json(w.is_maximized()); }},
        {"is_minimized", [](App&, Window& w, const Args&) -> Result<json> { return json(w.is_minimized()); }},
        {"is_decorated", [](App&, Window& w, const Args&) -> Result<json> { return json(w.is_decorated()); }},
        {"is_resizable", [](App&, Window& w, const Args&) -> Result<json> { return json(w.is_resizable()); }},
        {"is_closable",
         [](App&, Window& w, const Args&) -> Result<json> {
             return json(widget_of(w) && gtk_window_get_deletable(GTK_WINDOW(widget_of(w))));
         }},
        // Window managers offer to maximise only windows that can change size.
        {"is_maximizable",
         [](App&, Window& w, const Args&) -> Result<json> {
             return json(widget_of(w) && gtk_window_get_resizable(GTK_WINDOW(widget_of(w))));
         }},
        // Of the window kinds GTK names, window managers minimise ordinary windows.
        {"is_minimizable",
         [](App&, Window& w, const Args&) -> Result<json> {
             return json(widget_of(w) && gtk_window_get_type_hint(GTK_WINDOW(widget_of(w))) == GDK_WINDOW_TYPE_HINT_NORMAL);
         }},
        {"is_enabled",
         [](App&, Window& w, const Args&) -> Result<json> { return json(widget_of(w) && gtk_widget_get_sensitive(widget_of(w))); }},
        {"is_always_on_top", [](App&, Window& w, const Args&) -> Result<json> { return json(window_state_has(w, GDK_WINDOW_STATE_ABOVE)); }},
        {"title", [](App&, Window& w, const Args&) -> Result<json> { return json(w.title()); }},
        {"theme", [](App&, Window& w, const Args&) -> Result<json> { return theme_of(w); }},
        {"current_monitor",
         [](App&, Window& w, const Args&) -> Result<json> {
             auto index = w.monitor_index();
             GdkDisplay* display = gdk_display_get_default();
             // Null tells the page that the window's monitor is not known.
             if (!index || !display) return json();
             return monitor_json(gdk_display_get_monitor(display, *index));
         }},
    };
    return table;
}

using ServiceAnswer = void (*)(App&, const InvocationPtr&, const Args&);

void listen_for(App& app, const InvocationPtr& call, const Args& args, bool listening) {
    auto event = args.text("event");
    if (!event) return call->reject(event.error());
    // Only the calling window's own listening state changes, as the label comes from the call and
    // not from its arguments. If that window is already gone there is nothing to change, and the
    // call still resolves.
    if (Window* window = app.window(call->label())) window->set_listening(*event, listening);
    call->resolve(nullptr);
}

// Serves both emit and emit_to. For emit, to_one is false, any 'target' argument is ignored and
// target stays empty, which selects EventTarget::all() below.
void emit_event(App& app, const InvocationPtr& call, const Args& args, bool to_one) {
    const json& raw = args.raw();
    auto event = raw.find("event");
    if (event == raw.end() || !event->is_string() || event->get_ref<const std::string&>().empty())
        return call->reject(args.command() + ": 'event' must be a non-empty string");
    std::string target;
    if (to_one) {
        auto named = raw.find("target");
        if (named == raw.end() || !named->is_string()) return call->reject(args.command() + ": 'target' must be a string");
        target = *named;
    }
    // Must stay ahead of the emit: a refused event has to be rejected before it reaches any
    // window. The check sees the sender, the event and the target together.
    if (!app.permissions().may_emit(call->label(), *event, target))
        return call->reject(args.command() + ": '" + event->get<std::string>() + "' not allowed for window '" + call->label() + "'");
    // A missing payload is sent as null.
    app.emit(*event, raw.value("payload", json()), target.empty() ? EventTarget::all() : EventTarget::to(target), call->label());
    call->resolve(nullptr);
}

// The window a call acts on: its own, or the one it names where its grant allows.
Result<Window*> target_window(App& app, const InvocationPtr& call, const Args& args) {
    // Missing and null labels both mean the caller's own window.
    auto label = args.optional_text("label");
    if (!label) return fail(label.error());
    const std::string target = label->value_or(call->label());
    // Naming its own label needs no grant, so a window "main" may pass "main" or nothing. This
    // test comes before the lookup, so a window without the grant gets the same refusal whether or
    // not the named window exists.
    if (target != call->label() && !app.permissions().acts_on_any_window(call->label()))
        return fail(args.command() + ": window '" + call->label() + "' may not act on window '" + target + "'");
    Window* window = app.window(target);
    if (!window) return fail(args.command() + ": no window labelled '" + target + "'");
    return window;
}

void create_web_view_window(App& app, const InvocationPtr& call, const Args& args) {
    // A call without 'options' passes null on, which window_options() refuses as not an object.
    // Errors in the options only reject the call; the error event below is for a failed creation.
    auto options = window_options(args.raw().value("options", json()), args.command());
    if (!options) return call->reject(options.error());
    const std::string creator = call->label();
    auto created = app.create_window(*options);
    if (!created) {
        // The creator hears of the outcome twice, by an event and by the answer to its call, and
        // the event is emitted first. The success path keeps the same order. The event carries the
        // new window's label so that a page creating several can tell them apart.
        app.emit(k_window_error_event, {{"label", options->label}, {"error", created.error()}}, EventTarget::to(creator));
        return call->reject(created.error());
    }
    app.emit(k_window_created_event, {{"label", options->label}}, EventTarget::to(creator));
    call->resolve(nullptr);
}

void register_media_bytes(App& app, const InvocationPtr& call, const Args& args) {
    MediaServer* media = web_view_host(app).media_server();
    if (!media) return call->reject(args.command() + ": the media server is not running");
    auto data = args.text("data");
    if (!data) return call->reject(data.error());
    auto mime = args.text("mime");
    if (!mime) return call->reject(mime.error());
    gsize length = 0;
    // The decoded data is binary and may hold zero bytes, so the string is built from pointer and
    // length; three bytes 0, 1, 2 would otherwise end up as an empty string. A null pointer is
    // swapped for "" because std::string may not be built from null.
    GCharPtr bytes(reinterpret_cast<char*>(g_base64_decode(data->c_str(), &length)));
    call->resolve(media->register_bytes(std::string(bytes.get() ? bytes.get() : "", length), *mime));
}

void release_media_bytes(App& app, const InvocationPtr& call, const Args& args) {
    MediaServer* media = web_view_host(app).media_server();
    if (!media) return call->reject(args.command() + ": the media server is not running");
    auto url = args.text("url");
    if (!url) return call->reject(url.error());
    // Resolves with null whatever the URL was; nothing from release() is passed on to the page.
    media->release(*url);
    call->resolve(nullptr);
}

// Services that do not act on one window; window operations come after them.
const std::map<std::pair<std::string, std::string>, ServiceAnswer>& services() {
    using Key = std::pair<std::string, std::string>;
    // Keyed by service and name. Handlers return nothing, so each path through one must end in
    // resolve() or reject(), or the page would be left waiting for its answer. Entries under
    // "window" here do not act on one particular window and read no 'label'.
    static const std::map<Key, ServiceAnswer> table = {
        {{"event", "listen"}, [](App& app, const InvocationPtr& call, const Args& a) { listen_for(app, call, a, true); }},
        {{"event", "unlisten"}, [](App& app, const InvocationPtr& call, const Args& a) { listen_for(app, call, a, false); }},
        {{"event", "emit"}, [](App& app, const InvocationPtr& call, const Args& a) { emit_event(app, call, a, false); }},
        {{"event", "emit_to"}, [](App& app, const InvocationPtr& call, const Args& a) { emit_event(app, call, a, true); }},
        {{"app", "name"}, [](App& app, const InvocationPtr& call, const Args&) { call->resolve(app.config().product_name); }},
        {{"app", "version"}, [](App& app, const InvocationPtr& call, const Args&) { call->resolve(app.config().version); }},
        {{"app", "identifier"}, [](App& app, const InvocationPtr& call, const Args&) { call->resolve(app.config().identifier); }},
        {{"app", "framework_version"}, [](App&, const InvocationPtr& call, const Args&) { call->resolve("tavelmo-framework 1"); }},
        {{"app", "bundle_type"}, [](App&, const InvocationPtr& call, const Args&) { call->resolve("deb"); }},
        {{"app", "supports_multiple_windows"}, [](App&, const InvocationPtr& call, const Args&) { call->resolve(true); }},
        {{"path", "resolve_directory"},
         [](App& app, const InvocationPtr& call, const Args& a) {
             auto directory = a.text("directory");
             if (!directory) return call->reject(directory.error());
             // The folder name is parsed before any path is built, so an unknown one is rejected
             // by name.
             auto dir = parse_base_dir(*directory);
             if (!dir) return call->reject(a.command() + ": unknown folder '" + *directory + "'");
             call->resolve(app_dir(*dir, app.config().identifier));
         }},
        {{"media", "register_bytes"}, register_media_bytes},
        {{"media", "release_bytes"}, release_media_bytes},
        {{"webview", "create_webview_window"}, create_web_view_window},
        {{"webview", "get_all_webviews"}, [](App& app, const InvocationPtr& call, const Args&) { call->resolve(app.window_labels()); }},
        {{"webview", "set_webview_zoom"},
         [](App& app, const InvocationPtr& call, const Args& a) {
             Window* own = app.window(call->label());
             if (!own) return call->reject(a.command() + ": no window");
             auto value = a.number("value");
             if (!value) return call->reject(value.error());
             // Both ends are allowed: 0.1 and 10 pass, 0.05 is rejected and not clamped. The zoom
             // applies to the caller's own window.
             if (*value < 0.1 || *value > 10) return call->reject(a.command() + ": 'value' must be between 0.1 and 10");
             own->set_zoom(*value);
             call->resolve(nullptr);
         }},
        {{"webview", "webview_size"},
         [](App& app, const InvocationPtr& call, const Args& a) {
             Window* own = app.window(call->label());
             if (!own) return call->reject(a.command() + ": no window");
             auto* view = static_cast<GtkWidget*>(own->native_web_view());
             // Without a native view the window's inner size is the nearest answer.
             call->resolve(view ? json{{"width", gtk_widget_get_allocated_width(view)}, {"height", gtk_widget_get_allocated_height(view)}}
                                : size_json(own->inner_size()));
         }},
        {{"webview", "webview_position"},
         [](App& app, const InvocationPtr& call, const Args& a) {
             Window* own = app.window(call->label());
             if (!own) return call->reject(a.command() + ": no window");
             call->resolve(web_view_origin(*own));
         }},
        {{"window", "get_all_windows"}, [](App& app, const InvocationPtr& call, const Args&) { call->resolve(app.window_labels()); }},
        {{"window", "available_monitors"}, [](App&, const InvocationPtr& call, const Args&) { call->resolve(monitors_json()); }},
        {{"window", "primary_monitor"}, [](App&, const InvocationPtr& call, const Args&) { call->resolve(primary_monitor_json()); }},
        {{"window", "monitor_from_point"},
         [](App&, const InvocationPtr& call, const Args& a) {
             auto x = a.number("x"), y = a.number("y");
             if (!x) return call->reject(x.error());
             if (!y) return call->reject(y.error());
             GdkDisplay* display = gdk_display_get_default();
             GdkMonitor* monitor =
                 display ? gdk_display_get_monitor_at_point(display, static_cast<int>(*x), static_cast<int>(*y)) : nullptr;
             // For a point outside all monitors GDK picks a nearby one, so null is the answer when
             // it has none to offer or there is no display.
             call->resolve(monitor ? monitor_json(monitor) : json());
         }},
        {{"window", "cursor_position"},
         [](App&, const InvocationPtr& call, const Args&) {
             GdkDisplay* display = gdk_display_get_default();
             GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
             int x = 0, y = 0;
             // A seat may have no pointer device; the position then stays 0, 0.
             if (seat && gdk_seat_get_pointer(seat)) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
             call->resolve(json{{"x", x}, {"y", y}});
         }},
    };
    return table;
}

}  // namespace

const std::map<std::string, std::set<std::string>>& core_service_commands() {
    // Collected once, by a lambda called on the spot, so that the result can be const. The
    // "window" set is filled from both tables: "cursor_position" comes from services() and
    // "set_title" from window_operations(). A name found in both would appear once.
    static const std::map<std::string, std::set<std::string>> commands = [] {
        std::map<std::string, std::set<std::string>> all;
        for (const auto& [key, run] : services()) all[key.first].insert(key.second);
        for (const auto& [name, run] : window_operations()) all["window"].insert(name);
        return all;
    }();
    return commands;
}

// True means the call belonged here and has been answered, even if by a rejection; false means the
// name is unknown and the call is still unanswered, so the caller must deal with it.
bool handle_core_service(App& app, const InvocationPtr& call, const std::string& service, const std::string& name) {
    const Args args(service + "." + name, call->args());
    // This table is searched first, so an entry here would hide a window operation of the same
    // name.
    if (auto it = services().find({service, name}); it != services().end()) {
        it->second(app, call, args);
        return true;
    }
    if (service != "window") return false;
    auto operation = window_operations().find(name);
    if (operation == window_operations().end()) return false;
    auto window = target_window(app, call, args);
    // The comma rejects the call and returns true: the operation exists, so a refused or missing
    // window is a final answer and not an unknown command.
    if (!window) return call->reject(window.error()), true;
    call->answer(operation->second(app, **window, args));
    return true;
}

}  // namespace tavelmo
