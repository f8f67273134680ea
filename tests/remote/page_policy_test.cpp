/*
 * Checks how the text of inline elements is cut out of a page and how a Content-Security-Policy
 * header is built from it. inline_element_texts() is tested alone on small pages. PagePolicy is
 * then given a whole page and asked for the header of a host, which should name the hash of the
 * inline script and style and the WebSocket address of that host. The last test joins the two on
 * the page from the front-end build.
 */
#include "remote/page_policy.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tavelmo::remote {
namespace {

struct InlineCase {
    const char* name;
    friend void PrintTo(const InlineCase& c, std::ostream* os) { *os << c.name; }
    std::string page;
    // The expected texts in page order; scripts loaded through src are left out.
    std::vector<std::string> scripts;
};

class InlineScripts : public ::testing::TestWithParam<InlineCase> {};

TEST_P(InlineScripts, Found) {
    const auto found = inline_element_texts(GetParam().page, "script");
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), GetParam().scripts);
}

// White space inside the element must survive, because a browser hashes the exact text between the
// tags. Tag names match in either case but only as whole names, and an element that is never
// closed yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineScripts,
    ::testing::Values(
        InlineCase{"one", "<p>x</p><script>a();</script>", {"a();"}},
        InlineCase{"with_attributes_and_white_space", "<script type=\"text/javascript\">\n a();\n</script>",
                   {"\n a();\n"}},
        InlineCase{"upper_case_tags", "<SCRIPT>b()</Script>", {"b()"}},
        InlineCase{"two", "<script>1</script><div></div><script>2</script>", {"1", "2"}},
        InlineCase{"loaded_from_elsewhere", "<script src=\"/x.js\"></script><script>3</script>", {"3"}},
        InlineCase{"a_src_word_in_another_attribute", "<script data-note=\"no src here\">4</script>", {"4"}},
        InlineCase{"other_elements_with_the_same_start", "<scripts>5</scripts><noscript>6</noscript>", {}},
        InlineCase{"none", "<!doctype html><p>x</p>", {}},
        InlineCase{"unclosed", "<script>7", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PagePolicy, HashesTheInlineScriptAndStyleAndNamesTheSocketOfTheHost) {
    // Hashes worked out apart from the program (sha256sum | base64).
    const PagePolicy policy(
        "<!doctype html><style>body { color: red; }</style><body><script>document.body.dataset.x = \"1\";</script>");
    // The hashes cover the text between the tags byte by byte, so changing even a space in the
    // page above calls for new ones.
    EXPECT_EQ(policy.for_host("192.168.1.5:7878"),
              "default-src 'none'; script-src 'sha256-kPtV+6801lcbm6N2UpwDt9+yHzhuigr32eW+MZYxeag='; "
              "style-src 'sha256-XeYlw2NVzOfB1UCIJqCyGr+0n7bA4fFslFpvKu84IAw='; font-src 'self'; "
              "connect-src 'self' ws://192.168.1.5:7878; base-uri 'none'; object-src 'none'; form-action 'none'; "
              "frame-ancestors 'none'");
    // The host comes out in lower case whatever the case it was asked for in.
    EXPECT_NE(policy.for_host("LocalHost:7878").find("connect-src 'self' ws://localhost:7878;"), std::string::npos);
}

TEST(PagePolicy, PageWithoutScriptsAllowsNone) {
    const std::string header = PagePolicy("<p>Tavelmo</p>").for_host("127.0.0.1:7878");
    EXPECT_NE(header.find("script-src 'none';"), std::string::npos);
    EXPECT_NE(header.find("style-src 'none';"), std::string::npos);
    // One search rules out both 'unsafe-inline' and 'unsafe-eval'.
    EXPECT_EQ(header.find("unsafe"), std::string::npos);
}

// The phone page the build makes has exactly one inline script and one style
// block, and the policy allows exactly those.
TEST(PagePolicy, TheBuiltPhonePage) {
    // Binary mode keeps the bytes as they are on disk, since the hashes depend on each of them.
    std::ifstream file(TAVELMO_SOURCE_DIR "/web/public/remote/index.html", std::ios::binary);
    if (!file) GTEST_SKIP() << "the front end is not built";
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string page = bytes.str();
    const auto scripts = inline_element_texts(page, "script");
    const auto styles = inline_element_texts(page, "style");
    // These two must stop the test on failure, because the code below indexes element 0.
    ASSERT_EQ(scripts.size(), 1u);
    ASSERT_EQ(styles.size(), 1u);
    // The lower bound keeps an empty or stub script from passing as the real page.
    EXPECT_GT(scripts[0].size(), 1000u);
    const std::string header = PagePolicy(page).for_host("127.0.0.1:7878");
    // The semicolon directly after the hash proves that the directive allows this one source and
    // no other.
    EXPECT_NE(header.find("script-src " + sha256_source(scripts[0]) + ";"), std::string::npos) << header;
    EXPECT_NE(header.find("style-src " + sha256_source(styles[0]) + ";"), std::string::npos) << header;
}

}  // namespace
}  // namespace tavelmo::remote
