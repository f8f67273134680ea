#pragma once
// A top-level window holding one web view, addressed by its label.
#include "config.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavelmo {

class App;

struct Size {
    int width = 0, height = 0;
};
struct Position {
    int x = 0, y = 0;
};

enum class Visibility { visible, hidden };

struct WindowOptions {
    std::string label;
    std::string url = "index.html";  // a page of the app, with an optional query
    std::string title;
    Size size{800, 600};
    std::optional<Position> position;
    std::optional<Size> min_size;
    bool decorations = true;
    bool resizable = true;
    bool fullscreen = false;
    bool focus = true;
    Visibility visibility = Visibility::visible;
    std::optional<Rgba> background;
    bool background_throttling = true;

    static WindowOptions from_config(const WindowConfig& config);
};

// Labels are what pages and the native side address windows by; they also
// become parts of file and event names, so the alphabet is small.
bool valid_window_label(std::string_view label);

class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& label() const { return m_label; }

    void show();
    void hide();
    void unminimize();
    void focus();
    void set_title(const std::string& title);
    void set_size(Size size);
    Size inner_size() const;
    std::optional<Size> min_size() const { return m_min_size; }
    bool is_visible() const;
    void minimize();
    void toggle_maximize();
    bool is_maximized() const;
    bool is_minimized() const;
    bool is_focused() const;
    void set_fullscreen(bool on);
    bool is_fullscreen() const;
    void set_position(Position position);
    Position outer_position() const;
    Size outer_size() const;
    double scale_factor() const;
    void set_decorations(bool on);
    bool is_decorated() const;
    void set_resizable(bool on);
    bool is_resizable() const;
    std::string title() const;
    void start_dragging();
    void set_zoom(double level);
    // Whole-window opacity (shows only under a compositing window manager on X11).
    void set_opacity(double opacity);
    // Keeps the page's timers at full rate while the window is hidden or covered.
    void keep_rendering_when_hidden();
    // Puts a menu bar (a GtkMenuBar from the menu module) above the web view.
    void set_menu_bar(void* menu_bar);
    void reload();
    // Where this window's top-left lies on the screen, for monitor lookups.
    std::optional<int> monitor_index() const;

    // Asks the window to close as its close button would: the window-event
    // hook may hold it.
    void request_close();
    // Destroys the window at once, without asking.
    void destroy();

    // Delivers an event to the page in this window. The payload travels as data.
    void deliver(const std::string& event, const std::string& payload_json, const std::string& sender);

    // Events the page has said it listens for (the close-request protocol needs to know).
    void set_listening(const std::string& event, bool listening);
    bool listens(const std::string& event) const;

    // For the framework: the GtkWindow / WebKitWebView behind this window.
    void* native_window() const;
    void* native_web_view() const;

private:
    friend class App;
    Window(App& app, const WindowOptions& options);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    App& m_app;
    std::string m_label;
    std::optional<Size> m_min_size;
    std::map<std::string, int> m_listening;
};

}  // namespace tavelmo
