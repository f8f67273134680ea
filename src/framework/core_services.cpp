#include "core_services.hpp"

#include "args.hpp"
#include "fs_scope.hpp"
#include "glib_ptr.hpp"
#include "media_server.hpp"
#include "webview.hpp"
#include "paths.hpp"

#include <gtk/gtk.h>

#include <cmath>

namespace tavelmo {

using nlohmann::json;

namespace {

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
    return monitor_json(primary ? primary : gdk_display_get_monitor(display, 0));
}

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
        if (page.find("://") != std::string::npos || page.starts_with("//") || page.find(':') < page.find_first_of("/?"))
            return fail(command + ": 'url' must be a page of the program");
        options.url = page;
    }
    auto title = args.optional_text("title");
    if (!title) return fail(title.error());
    options.title = title->value_or("");
    for (auto [key, target] : {std::pair{"width", &options.size.width}, std::pair{"height", &options.size.height}}) {
        auto value = args.optional_number(key);
        if (!value) return fail(value.error());
        if (*value) *target = static_cast<int>(std::lround(**value));
    }
    auto x = args.optional_number("x"), y = args.optional_number("y");
    if (!x) return fail(x.error());
    if (!y) return fail(y.error());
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
        auto value = args.optional_boolean(flag.key, *flag.target);
        if (!value) return fail(value.error());
        *flag.target = *value;
    }
    auto visible = args.optional_boolean("visible", true);
    if (!visible) return fail(visible.error());
    options.visibility = *visible ? Visibility::visible : Visibility::hidden;
    if (auto bg = raw.find("backgroundColor"); bg != raw.end() && !bg->is_null()) {
        if (!bg->is_array() || bg->size() < 3 || bg->size() > 4) return fail(command + ": 'backgroundColor' must be [r, g, b, a]");
        for (const auto& part : *bg)
            if (!part.is_number()) return fail(command + ": 'backgroundColor' must be [r, g, b, a]");
        options.background = Rgba{(*bg)[0].get<int>(), (*bg)[1].get<int>(), (*bg)[2].get<int>(), bg->size() == 4 ? (*bg)[3].get<int>() : 255};
    }
    if (options.size.width <= 0 || options.size.height <= 0) return fail(command + ": the window needs a size");
    return options;
}

Result<json> window_operation(App& app, Window& window, const std::string& name, const Args& args) {
    auto flag = [&](const char* key) { return args.boolean(key); };
    if (name == "show") return window.show(), json();
    if (name == "hide") return window.hide(), json();
    if (name == "close") return window.request_close(), json();
    if (name == "destroy") return window.destroy(), json();
    if (name == "minimize") return window.minimize(), json();
    if (name == "unminimize") return window.unminimize(), json();
    if (name == "toggle_maximize" || name == "internal_toggle_maximize") return window.toggle_maximize(), json();
    if (name == "set_focus") return window.focus(), json();
    if (name == "start_dragging") return window.start_dragging(), json();
    if (name == "set_fullscreen" || name == "set_decorations" || name == "set_resizable") {
        auto value = flag("value");
        if (!value) return fail(value.error());
        if (name == "set_fullscreen") window.set_fullscreen(*value);
        if (name == "set_decorations") window.set_decorations(*value);
        if (name == "set_resizable") window.set_resizable(*value);
        return json();
    }
    if (name == "set_title") {
        auto value = args.text("value");
        if (!value) return fail(value.error());
        window.set_title(*value);
        return json();
    }
    if (name == "set_size" || name == "set_position") {
        const json& value = args.raw().value("value", json());
        if (!value.is_object()) return fail(args.command() + ": 'value' must be an object");
        Args inner(args.command(), value);
        if (name == "set_size") {
            auto width = inner.number("width"), height = inner.number("height");
            if (!width) return fail(width.error());
            if (!height) return fail(height.error());
            window.set_size({static_cast<int>(std::lround(*width)), static_cast<int>(std::lround(*height))});
        } else {
            auto x = inner.number("x"), y = inner.number("y");
            if (!x) return fail(x.error());
            if (!y) return fail(y.error());
            window.set_position({static_cast<int>(std::lround(*x)), static_cast<int>(std::lround(*y))});
        }
        return json();
    }
    if (name == "inner_size") return json{{"width", window.inner_size().width}, {"height", window.inner_size().height}};
    if (name == "outer_size") return json{{"width", window.outer_size().width}, {"height", window.outer_size().height}};
    if (name == "outer_position" || name == "inner_position")
        return json{{"x", window.outer_position().x}, {"y", window.outer_position().y}};
    if (name == "scale_factor") return json(window.scale_factor());
    if (name == "is_fullscreen") return json(window.is_fullscreen());
    if (name == "is_visible") return json(window.is_visible());
    if (name == "is_focused") return json(window.is_focused());
    if (name == "is_maximized") return json(window.is_maximized());
    if (name == "is_minimized") return json(window.is_minimized());
    if (name == "is_decorated") return json(window.is_decorated());
    if (name == "is_resizable") return json(window.is_resizable());
    if (name == "is_closable" || name == "is_maximizable" || name == "is_minimizable" || name == "is_enabled") return json(true);
    if (name == "is_always_on_top") return json(false);
    if (name == "title") return json(window.title());
    if (name == "theme") return json("dark");
    if (name == "current_monitor") {
        auto index = window.monitor_index();
        GdkDisplay* display = gdk_display_get_default();
        if (!index || !display) return json();
        return monitor_json(gdk_display_get_monitor(display, *index));
    }
    return fail("window." + name + ": not supported");
}

}  // namespace

bool handle_core_service(App& app, const InvocationPtr& call, const std::string& service, const std::string& name) {
    const json& raw = call->args();
    const std::string command = service + "." + name;
    Args args(command, raw);

    if (service == "event") {
        if (name != "listen" && name != "unlisten") return false;
        auto event = args.text("event");
        if (!event) return call->reject(event.error()), true;
        if (Window* window = app.window(call->label())) window->set_listening(*event, name == "listen");
        call->resolve(nullptr);
        return true;
    }

    if (service == "app") {
        const AppConfig& config = app.config();
        if (name == "name") return call->resolve(config.product_name), true;
        if (name == "version") return call->resolve(config.version), true;
        if (name == "identifier") return call->resolve(config.identifier), true;
        if (name == "framework_version") return call->resolve("tavelmo-framework 1"), true;
        if (name == "bundle_type") return call->resolve("deb"), true;
        if (name == "supports_multiple_windows") return call->resolve(true), true;
        call->reject(command + ": not supported");
        return true;
    }

    if (service == "path") {
        if (name == "resolve_directory") {
            auto directory = args.text("directory");
            if (!directory) return call->reject(directory.error()), true;
            auto dir = parse_base_dir(*directory);
            if (!dir) return call->reject(command + ": unknown folder '" + *directory + "'"), true;
            call->resolve(app_dir(*dir, app.config().identifier));
            return true;
        }
        call->reject(command + ": not supported");
        return true;
    }

    if (service == "media") {
        MediaServer* media = web_view_host(app).media_server();
        if (!media) return call->reject(command + ": the media server is not running"), true;
        if (name == "register_bytes") {
            auto data = args.text("data");
            if (!data) return call->reject(data.error()), true;
            auto mime = args.text("mime");
            if (!mime) return call->reject(mime.error()), true;
            gsize length = 0;
            GCharPtr bytes(reinterpret_cast<char*>(g_base64_decode(data->c_str(), &length)));
            call->resolve(media->register_bytes(std::string(bytes.get() ? bytes.get() : "", length), *mime));
            return true;
        }
        if (name == "release_bytes") {
            auto url = args.text("url");
            if (!url) return call->reject(url.error()), true;
            media->release(*url);
            return call->resolve(nullptr), true;
        }
        call->reject("unknown command '" + call->command() + "'");
        return true;
    }

    if (service == "menu" || service == "tray" || service == "image" || service == "resources") {
        call->reject(command + ": not supported");
        return true;
    }

    if (service == "webview" && name == "create_webview_window") {
        auto options = window_options(raw.value("options", json()), command);
        if (!options) return call->reject(options.error()), true;
        const std::string creator = call->label();
        auto created = app.create_window(*options);
        if (!created) {
            app.emit(k_window_error_event, {{"label", options->label}, {"error", created.error()}}, EventTarget::to(creator));
            call->reject(created.error());
            return true;
        }
        app.emit(k_window_created_event, {{"label", options->label}}, EventTarget::to(creator));
        call->resolve(nullptr);
        return true;
    }

    if (service == "webview") {
        Window* own = app.window(call->label());
        if (name == "get_all_webviews") return call->resolve(app.window_labels()), true;
        if (!own) return call->reject(command + ": no window"), true;
        if (name == "set_webview_zoom") {
            auto value = args.number("value");
            if (!value) return call->reject(value.error()), true;
            if (*value < 0.1 || *value > 10) return call->reject(command + ": 'value' must be between 0.1 and 10"), true;
            own->set_zoom(*value);
            return call->resolve(nullptr), true;
        }
        if (name == "webview_size") return call->resolve(json{{"width", own->inner_size().width}, {"height", own->inner_size().height}}), true;
        if (name == "webview_position") return call->resolve(json{{"x", 0}, {"y", 0}}), true;
        call->reject(command + ": not supported");
        return true;
    }

    if (service == "window") {
        if (name == "get_all_windows") return call->resolve(app.window_labels()), true;
        if (name == "available_monitors") return call->resolve(monitors_json()), true;
        if (name == "primary_monitor") return call->resolve(primary_monitor_json()), true;
        if (name == "monitor_from_point") {
            auto x = args.number("x"), y = args.number("y");
            if (!x) return call->reject(x.error()), true;
            if (!y) return call->reject(y.error()), true;
            GdkDisplay* display = gdk_display_get_default();
            GdkMonitor* monitor = display ? gdk_display_get_monitor_at_point(display, static_cast<int>(*x), static_cast<int>(*y)) : nullptr;
            return call->resolve(monitor ? monitor_json(monitor) : json()), true;
        }
        if (name == "cursor_position") {
            GdkDisplay* display = gdk_display_get_default();
            GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
            int x = 0, y = 0;
            if (seat && gdk_seat_get_pointer(seat)) gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
            return call->resolve(json{{"x", x}, {"y", y}}), true;
        }
        if (name == "create") return call->reject("window.create: use webview.create_webview_window"), true;
        // Window operations name their window; a page acts on others only where its grant says so.
        auto label = args.optional_text("label");
        if (!label) return call->reject(label.error()), true;
        const std::string target = label->value_or(call->label());
        if (target != call->label() && !app.permissions().acts_on_any_window(call->label()))
            return call->reject(command + ": window '" + call->label() + "' may not act on window '" + target + "'"), true;
        Window* window = app.window(target);
        if (!window) return call->reject(command + ": no window labelled '" + target + "'"), true;
        call->answer(window_operation(app, *window, name, args));
        return true;
    }
    return false;
}

}  // namespace tavelmo
