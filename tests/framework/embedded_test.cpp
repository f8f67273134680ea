#include "embedded.hpp"
#include "scheme.hpp"
#include "window.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace tavelmo {

// The generated table of the real build is replaced here by a small fixture.
namespace {
const unsigned char index_html[] = "<!doctype html>";
const unsigned char app_js[] = "export {}";
const unsigned char font[] = "wOF2";
const unsigned char arabic[] = "arabic";
// Each entry holds a path, its first byte and the position after its last. Subtracting 1 leaves
// out the terminating zero of the literal: index_html occupies 16 bytes, of which 15 are content.
// Without it the body comparisons would see an extra zero byte. The bytes d8 b9 are one Arabic
// letter in UTF-8, requested below as %D8%B9.
const EmbeddedEntry fixture[] = {
    {"assets/app.js", app_js, app_js + sizeof app_js - 1},
    {"fonts/Tajawal.woff2", font, font + sizeof font - 1},
    {"index.html", index_html, index_html + sizeof index_html - 1},
    {"sub dir/\xd8\xb9.txt", arabic, arabic + sizeof arabic - 1},
};
const EmbeddedFiles files(fixture, std::size(fixture));
}  // namespace

// Placed outside the unnamed namespace to have external linkage, so that other code linked into
// this test can call it. The count is returned through the reference, 4 for this fixture.
const EmbeddedEntry* embedded_entries(std::size_t& count) {
    count = std::size(fixture);
    return fixture;
}

struct SchemeCase {
    // Becomes the suffix of the test's name, so it must be unique and consist of letters, digits
    // and underscores.
    const char* name;
    const char* uri;
    int status;
    const char* mime;
    // Null leaves the body unchecked.
    const char* body;
};

class AppScheme : public testing::TestWithParam<SchemeCase> {};

TEST_P(AppScheme, AnswersFromEmbeddedFiles) {
    const SchemeCase& c = GetParam();
    SchemeAnswer answer = answer_app_request(files, c.uri);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.mime, c.mime);
    if (c.body) {
        EXPECT_EQ(answer.body, c.body);
    }
}

// Query and fragment are dropped before the lookup and escapes are decoded. The path
// assets/../index.html would reach an existing file if it were normalised, so its 404 shows that
// parent segments are refused, and %2e%2e shows that this holds after decoding too. A different
// port counts as a different origin. A 404 is text/plain even when the missing name ends in .js.
INSTANTIATE_TEST_SUITE_P(
    Lookup, AppScheme,
    testing::Values(SchemeCase{"root_is_index", "app://localhost/", 200, "text/html; charset=utf-8", "<!doctype html>"},
                    SchemeCase{"bare_origin_is_index", "app://localhost", 200, "text/html; charset=utf-8", "<!doctype html>"},
                    SchemeCase{"page", "app://localhost/index.html", 200, "text/html; charset=utf-8", nullptr},
                    SchemeCase{"query_ignored", "app://localhost/index.html?outputMode=1&presetId=pr-main", 200, "text/html; charset=utf-8", nullptr},
                    SchemeCase{"fragment_ignored", "app://localhost/assets/app.js#x", 200, "text/javascript; charset=utf-8", "export {}"},
                    SchemeCase{"module_script", "app://localhost/assets/app.js", 200, "text/javascript; charset=utf-8", nullptr},
                    SchemeCase{"font", "app://localhost/fonts/Tajawal.woff2", 200, "font/woff2", nullptr},
                    SchemeCase{"percent_encoded_name", "app://localhost/sub%20dir/%D8%B9.txt", 200, "text/plain; charset=utf-8", "arabic"},
                    SchemeCase{"missing_file", "app://localhost/nothing.js", 404, "text/plain; charset=utf-8", nullptr},
                    SchemeCase{"directory_is_not_a_file", "app://localhost/assets", 404, "text/plain; charset=utf-8", nullptr},
                    SchemeCase{"parent_segment", "app://localhost/assets/../index.html", 404, "text/plain; charset=utf-8", nullptr},
                    SchemeCase{"encoded_parent_segment", "app://localhost/%2e%2e/index.html", 404, "text/plain; charset=utf-8", nullptr},
                    SchemeCase{"bad_escape", "app://localhost/%zz", 404, "text/plain; charset=utf-8", nullptr},
                    SchemeCase{"other_host", "app://evil/index.html", 404, "text/plain; charset=utf-8", nullptr},
                    SchemeCase{"other_port", "app://localhost:8080/index.html", 404, "text/plain; charset=utf-8", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MimeTypes, ByExtensionCaseInsensitive) {
    // In dir.d/noext the dot belongs to the directory, so the file has no extension and gets the
    // same fallback type as an unknown one.
    const std::pair<const char*, const char*> cases[] = {
        {"a.js", "text/javascript; charset=utf-8"}, {"a.mjs", "text/javascript; charset=utf-8"}, {"a.css", "text/css; charset=utf-8"},
        {"a.json", "application/json"},             {"a.woff2", "font/woff2"},                     {"a.woff", "font/woff"},
        {"a.ttf", "font/ttf"},                      {"V.MP4", "video/mp4"},                        {"a.webm", "video/webm"},
        {"a.mp3", "audio/mpeg"},                    {"a.svg", "image/svg+xml"},                   {"a.png", "image/png"},
        {"a.pdf", "application/pdf"},               {"a.wasm", "application/wasm"},               {"a.enc", "text/plain; charset=utf-8"},
        {"noext", "application/octet-stream"},      {"dir.d/noext", "application/octet-stream"},  {"a.unknown", "application/octet-stream"},
    };
    for (const auto& [path, mime] : cases) EXPECT_EQ(mime_type_for(path), mime) << path;
}

TEST(Navigation, StaysOnTheAppOrigin) {
    struct Case {
        const char* uri;
        bool new_window;
        Navigation expected;
    } cases[] = {
        {"app://localhost/index.html?outputMode=1", false, Navigation::allow},
        {"about:blank", false, Navigation::allow},
        {"blob:app://localhost/0b1c", false, Navigation::allow},
        {"https://example.org/", false, Navigation::refuse},
        {"file:///etc/passwd", false, Navigation::refuse},
        {"app://other/index.html", false, Navigation::refuse},
        {"https://example.org/", true, Navigation::open_externally},
        {"HTTP://example.org/x", true, Navigation::open_externally},
        {"mailto:someone@example.org", true, Navigation::open_externally},
        {"tel:+201000000000", true, Navigation::open_externally},
        {"file:///usr/bin/xterm", true, Navigation::refuse},
        {"javascript:alert(1)", true, Navigation::refuse},
        {"app://localhost/index.html", true, Navigation::refuse},
        {"https://", true, Navigation::refuse},
        {"mailto:", true, Navigation::refuse},
    };
    for (const auto& c : cases) EXPECT_EQ(decide_navigation(c.uri, c.new_window), c.expected) << c.uri << " new window " << c.new_window;
}

TEST(WindowLabels, SmallAlphabetOnly) {
    for (const char* good : {"main", "output-pr-main", "output-pr-1700000000000", "pptx-worker", "a:b/c_d", "X9"})
        EXPECT_TRUE(valid_window_label(good)) << good;
    for (const char* bad : {"", "out put", "output-\"x", "main\n", "ملف", "a.b", "a*b", "a?b"})
        EXPECT_FALSE(valid_window_label(bad)) << bad;
    // The letter a is allowed, so this label is refused for its length alone.
    EXPECT_FALSE(valid_window_label(std::string(129, 'a')));
}

}  // namespace tavelmo

namespace tavelmo {
namespace {

// The directive named `name` in a policy, without its name ("" when absent).
std::string directive(const std::string& policy, const std::string& name) {
    // Walks the policy from one semicolon to the next. For "default-src 'self'; script-src 'none'"
    // and the name script-src, the first part ends at 18, the second starts at 19, loses its
    // leading blank and yields 'none' from offset 11.
    for (std::size_t start = 0; start < policy.size();) {
        std::size_t end = policy.find(';', start);
        // The last directive may lack a semicolon; start then passes the end and the loop stops.
        if (end == std::string::npos) end = policy.size();
        std::string part = policy.substr(start, end - start);
        part.erase(0, part.find_first_not_of(' '));
        // The blank after the name keeps script-src from matching a longer name such as
        // script-src-elem.
        if (part.starts_with(name + " ")) return part.substr(name.size() + 1);
        start = end + 1;
    }
    return "";
}

TEST(PagePolicy, ByPageKind) {
    // In the rows below, the first value turns up in connect-src, img-src and media-src of
    // index.html, and the listed origins in connect-src alone. The rows for pptx-worker.html get
    // the same sources and expect none of them.
    const PolicySources sources{"http://127.0.0.1:41234", {"https://api.example.org", "wss://live.example.org"}};
    EXPECT_FALSE(page_policy("assets/app.js", sources)) << "scripts and styles carry no policy";
    EXPECT_FALSE(page_policy("fonts/Tajawal.woff2", sources));
    struct Case {
        const char* page;
        const char* name;
        const char* value;
    } cases[] = {
        {"index.html", "script-src", "'self'"},
        {"index.html", "object-src", "'none'"},
        {"index.html", "base-uri", "'self'"},
        {"index.html", "default-src", "'self'"},
        {"index.html", "style-src", "'self' 'unsafe-inline'"},
        {"index.html", "connect-src",
         "'self' asset: data: blob: http://127.0.0.1:41234 ws://127.0.0.1:7878 https://api.example.org wss://live.example.org"},
        {"index.html", "img-src", "'self' asset: data: blob: http: https: http://127.0.0.1:41234"},
        {"index.html", "media-src", "'self' asset: data: blob: http: https: http://127.0.0.1:41234"},
        {"index.html", "font-src", "'self' asset: data:"},
        {"pptx-worker.html", "script-src", "'self'"},
        {"pptx-worker.html", "object-src", "'none'"},
        {"pptx-worker.html", "connect-src", "'self' asset: data: blob:"},
        {"pptx-worker.html", "img-src", "'self' asset: data: blob:"},
        {"pptx-worker.html", "media-src", "'self' asset: data: blob:"},
    };
    for (const Case& c : cases) {
        auto policy = page_policy(c.page, sources);
        ASSERT_TRUE(policy) << c.page;
        // The whole value is compared as text, so the order of the sources within a directive
        // matters.
        EXPECT_EQ(directive(*policy, c.name), c.value) << c.page << " " << c.name;
        EXPECT_EQ(policy->find("unsafe-eval"), std::string::npos) << c.page;
    }
    // With empty sources the phone server's address remains, on the default port of ServerOptions,
    // and no stray blanks are left where the other origins would stand.
    auto without_media = page_policy("index.html", PolicySources{});
    ASSERT_TRUE(without_media);
    EXPECT_EQ(directive(*without_media, "connect-src"), "'self' asset: data: blob: ws://127.0.0.1:7878");
}

}  // namespace
}  // namespace tavelmo
