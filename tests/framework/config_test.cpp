/*
 * Feeds JSON texts to parse_app_config and argument lists to deep_link_urls and compares what
 * comes back. The expectations on k_configuration_text repeat literal values of the compiled-in
 * document, so a change of version, window size or scheme there has to be made here too. The
 * remaining parser cases use short inline texts, which do not depend on that document. The tests
 * share no changing state and can run in any order.
 */
#include "config.hpp"
#include "config_text.hpp"
#include "plugins.hpp"

#include <gtest/gtest.h>

namespace tavelmo {

TEST(Configuration, CompiledInDocumentHasTheOperatorWindow) {
    auto config = parse_app_config(k_configuration_text);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->product_name, "Tavelmo");
    EXPECT_EQ(config->version, "1.2.6");
    EXPECT_EQ(config->identifier, "com.tavelmo.app");
    EXPECT_EQ(config->package.description, "Tavelmo Desktop - Church Worship Presentation");
    EXPECT_EQ(config->package.authors, std::vector<std::string>{"Quorvane"});
    // ASSERT ends the test here on a wrong count, because indexing an empty vector on the next
    // line would be undefined behaviour.
    ASSERT_EQ(config->windows.size(), 1u);
    const WindowConfig& main = config->windows[0];
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.title, "Tavelmo");
    EXPECT_EQ(main.width, 1400);
    EXPECT_EQ(main.height, 860);
    EXPECT_EQ(main.min_width, 1100);
    EXPECT_EQ(main.min_height, 660);
    ASSERT_TRUE(main.background);
    EXPECT_EQ(main.background->red, 13);
    EXPECT_EQ(main.background->green, 16);
    EXPECT_EQ(main.background->blue, 23);
    EXPECT_EQ(main.background->alpha, 255);
    EXPECT_EQ(config->deep_link_schemes, std::vector<std::string>{"tavelmo"});
    ASSERT_EQ(config->update_endpoints.size(), 1u);
    // Just the tail is compared, so the host can change freely, but the double-brace placeholders
    // must arrive unexpanded.
    EXPECT_TRUE(config->update_endpoints[0].ends_with("/update.php?target={{target}}&arch={{arch}}&current={{current_version}}"));
    EXPECT_EQ(config->update_pubkey.size(), 152u);  // Base64 of a minisign public-key file
}

TEST(Configuration, CorruptDocumentsAreErrors) {
    // The last four texts have name, version and identifier, which puts the error inside windows:
    // an object in place of the array, a window without label, a width given as text, a colour
    // with one component.
    for (const char* text : {"", "{", "[]", R"({"productName": "T"})",
                             R"({"productName": "T", "version": "1", "identifier": "x", "app": {"windows": {}}})",
                             R"({"productName": "T", "version": "1", "identifier": "x", "app": {"windows": [{"title": "no label"}]}})",
                             R"({"productName": "T", "version": "1", "identifier": "x", "app": {"windows": [{"label": "m", "minWidth": "wide"}]}})",
                             R"({"productName": "T", "version": "1", "identifier": "x", "app": {"windows": [{"label": "m", "backgroundColor": [1]}]}})"}) {
        auto config = parse_app_config(text);
        EXPECT_FALSE(config) << text;
    }
}

// Service origins go into the pages' policy as they are: only plain origins pass.
TEST(Configuration, ServiceOriginsArePlainOrigins) {
    // The argument is pasted in unquoted as the JSON value, so a case can also pass a wrong type.
    // The empty windows list is accepted, as the good case below shows.
    const auto with_origins = [](const char* list) {
        return parse_app_config(std::string(R"({"productName": "T", "version": "1", "identifier": "x",
            "app": {"windows": [], "security": {"serviceOrigins": )") + list + "}}}");
    };
    auto none = parse_app_config(k_configuration_text);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->service_origins.empty());
    auto good = with_origins(R"(["https://api.example.org", "http://127.0.0.1:8787", "wss://live.example.org:8443"])");
    ASSERT_TRUE(good) << good.error();
    EXPECT_EQ(good->service_origins,
              (std::vector<std::string>{"https://api.example.org", "http://127.0.0.1:8787", "wss://live.example.org:8443"}));
    // A semicolon or blank inside an origin would add a directive or a source to the policy it is
    // copied into. The javascript case uses the delimiter x because its text contains a
    // parenthesis followed by a quote, which would end a plain raw string early. The last two
    // cases are a number in the array and a bare string instead of an array.
    for (const char* bad : {R"(["https://api.example.org/v1"])", R"(["https://a.org; script-src *"])", R"(["https://a.org 'unsafe-eval'"])",
                            R"(["ftp://a.org"])", R"x(["javascript:alert(1)"])x", R"(["https://"])", R"(["https://a.org?x=1"])",
                            R"(["https://user@a.org"])", R"([5])", R"("https://a.org")"}) {
        auto config = with_origins(bad);
        EXPECT_FALSE(config) << bad;
    }
}

TEST(DeepLinks, OnlyTheProgramsSchemeAmongArguments) {
    const std::vector<std::string> schemes{"tavelmo"};
    // The scheme matches in either case and needs no slashes after the colon; matches keep their
    // order and spelling.
    EXPECT_EQ(deep_link_urls({"--automation", "tavelmo://auth/callback?x=1", "/tmp/file.pptx", "TAVELMO:x", "https://a"}, schemes),
              (std::vector<std::string>{"tavelmo://auth/callback?x=1", "TAVELMO:x"}));
    // An empty scheme, a longer scheme that begins with the right letters, and an argument with no
    // colon.
    EXPECT_TRUE(deep_link_urls({":tavelmo", "tavelmox://a", ""}, schemes).empty());
}

}  // namespace tavelmo
