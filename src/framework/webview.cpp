#include "webview.hpp"

#include "app.hpp"
#include "callback_edge.hpp"
#include "glib_ptr.hpp"
#include "http_util.hpp"
#include "main_thread.hpp"
#include "media_server.hpp"
#include "scheme.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <cstdlib>

extern const char* const tavelmo_bridge_script;

namespace tavelmo {

using nlohmann::json;

namespace {

// How often each web process measures its own memory (see WebViewHost's constructor).
constexpr double k_memory_poll_seconds = 600;

// The script engines' options, set once before any web view is made: the
// engine's options are frozen once its first heap exists (setting one later
// crashes), and web processes take theirs from the environment they inherit
// when they start.
//
// The program's own script heap carries only the bridge's messages as WebKit
// hands them over: a few KiB each, dead once read. Young collections promote
// whatever is in flight at that moment, and the old generation is collected
// only after tens of MiB, so the program grew by ~7 KiB per slide change for
// minutes at a time. With every collection a full one it stays flat; under
// 100 KiB is alive at a time, so a full collection stays small.
//
// In the web processes the engine's top compiler tier (FTL) keeps compiling
// the same functions of the page again, and the operator window's memory
// climbs by ~8 MiB over 10,000 slide changes before it holds. Without that
// tier it stays flat and slide changes take as long at the median. A value
// the user set in the environment is kept.
void set_script_engine_options() {
    static const bool set = [] {
        if (!jsc_options_set_boolean("useGenerationalGC", FALSE)) std::fprintf(stderr, "[framework] script heap: full collections not available\n");
        g_setenv("JSC_useFTLJIT", "0", FALSE);
        return true;
    }();
    (void)set;
}

bool same_text(const std::string& a, const std::string& b) {
    // Constant-time for equal lengths, so the token does not leak by timing.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string replace_once(std::string text, const std::string& what, const std::string& with) {
    auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// Answers a page call through WebKit's reply object, always as one JSON text
// {"ok":true,"value":…} or {"ok":false,"error":"…"}; the page unwraps it.
class ScriptReplier final : public Invocation::Replier {
public:
    ScriptReplier(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)), m_context(GObjectPtr<JSCContext>::ref(context)) {}
    ~ScriptReplier() override {
        if (m_reply) webkit_script_message_reply_unref(m_reply);
    }
    void answer(Result<json> result) override {
        json envelope = result ? json{{"ok", true}, {"value", std::move(result.value())}} : json{{"ok", false}, {"error", result.error()}};
        const std::string text = envelope.dump(-1, ' ', false, json::error_handler_t::replace);
        GObjectPtr<JSCValue> value(jsc_value_new_string(m_context.get(), text.c_str()));
        webkit_script_message_reply_return_value(m_reply, value.get());
    }

private:
    WebKitScriptMessageReply* m_reply;
    GObjectPtr<JSCContext> m_context;
};

void reply_error(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& error) {
    ScriptReplier(reply, context).answer(fail(error));
}

}  // namespace

struct WebViewHost::Impl {
    App& app;
    std::string token;
    std::unique_ptr<MediaServer> media;
    PolicySources policy_sources;
    GObjectPtr<WebKitWebsiteDataManager> data_manager;
    GObjectPtr<WebKitWebContext> context;
    std::vector<SignalConnection> connections;
    bool automation_view_given = false;

    explicit Impl(App& owner) : app(owner), token(random_hex(24)) {}

    struct ViewData {
        Impl* host;
        Window* window;
    };

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        try {
            SchemeAnswer answer = answer_app_request(self->app.context().assets, webkit_uri_scheme_request_get_uri(request));
            GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(answer.body.data(), static_cast<gssize>(answer.body.size()), nullptr));
            GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
            webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), answer.status == 200 ? "OK" : "Not Found");
            webkit_uri_scheme_response_set_content_type(response.get(), answer.mime.c_str());
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            soup_message_headers_append(headers, "Access-Control-Allow-Origin", k_app_origin);
            soup_message_headers_append(headers, "Cache-Control", "no-cache");
            if (auto policy = page_policy(answer.path, self->policy_sources))
                soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
            webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
            webkit_uri_scheme_request_finish_with_response(request, response.get());
        } catch (...) {
            GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "app scheme failed"));
            webkit_uri_scheme_request_finish_error(request, error.get());
        }
    }

    // asset://localhost/<path>: any local file, for pictures, fetch and pdf.js.
    // A Range request is answered with exactly the bytes asked.
    static void on_asset_request(WebKitURISchemeRequest* request, gpointer) noexcept {
        try {
            SoupMessageHeaders* request_headers = webkit_uri_scheme_request_get_http_headers(request);
            const AssetAnswer answer = answer_asset_request(webkit_uri_scheme_request_get_uri(request),
                                                            request_headers ? soup_message_headers_get_one(request_headers, "Range") : nullptr);
            if (answer.status == 404) {
                GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
                webkit_uri_scheme_request_finish_error(request, error.get());
                return;
            }
            // The file is mapped, and a range is a view of exactly the bytes asked.
            GError* raw = nullptr;
            std::unique_ptr<GMappedFile, decltype(&g_mapped_file_unref)> mapped(
                answer.length > 0 ? g_mapped_file_new(answer.path.c_str(), FALSE, &raw) : nullptr, g_mapped_file_unref);
            GErrorPtr map_error(raw);
            if (answer.length > 0 && (!mapped || g_mapped_file_get_length(mapped.get()) < answer.first + answer.length)) {
                GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "cannot read"));
                webkit_uri_scheme_request_finish_error(request, error.get());
                return;
            }
            GBytesPtr whole(mapped ? g_mapped_file_get_bytes(mapped.get()) : g_bytes_new(nullptr, 0));
            GBytesPtr part(g_bytes_new_from_bytes(whole.get(), static_cast<gsize>(answer.first), static_cast<gsize>(answer.length)));
            GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(part.get()));
            GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.length)));
            webkit_uri_scheme_response_set_content_type(response.get(), answer.mime.c_str());
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            soup_message_headers_append(headers, "Access-Control-Allow-Origin", k_app_origin);
            soup_message_headers_append(headers, "Accept-Ranges", "bytes");
            if (answer.status != 200) {
                webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                                      answer.status == 206 ? "Partial Content" : "Range Not Satisfiable");
                soup_message_headers_append(headers, "Content-Range", answer.content_range.c_str());
            }
            webkit_uri_scheme_response_set_http_headers(response.get(), headers);
            webkit_uri_scheme_request_finish_with_response(request, response.get());
        } catch (...) {
            GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "asset scheme failed"));
            webkit_uri_scheme_request_finish_error(request, error.get());
        }
    }

    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) noexcept {
        auto* view = static_cast<ViewData*>(data);
        JSCContext* context = jsc_value_get_context(value);
        try {
            GCharPtr text(jsc_value_to_json(value, 0));
            json message = text ? json::parse(text.get(), nullptr, false) : json();
            if (!message.is_object()) {
                reply_error(reply, context, "bridge: malformed message");
                return TRUE;
            }
            auto token = message.find("token");
            if (token == message.end() || !token->is_string() || !same_text(token->get<std::string>(), view->host->token)) {
                reply_error(reply, context, "bridge: message refused");
                return TRUE;
            }
            auto cmd = message.find("cmd");
            if (cmd == message.end() || !cmd->is_string()) {
                reply_error(reply, context, "bridge: 'cmd' must be a string");
                return TRUE;
            }
            json args = message.value("args", json::object());
            if (!args.is_object()) {
                reply_error(reply, context, "bridge: " + cmd->get<std::string>() + ": arguments must be an object");
                return TRUE;
            }
            auto call = std::make_shared<Invocation>(view->host->app, view->window->label(), cmd->get<std::string>(), std::move(args),
                                                     std::make_unique<ScriptReplier>(reply, context));
            view->host->app.dispatch(call);
        } catch (const std::exception& e) {
            at_edge("bridge reply", [&] { reply_error(reply, context, std::string("bridge: ") + e.what()); });
        } catch (...) {
            at_edge("bridge reply", [&] { reply_error(reply, context, "bridge: the call failed"); });
        }
        return TRUE;
    }

    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) noexcept {
        bool handled = false, decided = false;
        at_edge("navigation policy", [&] {
            handled = decide_policy(view, decision, type, data);
            decided = true;
        });
        if (decided) return handled ? TRUE : FALSE;
        // A navigation that cannot be decided is refused.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static bool decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        if (!uri) {
            webkit_policy_decision_ignore(decision);
            return true;
        }
        const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
        switch (decide_navigation(uri, new_window)) {
        case Navigation::allow: return false;
        case Navigation::open_externally: {
            auto* self = static_cast<ViewData*>(data)->host;
            std::string address = uri;
            if (Plugin* shell = self->app.plugin("shell")) {
                auto call = std::make_shared<Invocation>(self->app, k_native_sender, "plugin:shell|open", json{{"path", address}}, nullptr);
                shell->handle(call);
            }
            webkit_policy_decision_ignore(decision);
            return true;
        }
        case Navigation::refuse:
            std::fprintf(stderr, "[framework] navigation refused: %s\n", uri);
            webkit_policy_decision_ignore(decision);
            return true;
        }
        return false;
    }

#ifdef TAVELMO_AUTOMATION
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        // The session drives the program's own windows; it starts on "main".
        return at_edge("automation view", static_cast<WebKitWebView*>(nullptr), [self]() -> WebKitWebView* {
            if (Window* main = self->app.window("main"); main && !self->automation_view_given) {
                self->automation_view_given = true;
                return static_cast<WebKitWebView*>(main->native_web_view());
            }
            return nullptr;
        });
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "Tavelmo");
        webkit_application_info_set_version(info, 1, 2, 6);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        self->automation_view_given = false;
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), self);
    }
#endif
};

WebViewHost::WebViewHost(App& app) : m_impl(std::make_unique<Impl>(app)) {
    set_script_engine_options();
    const std::string data_dir = app.local_data_dir() + "/webview";
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + app.config().identifier + "/webview";
    m_impl->data_manager = GObjectPtr<WebKitWebsiteDataManager>(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    // Every web process measures its own memory on a timer, and each
    // measurement holds its page's main thread for 40-55 ms: at the engine's
    // default of every 30 s, the output drops two or three frames twice a
    // minute, whatever it shows. Measured every ten minutes, a page that grows
    // past its limit is still trimmed, only later.
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(pressure, k_memory_poll_seconds);
#ifdef TAVELMO_AUTOMATION
    // Test builds: the endurance bench can set a low limit and a short poll
    // ("<MiB>,<seconds>") to see how much of the pages' memory the engine
    // gives back when it is asked to.
    if (const char* test = std::getenv("TAVELMO_TEST_MEMORY_PRESSURE"); test && *test) {
        unsigned limit_mib = 0;
        double poll_seconds = 0;
        if (std::sscanf(test, "%u,%lf", &limit_mib, &poll_seconds) == 2 && limit_mib > 0 && poll_seconds > 0) {
            webkit_memory_pressure_settings_set_memory_limit(pressure, limit_mib);
            webkit_memory_pressure_settings_set_poll_interval(pressure, poll_seconds);
        }
    }
#endif
    m_impl->context = GObjectPtr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(g_object_new(
        WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", m_impl->data_manager.get(), "memory-pressure-settings", pressure, nullptr)));
    webkit_memory_pressure_settings_free(pressure);
    WebKitWebContext* context = m_impl->context.get();
    webkit_web_context_register_uri_scheme(context, k_app_scheme, Impl::on_scheme_request, m_impl.get(), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, k_app_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, k_app_scheme);
    webkit_web_context_register_uri_scheme(context, "asset", Impl::on_asset_request, m_impl.get(), nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");

    if (auto media = MediaServer::create(app.context().assets))
        m_impl->media = std::move(*media);
    else
        std::fprintf(stderr, "[framework] %s; media will not play\n", media.error().c_str());
    if (m_impl->media) m_impl->policy_sources.media_origin = "http://127.0.0.1:" + std::to_string(m_impl->media->port());
    m_impl->policy_sources.service_origins = app.config().service_origins;
#ifdef TAVELMO_AUTOMATION
    if (app.automation()) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(Impl::on_automation_started), m_impl.get());
    }
#endif
}

WebViewHost::~WebViewHost() = default;

MediaServer* WebViewHost::media_server() const { return m_impl->media.get(); }

WebKitWebView* WebViewHost::create_view(Window& window, bool background_throttling) {
    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    std::string script = replace_once(tavelmo_bridge_script, "__TAVELMO_TOKEN__", m_impl->token);
    script = replace_once(script, "__TAVELMO_LABEL__", json(window.label()).dump());
    script = replace_once(script, "__TAVELMO_AUTOMATION__", m_impl->app.automation() ? "true" : "false");
    script = replace_once(script, "__TAVELMO_MEDIA_BASE__", m_impl->media ? json(m_impl->media->base_url()).dump() : "null");
    WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), user_script);
    webkit_user_script_unref(user_script);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "tavelmo", nullptr);

    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), m_impl->app.automation());
    webkit_settings_set_enable_page_cache(settings.get(), FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
    (void)background_throttling;

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_impl->context.get(), "user-content-manager", manager.get(),
                                              "settings", settings.get(), "is-controlled-by-automation", m_impl->app.automation() ? TRUE : FALSE,
                                              nullptr));
    auto* data = new Impl::ViewData{m_impl.get(), &window};
    g_signal_connect_data(manager.get(), "script-message-with-reply-received::tavelmo", G_CALLBACK(Impl::on_message), data,
                          [](gpointer p, GClosure*) noexcept { delete static_cast<Impl::ViewData*>(p); }, GConnectFlags(0));
    g_signal_connect(view, "decide-policy", G_CALLBACK(Impl::on_decide_policy), data);
    return view;
}

void WebViewHost::release_view(WebKitWebView* view) {
    if (!view) return;
    webkit_web_view_stop_loading(view);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    // No page call or navigation may reach the window's C++ side after this.
    g_signal_handlers_disconnect_matched(manager, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(Impl::on_message), nullptr);
    g_signal_handlers_disconnect_matched(view, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, reinterpret_cast<gpointer>(Impl::on_decide_policy), nullptr);
    webkit_user_content_manager_remove_all_scripts(manager);
    webkit_user_content_manager_unregister_script_message_handler(manager, "tavelmo");
    // A view driven by WebDriver is left to end with its window: the driver takes
    // an ended web process for a crash and drops its whole session.
    if (!webkit_web_view_is_controlled_by_automation(view)) webkit_web_view_terminate_web_process(view);
}

}  // namespace tavelmo
