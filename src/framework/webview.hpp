#pragma once
// The one WebKitWebContext every window shares: the app scheme, the website
// data under the program's local data folder, the bridge script and, in test
// builds, WebDriver automation.
#include <memory>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace tavelmo {

class App;
class Window;
class MediaServer;

class WebViewHost {
public:
    explicit WebViewHost(App& app);
    ~WebViewHost();

    // A new web view for `window`, with the bridge installed for its label.
    WebKitWebView* create_view(Window& window, bool background_throttling);

    // The loopback media server, or null when it could not start.
    MediaServer* media_server() const;

    // Stops a view and ends its web process; used before a window goes away.
    static void release_view(WebKitWebView* view);

private:
    struct Impl;
    friend WebViewHost& web_view_host(App& app);
    std::unique_ptr<Impl> m_impl;
};

// The host of the running application (created when it starts).
WebViewHost& web_view_host(App& app);

}  // namespace tavelmo
