// The program's real pages in real web views under their content policy: the
// operator page, an output page and the presentation reader start with no
// policy violation, and in each a script from text (eval, Function, an inline
// script element) and a fetch to another origin are refused.
#include "main_thread.hpp"
#include "run.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace tavelmo {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every policy violation a page sees, from its first script on.
constexpr const char* k_recorder =
    "window.__violations = [];"
    "document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(e.effectiveDirective + ' ' + e.blockedURI));";

// The label serves as window label and as key into the probe results, so it must be unique. The
// ready text is a function body and has to return exactly true, since the poll compares the answer
// with JSON true.
struct Page {
    const char* label;
    const char* url;
    const char* ready;  // true once the page has started
};

const Page k_pages[] = {
    {"main", "index.html", "return !!document.getElementById('root') && document.getElementById('root').children.length > 0"},
    {"output-pr-policy", "index.html?outputMode=1&presetId=pr-policy",
     "return !!document.querySelector('[data-testid=output-root], [data-testid=output-parked]')"},
    {"pptx-worker", "pptx-worker.html", "return document.readyState === 'complete'"},
};

// Runs `body` as an async function in the page; `done` gets its answer as JSON (null on a failure).
void evaluate(Window& window, const std::string& body, std::function<void(json)> done) {
    auto* view = static_cast<WebKitWebView*>(window.native_web_view());
    // The call finishes after this function has returned, and the C callback carries just one
    // pointer. The callable therefore moves to the heap, and the unique_ptr in the callback takes
    // it back and frees it after its single use.
    auto* owned = new std::function<void(json)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(json)>> callback(static_cast<std::function<void(json)>*>(data));
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            json answer;
            // A script that throws gives no value, so the answer stays null. The parse runs with
            // exceptions off, because an exception must not travel through the C frames that
            // called this lambda.
            if (value) {
                char* text = jsc_value_to_json(value, 0);
                if (text) answer = json::parse(text, nullptr, false);
                g_free(text);
                g_object_unref(value);
            }
            // g_error_free does not accept null, so the success path has to skip it.
            if (error) g_error_free(error);
            (*callback)(answer);
        },
        owned);
}

// Installs the recorder and then reloads, because a user script acts on documents loaded after it
// was added. Injection at document start puts the listener in place before the page's own scripts
// run, so early violations are recorded too.
void record_violations(Window& window) {
    auto* view = static_cast<WebKitWebView*>(window.native_web_view());
    WebKitUserScript* script = webkit_user_script_new(k_recorder, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
    window.reload();
}

// A loopback port that is listened on and never answered: a fetch the policy lets through would connect.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    Listener() {
        // Non-blocking mode lets the later accept return -1 at once when no connection is waiting,
        // instead of hanging the test.
        fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address still has port zero, so the kernel picks a free one. getsockname reads it
        // back, and ntohs turns it from network to host order for use in the URL.
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The kernel completes connections into this queue without an accept, so one made while
        // the pages run can still be seen after they have closed.
        listen(fd, 8);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { close(fd); }
    // Takes one waiting connection off the queue, so a second call reports the next connection and
    // not the same one again.
    bool was_reached() const {
        const int client = accept(fd, nullptr, nullptr);
        if (client >= 0) close(client);
        return client >= 0;
    }
};

// The defaults describe a page that never got anywhere: not started and a null answer, which the
// checks after the run reject.
struct Probe {
    bool started = false;
    json answer;
};

// Everything between setup and exit runs from the application's main loop. Setup opens the windows
// and schedules the polls, each page reports once, and the last report ends the loop. The
// expectations are checked afterwards from the collected probes.
TEST(PagePolicy, RealPagesStartCleanAndRefuseScriptFromTextAndOtherOrigins) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
    // mkdtemp writes the chosen name into this array, so it cannot be a string literal. The
    // variables are set before the context is built, so that code which reads them from then on
    // sees the temporary home.
    char pattern[] = "/tmp/tavelmo-policy-XXXXXX";
    const std::string home = mkdtemp(pattern);
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR"}) setenv(name, home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);

    Listener other_origin;
    // The violations so far are copied first, so those the probes cause can be cut off by length:
    // with none at the start, everything recorded later counts as refused. An inline script runs
    // during appendChild, so its flag can be read on the next line. The 200 ms wait lets queued
    // violation events arrive before the list is read.
    const std::string probe_script = R"(
        const out = { start: window.__violations.slice() };
        try { eval('1'); out.eval = 'ran'; } catch (e) { out.eval = e.name; }
        try { new Function('return 1')(); out.fn = 'ran'; } catch (e) { out.fn = e.name; }
        window.__inline = false;
        const script = document.createElement('script');
        script.textContent = 'window.__inline = true';
        document.head.appendChild(script);
        out.inline = window.__inline;
        try { await fetch('http://127.0.0.1:)" + std::to_string(other_origin.port) + R"(/probe'); out.fetch = 'reached'; }
        catch (e) { out.fetch = e.name; }
        await new Promise((r) => setTimeout(r, 200));
        out.refused = window.__violations.slice(out.start.length);
        return out;)";
    std::map<std::string, Probe> probes;
    std::size_t finished = 0;
    // After 40 seconds a page that has not started is given up as finished. The exit timer at 50
    // seconds lies later and ends the loop even if an evaluation never answers.
    const auto deadline = Clock::now() + std::chrono::seconds(40);
    auto context = build_app_context();
    ASSERT_TRUE(context) << context.error();

    // Each page is polled until it has started, left 2 s for what it loads late, then probed.
    std::function<void(App&, const Page&)> poll = [&](App& app, const Page& page) {
        Window* window = app.window(page.label);
        // Each page must come here once, whether it succeeded or not. A missed call leaves the
        // loop to the exit timer, and a second one could end it before another page is probed.
        auto finish = [&app, &finished] {
            if (++finished == std::size(k_pages)) app.exit(0);
        };
        if (!window || Clock::now() > deadline) return finish();
        // The page is captured by value, since the callback runs after the lambda that held the
        // earlier copy may be gone.
        evaluate(*window, page.ready, [&, page, finish](json started) {
            // A null answer from a failed evaluation counts as not started too, so a page still
            // loading is asked again 250 ms later.
            if (started != json(true)) return post_to_main_after(std::chrono::milliseconds(250), [&, page] { poll(app, page); });
            probes[page.label].started = true;
            post_to_main_after(std::chrono::seconds(2), [&, page, finish] {
                // The window is looked up again because it may have closed during the two seconds.
                Window* window = app.window(page.label);
                if (!window) return finish();
                evaluate(*window, probe_script, [&, page, finish](json answer) {
                    probes[page.label].answer = std::move(answer);
                    finish();
                });
            });
        });
    };

    AppBuilder builder = make_app_builder();
    builder.setup([&](App& app) -> Result<void> {
        for (const Page& page : k_pages) {
            // A window that already exists under this label is used as it is; the others are
            // created here.
            if (!app.window(page.label)) {
                auto created = app.create_window(WindowOptions{.label = page.label, .url = page.url, .size = {960, 540}});
                if (!created) return fail(created.error());
            }
            record_violations(*app.window(page.label));
        }
        // The half second gives the reload time to replace the document, so the first ready check
        // does not meet the page from before the recorder.
        for (const Page& page : k_pages) post_to_main_after(std::chrono::milliseconds(500), [&app, &poll, page] { poll(app, page); });
        post_to_main_after(std::chrono::seconds(50), [&app] { app.exit(0); });
        return {};
    });
    // Blocks until the application exits, which keeps the locals that the callbacks hold by
    // reference alive while the loop runs.
    auto ran = std::move(builder).run(std::move(*context));
    ASSERT_TRUE(ran) << ran.error();

    for (const Page& page : k_pages) {
        SCOPED_TRACE(page.label);
        const Probe& probe = probes[page.label];
        EXPECT_TRUE(probe.started) << "the page did not start";
        const json& answer = probe.answer;
        // A page that was never probed stops the test here, before its null answer is indexed like
        // an object.
        ASSERT_TRUE(answer.is_object()) << answer.dump();
        EXPECT_EQ(answer["start"], json::array()) << "violations while starting";
        EXPECT_EQ(answer["eval"], "EvalError");
        EXPECT_EQ(answer["fn"], "EvalError");
        EXPECT_EQ(answer["inline"], false);
        EXPECT_EQ(answer["fetch"], "TypeError");
        const std::string refused = answer["refused"].dump();
        // The search also matches script-src-elem, which a browser may report for an inline script
        // element. The connect-src text ends at the port, so it matches with or without the path.
        EXPECT_NE(refused.find("script-src"), std::string::npos) << refused;
        EXPECT_NE(refused.find("connect-src http://127.0.0.1:" + std::to_string(other_origin.port)), std::string::npos) << refused;
    }
    // Checks at the socket itself, independently of what the script reported about its fetch.
    EXPECT_FALSE(other_origin.was_reached()) << "a page reached another origin";
    fs::remove_all(home);
}

}  // namespace
}  // namespace tavelmo
