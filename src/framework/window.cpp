#include "window.hpp"

#include "app.hpp"
#include "glib_ptr.hpp"
#include "scheme.hpp"
#include "webview.hpp"

#include <gtk/gtk.h>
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

struct Window::Impl {
    GtkWidget* window = nullptr;  // owned by GTK's toplevel list until destroyed
    WebKitWebView* view = nullptr;  // owned by the window's container
    bool destroyed = false;

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) noexcept {
        static_cast<Window*>(data)->request_close();
        return TRUE;  // the close goes on only through destroy()
    }

    static void on_destroy(GtkWidget*, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        if (self->m_impl->destroyed) return;
        self->m_impl->destroyed = true;
        self->m_impl->window = nullptr;
        self->m_impl->view = nullptr;
        self->m_app.window_destroyed(self->m_label);
    }

    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        self->m_app.window_event(WindowEvent{WindowEventKind::focused, self->m_label});
        return FALSE;
    }
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<Window*>(data);
        self->m_app.window_event(WindowEvent{WindowEventKind::unfocused, self->m_label});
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
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(m_impl->view));

    g_signal_connect(window, "delete-event", G_CALLBACK(Impl::on_delete), this);
    g_signal_connect(window, "destroy", G_CALLBACK(Impl::on_destroy), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(Impl::on_focus_in), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(Impl::on_focus_out), this);

    std::string url = options.url;
    while (!url.empty() && url.front() == '/') url.erase(url.begin());
    const std::string address = std::string(k_app_origin) + "/" + url;
    webkit_web_view_load_uri(m_impl->view, address.c_str());

    gtk_widget_show(GTK_WIDGET(m_impl->view));
    if (options.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
    if (options.visibility == Visibility::visible) {
        if (options.focus)
            gtk_window_present(GTK_WINDOW(window));
        else
            gtk_widget_show(window);
    }
}

Window::~Window() {
    if (m_impl->destroyed || !m_impl->window) return;
    m_impl->destroyed = true;
    WebViewHost::release_view(m_impl->view);
    g_signal_handlers_disconnect_by_data(m_impl->window, this);
    gtk_widget_destroy(m_impl->window);
}

void Window::show() {
    if (m_impl->window) gtk_widget_show(m_impl->window);
}
void Window::hide() {
    if (m_impl->window) gtk_widget_hide(m_impl->window);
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
    if (m_impl->window) gtk_window_resize(GTK_WINDOW(m_impl->window), size.width, size.height);
}
Size Window::inner_size() const {
    Size size;
    if (m_impl->window) gtk_window_get_size(GTK_WINDOW(m_impl->window), &size.width, &size.height);
    return size;
}
bool Window::is_visible() const { return m_impl->window && gtk_widget_get_visible(m_impl->window); }

void Window::request_close() {
    bool prevent = false;
    m_app.window_event(WindowEvent{WindowEventKind::close_requested, m_label, &prevent});
    if (!prevent) destroy();
}

void Window::destroy() {
    if (m_impl->destroyed || !m_impl->window) return;
    WebViewHost::release_view(m_impl->view);
    gtk_widget_destroy(m_impl->window);  // "destroy" tells the app, which drops this object
}

void Window::deliver(const std::string& event, const std::string& payload_json, const std::string& sender) {
    if (!m_impl->view) return;
    static const char* body = "if (window.__TAVELMO_DELIVER__) window.__TAVELMO_DELIVER__(event, payload, source);";
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
    g_variant_builder_add(&args, "{sv}", "source", g_variant_new_string(sender.c_str()));
    webkit_web_view_call_async_javascript_function(m_impl->view, body, -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
}

void* Window::native_window() const { return m_impl->window; }
void* Window::native_web_view() const { return m_impl->view; }

}  // namespace tavelmo
