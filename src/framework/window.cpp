#include "window.hpp"

#include "app.hpp"
#include "glib_ptr.hpp"
#include "scheme.hpp"
#include "webview.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <webkit2/webkit2.h>

namespace tavelmo {

bool valid_window_label(std::string_view label) {
    if (label.empty() || label.size() > 128) return false;
    for (char c : label) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '/' || c == '-';
        if (!ok) return false;
    }
    return true;
}

WindowOptions WindowOptions::from_config(const WindowConfig& config) {
    WindowOptions options;
    options.label = config.label;
    options.url = config.url;
    options.title = config.title;
    options.size = {config.width, config.height};
    if (config.min_width && config.min_height) options.min_size = Size{*config.min_width, *config.min_height};
    options.background = config.background;
    options.decorations = config.decorations;
    options.resizable = config.resizable;
    return options;
}

namespace {

// The monitor the user is working on: the one holding the program's active window, else the primary one.
Position current_monitor_origin(GdkDisplay* display) {
    GdkMonitor* monitor = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it && !monitor; it = it->next) {
        GtkWindow* candidate = GTK_WINDOW(it->data);
        GdkWindow* mapped = gtk_widget_get_window(GTK_WIDGET(candidate));
        if (mapped && gtk_window_is_active(candidate)) monitor = gdk_display_get_monitor_at_window(display, mapped);
    }
    g_list_free(toplevels);
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{};
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    return {area.x, area.y};
}

}  // namespace

struct Window::Impl {
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
    GtkWidget* box = nullptr;     // menu bar (when installed) above the web view
    WebKitWebView* view = nullptr;  // owned by the window's container
    bool destroyed = false;
    GdkWindowState state = GdkWindowState(0);
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    Size last_size;
    std::optional<Position> hidden_at;  // where the window stood when the program hid it
    // Where the program last put the window, until it goes full screen or is hidden: the window manager may
    // not have placed it yet, and its outer position reads the old place until then.
    std::optional<Position> placed_at;

    // A throw out of a function GTK calls would end the program: each callback's work runs through here, and a
    // failure is logged with the window's label.
    template <class Work>
    static void guarded(const char* callback, const Window* self, Work&& work) noexcept {
        std::string label;  // copied first: the work may end the window itself
        try {
            label = self->m_label;
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[window] %s of '%s' failed: %s\n", callback, label.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "[window] %s of '%s' failed\n", callback, label.c_str());
        }
    }

    static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) noexcept {
        static_cast<Window*>(data)->m_impl->state = event->new_window_state;
        return FALSE;
    }

    static void on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) noexcept {
        // The program ends web processes itself when it releases a view; that is no crash.
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
        auto* self = static_cast<Window*>(data);
        guarded("web-process-terminated", self, [self, reason] {
            WindowEvent event{WindowEventKind::web_process_crashed, self->m_label};
            event.detail = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the web content process ran out of memory"
                                                                               : "the web content process crashed";
            self->m_app.window_event(event);
        });
    }

    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        guarded("configure-event", self, [self] {
            Size size = self->inner_size();
            if (size.width != self->m_impl->last_size.width || size.height != self->m_impl->last_size.height) {
                self->m_impl->last_size = size;
                self->m_app.window_event(WindowEvent{WindowEventKind::resized, self->m_label});
            }
        });
        return FALSE;
    }

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        guarded("delete-event", self, [self] { self->request_close(); });
        return TRUE;  // the close goes on only through destroy()
    }

    static void on_destroy(GtkWidget*, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        if (self->m_impl->destroyed) return;
        self->m_impl->destroyed = true;
        self->m_impl->window = nullptr;
        self->m_impl->view = nullptr;
        guarded("destroy", self, [self] { self->m_app.window_destroyed(self->m_label); });
    }

    static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        guarded("focus-event", self, [self, in = event->in != 0] {
            self->m_app.window_event(WindowEvent{in ? WindowEventKind::focused : WindowEventKind::unfocused, self->m_label});
        });
        return FALSE;
    }
};

Window::Window(App& app, const WindowOptions& options)
    : m_impl(std::make_unique<Impl>()), m_app(app), m_label(options.label), m_min_size(options.min_size) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    m_impl->window = window;
    gtk_window_set_title(GTK_WINDOW(window), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), options.size.width, options.size.height);
    gtk_window_set_decorated(GTK_WINDOW(window), options.decorations);
    gtk_window_set_resizable(GTK_WINDOW(window), options.resizable);
    if (options.min_size) {
        GdkGeometry hints{};
        hints.min_width = options.min_size->width;
        hints.min_height = options.min_size->height;
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (options.position) gtk_window_move(GTK_WINDOW(window), options.position->x, options.position->y);

    m_impl->view = web_view_host(app).create_view(*this, options.background_throttling);
    if (options.background) {
        GdkRGBA color{options.background->red / 255.0, options.background->green / 255.0, options.background->blue / 255.0,
                      options.background->alpha / 255.0};
        webkit_web_view_set_background_color(m_impl->view, &color);
        // The window itself shows the same colour until the view has drawn.
        GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
        GCharPtr rule(g_strdup_printf("window { background-color: rgba(%d,%d,%d,%.3f); }", options.background->red,
                                      options.background->green, options.background->blue, options.background->alpha / 255.0));
        gtk_css_provider_load_from_data(css.get(), rule.get(), -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    m_impl->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(m_impl->box), GTK_WIDGET(m_impl->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), m_impl->box);
    gtk_widget_show(m_impl->box);
    g_signal_connect(m_impl->view, "web-process-terminated", G_CALLBACK(Impl::on_terminated), this);

    g_signal_connect(window, "delete-event", G_CALLBACK(Impl::on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(Impl::on_destroy), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(Impl::on_focus), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(Impl::on_focus), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(Impl::on_state), this);
    g_signal_connect(window, "configure-event", G_CALLBACK(Impl::on_configure), this);

    std::string url = options.url;
    while (!url.empty() && url.front() == '/') url.erase(url.begin());
    const std::string address = std::string(k_app_origin) + "/" + url;
    webkit_web_view_load_uri(m_impl->view, address.c_str());

    gtk_widget_show(GTK_WIDGET(m_impl->view));
    if (options.fullscreen) {
        // Asked for before the window is mapped, full screen is the window manager's to place, and it cannot
        // stretch a fixed-size window past the size it asks for (800 × 600 when the caller names none):
        // the window goes to its monitor first and takes that monitor's size there.
        set_position(options.position.value_or(current_monitor_origin(gtk_widget_get_display(window))));
        set_fullscreen(true);
    }
    if (options.visibility == Visibility::visible) {
        if (options.focus)
            gtk_window_present(GTK_WINDOW(window));
        else
            gtk_widget_show(window);
    }
}

Window::~Window() {
    m_impl->alive.reset();
    if (m_impl->view) g_signal_handlers_disconnect_by_data(m_impl->view, this);
    if (m_impl->destroyed || !m_impl->window) return;
    m_impl->destroyed = true;
    WebViewHost::release_view(m_impl->view);
    g_signal_handlers_disconnect_by_data(m_impl->window, this);
    gtk_widget_destroy(m_impl->window);
}

void Window::show() {
    if (!m_impl->window) return;
    // A window hidden and shown again comes back where it stood, not where the window manager would place it.
    if (m_impl->hidden_at && !gtk_widget_get_visible(m_impl->window)) {
        gtk_window_move(GTK_WINDOW(m_impl->window), m_impl->hidden_at->x, m_impl->hidden_at->y);
        m_impl->placed_at = m_impl->hidden_at;
    }
    m_impl->hidden_at.reset();
    gtk_widget_show(m_impl->window);
}
void Window::hide() {
    if (!m_impl->window) return;
    if (gtk_widget_get_visible(m_impl->window)) m_impl->hidden_at = outer_position();
    m_impl->placed_at.reset();
    gtk_widget_hide(m_impl->window);
}
void Window::unminimize() {
    if (m_impl->window) gtk_window_deiconify(GTK_WINDOW(m_impl->window));
}
void Window::focus() {
    if (m_impl->window) gtk_window_present(GTK_WINDOW(m_impl->window));
}
void Window::set_title(const std::string& title) {
    if (m_impl->window) gtk_window_set_title(GTK_WINDOW(m_impl->window), title.c_str());
}
void Window::set_size(Size size) {
    if (!m_impl->window) return;
    if (!gtk_window_get_resizable(GTK_WINDOW(m_impl->window))) {
        // GTK holds a window the user may not resize at its default size, and at no less than 200 × 200 unless
        // the window asks for a size of its own.
        gtk_widget_set_size_request(m_impl->window, size.width, size.height);
        gtk_window_set_default_size(GTK_WINDOW(m_impl->window), size.width, size.height);
    }
    gtk_window_resize(GTK_WINDOW(m_impl->window), size.width, size.height);
}
Size Window::inner_size() const {
    Size size;
    if (m_impl->window) gtk_window_get_size(GTK_WINDOW(m_impl->window), &size.width, &size.height);
    return size;
}
bool Window::is_visible() const { return m_impl->window && gtk_widget_get_visible(m_impl->window); }

void Window::minimize() {
    if (m_impl->window) gtk_window_iconify(GTK_WINDOW(m_impl->window));
}
void Window::toggle_maximize() {
    if (!m_impl->window) return;
    if (is_maximized())
        gtk_window_unmaximize(GTK_WINDOW(m_impl->window));
    else
        gtk_window_maximize(GTK_WINDOW(m_impl->window));
}
bool Window::is_maximized() const { return m_impl->window && gtk_window_is_maximized(GTK_WINDOW(m_impl->window)); }
bool Window::is_minimized() const { return (m_impl->state & GDK_WINDOW_STATE_ICONIFIED) != 0; }
bool Window::is_focused() const { return m_impl->window && gtk_window_is_active(GTK_WINDOW(m_impl->window)); }
void Window::set_fullscreen(bool on) {
    if (!m_impl->window) return;
    if (on) {
        // A window the user may not resize is held at its default size, which the window manager keeps even in
        // full screen: give it the size of the monitor it stands on first.
        if (!gtk_window_get_resizable(GTK_WINDOW(m_impl->window))) {
            const Position at = m_impl->hidden_at.value_or(m_impl->placed_at.value_or(outer_position()));
            m_impl->placed_at.reset();
            GdkMonitor* monitor = gdk_display_get_monitor_at_point(gtk_widget_get_display(m_impl->window), at.x, at.y);
            GdkRectangle area{};
            if (monitor) gdk_monitor_get_geometry(monitor, &area);
            if (area.width > 0 && area.height > 0) set_size({area.width, area.height});
        }
        gtk_window_fullscreen(GTK_WINDOW(m_impl->window));
    } else
        gtk_window_unfullscreen(GTK_WINDOW(m_impl->window));
}
bool Window::is_fullscreen() const { return (m_impl->state & GDK_WINDOW_STATE_FULLSCREEN) != 0; }
void Window::set_position(Position position) {
    if (!m_impl->window) return;
    if (m_impl->hidden_at) m_impl->hidden_at = position;  // moved while hidden: shown at the new place
    m_impl->placed_at = position;
    gtk_window_move(GTK_WINDOW(m_impl->window), position.x, position.y);
}
Position Window::outer_position() const {
    Position position;
    if (m_impl->window) gtk_window_get_position(GTK_WINDOW(m_impl->window), &position.x, &position.y);
    return position;
}
Size Window::outer_size() const {
    Size size = inner_size();
    if (m_impl->window && gtk_widget_get_window(m_impl->window)) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gtk_widget_get_window(m_impl->window), &frame);
        size = {frame.width, frame.height};
    }
    return size;
}
double Window::scale_factor() const { return m_impl->window ? gtk_widget_get_scale_factor(m_impl->window) : 1.0; }
void Window::set_decorations(bool on) {
    if (m_impl->window) gtk_window_set_decorated(GTK_WINDOW(m_impl->window), on);
}
bool Window::is_decorated() const { return m_impl->window && gtk_window_get_decorated(GTK_WINDOW(m_impl->window)); }
void Window::set_resizable(bool on) {
    if (!m_impl->window) return;
    // The size a fixed window asked for would otherwise stay as the least the user may shrink it to.
    if (on) gtk_widget_set_size_request(m_impl->window, -1, -1);
    gtk_window_set_resizable(GTK_WINDOW(m_impl->window), on);
}
bool Window::is_resizable() const { return m_impl->window && gtk_window_get_resizable(GTK_WINDOW(m_impl->window)); }
std::string Window::title() const {
    const char* title = m_impl->window ? gtk_window_get_title(GTK_WINDOW(m_impl->window)) : nullptr;
    return title ? title : "";
}
void Window::start_dragging() {
    if (!m_impl->window) return;
    GdkDisplay* display = gtk_widget_get_display(m_impl->window);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(m_impl->window), 1, x, y, GDK_CURRENT_TIME);
}
void Window::set_zoom(double level) {
    if (m_impl->view) webkit_web_view_set_zoom_level(m_impl->view, level);
}
void Window::set_opacity(double opacity) {
    if (m_impl->window) gtk_widget_set_opacity(m_impl->window, opacity);
}

void Window::keep_rendering_when_hidden() {
    if (!m_impl->view) return;
    // Each view has its own settings, so no other window changes.
    WebKitSettings* settings = webkit_web_view_get_settings(m_impl->view);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        const char* id = webkit_feature_get_identifier(feature);
        if (g_strcmp0(id, "HiddenPageDOMTimerThrottling") == 0 || g_strcmp0(id, "HiddenPageCSSAnimationSuspension") == 0)
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

void Window::set_menu_bar(void* menu_bar) {
    if (!m_impl->box || !menu_bar) return;
    GtkWidget* bar = static_cast<GtkWidget*>(menu_bar);
    gtk_box_pack_start(GTK_BOX(m_impl->box), bar, FALSE, FALSE, 0);
    // The menus share one accelerator group; the window must know it for Ctrl+Q.
    GList* tops = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* it = tops; it; it = it->next) {
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(it->data));
        GtkAccelGroup* group = submenu ? gtk_menu_get_accel_group(GTK_MENU(submenu)) : nullptr;
        if (group) {
            gtk_window_add_accel_group(GTK_WINDOW(m_impl->window), group);
            break;
        }
    }
    g_list_free(tops);
    gtk_widget_show(bar);
}

void Window::reload() {
    if (m_impl->view) webkit_web_view_reload(m_impl->view);
}
std::optional<int> Window::monitor_index() const {
    if (!m_impl->window || !gtk_widget_get_window(m_impl->window)) return std::nullopt;
    GdkDisplay* display = gtk_widget_get_display(m_impl->window);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(m_impl->window));
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
        if (gdk_display_get_monitor(display, i) == monitor) return i;
    return std::nullopt;
}

void Window::set_listening(const std::string& event, bool listening) {
    int& count = m_listening[event];
    count = std::max(0, count + (listening ? 1 : -1));
}

bool Window::listens(const std::string& event) const {
    auto it = m_listening.find(event);
    return it != m_listening.end() && it->second > 0;
}

namespace {

// One close request handed to a page: the page answers by destroying its
// window (or by keeping it); if the page does not even take the event within
// the deadline (web process hung or gone), the window closes anyway.
struct CloseHandOver {
    std::weak_ptr<bool> alive;
    Window* window;
    bool delivered = false;
    guint timer = 0;
};

constexpr guint k_close_answer_ms = 2000;

// The arguments of the page's deliver function. WebKit reads them without
// taking a reference, so a floating variant would never be freed: the caller
// owns them and drops them once the call has been made.
GVariantPtr delivery_arguments(const std::string& event, const std::string& payload_json, const std::string& source) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
    g_variant_builder_add(&args, "{sv}", "source", g_variant_new_string(source.c_str()));
    return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&args)));
}

}  // namespace

void Window::request_close() {
    bool prevent = false;
    m_app.window_event(WindowEvent{WindowEventKind::close_requested, m_label, &prevent});
    if (prevent) return;
    if (!m_impl->view || !listens(k_close_requested_event) || !webkit_web_view_get_is_web_process_responsive(m_impl->view)) {
        destroy();
        return;
    }
    auto* handover = new CloseHandOver{m_impl->alive, this};
    auto shared = std::shared_ptr<CloseHandOver>(handover);
    auto* for_reply = new std::shared_ptr<CloseHandOver>(shared);
    auto* for_timer = new std::shared_ptr<CloseHandOver>(shared);
    static const char* body =
        "if (window.__TAVELMO_DELIVER__) window.__TAVELMO_DELIVER__(event, payload, source); return true;";
    GVariantPtr arguments = delivery_arguments(k_close_requested_event, "null", k_native_sender);
    webkit_web_view_call_async_javascript_function(
        m_impl->view, body, -1, arguments.get(), nullptr, nullptr, nullptr,
        [](GObject*, GAsyncResult*, gpointer data) noexcept {
            std::unique_ptr<std::shared_ptr<CloseHandOver>> state(static_cast<std::shared_ptr<CloseHandOver>*>(data));
            (*state)->delivered = true;
        },
        for_reply);
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, k_close_answer_ms,
        [](gpointer data) noexcept -> gboolean {
            auto& state = *static_cast<std::shared_ptr<CloseHandOver>*>(data);
            if (!state->delivered && !state->alive.expired()) state->window->destroy();
            return G_SOURCE_REMOVE;
        },
        for_timer, [](gpointer data) noexcept { delete static_cast<std::shared_ptr<CloseHandOver>*>(data); });
}

void Window::destroy() {
    if (m_impl->destroyed || !m_impl->window) return;
    g_signal_handlers_disconnect_by_data(m_impl->view, this);
    WebViewHost::release_view(m_impl->view);
    gtk_widget_destroy(m_impl->window);  // "destroy" tells the app, which drops this object
}

void Window::deliver(const std::string& event, const std::string& payload_json, const std::string& sender) {
    if (!m_impl->view) return;
    static const char* body = "if (window.__TAVELMO_DELIVER__) window.__TAVELMO_DELIVER__(event, payload, source);";
    GVariantPtr arguments = delivery_arguments(event, payload_json, sender);
    webkit_web_view_call_async_javascript_function(m_impl->view, body, -1, arguments.get(), nullptr, nullptr, nullptr, nullptr,
                                                   nullptr);
}

void* Window::native_window() const { return m_impl->window; }
void* Window::native_web_view() const { return m_impl->view; }

}  // namespace tavelmo
