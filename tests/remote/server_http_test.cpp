// The HTTP side of the phone-remote server, over real loopback sockets.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "phone_client.hpp"
#include "remote/commands.hpp"

namespace tavelmo::remote::testing {
namespace {

// The assets function hands out views into these strings, so they live at namespace scope and
// outlast every server that a test starts.
const std::string page_bytes = "<!doctype html><title>هاتف</title>";
// The two fonts differ in both length and fill letter, so serving one in place of the other fails
// the body comparison.
const std::string regular_font(59248, 'R');
const std::string bold_font(59776, 'B');

// Stands in for the assets built into the program. The comparison is exact, including case, and
// nullopt means that the asset does not exist. The returned views own nothing.
std::optional<std::string_view> assets(std::string_view path) {
    if (path == "remote/index.html") return page_bytes;
    if (path == "fonts/Tajawal-Regular.ttf") return regular_font;
    if (path == "fonts/Tajawal-Bold.ttf") return bold_font;
    return std::nullopt;
}

ServerOptions with_assets() {
    ServerOptions options;
    options.assets = assets;
    return options;
}

// An empty headers list is a demand too: such an answer must carry neither content-type nor
// cache-control.
struct RouteCase {
    const char* name;
    friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
    std::string method;
    std::string target;
    int status;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // expected, in this order
};

class HttpRoutes : public ::testing::TestWithParam<RouteCase> {};

// Each row gets its own server, so no row sees state left by another.
TEST_P(HttpRoutes, Answer) {
    ServerFixture server(with_assets());
    const RouteCase& c = GetParam();
    const HttpAnswer answer = http_request(server.port, c.target, c.method);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body, c.body);
    std::vector<std::pair<std::string, std::string>> found;
    // Picks out the two headers under test and ignores the rest. Names can be compared directly
    // because HttpAnswer stores them in lower case, and the order of arrival is kept for the
    // comparison below.
    for (const auto& header : answer.headers)
        if (header.first == "content-type" || header.first == "cache-control") found.push_back(header);
    EXPECT_EQ(found, c.headers);
}

const std::vector<std::pair<std::string, std::string>> html{{"content-type", "text/html; charset=utf-8"}};
const std::vector<std::pair<std::string, std::string>> font{{"content-type", "font/ttf"},
                                                            {"cache-control", "public, max-age=31536000"}};

// An unknown path is decided before the method: POST "/nowhere" gives 404, while POST "/check"
// gives 405 because the path exists. In "/fonts/%C3%28" the first byte opens a two-byte UTF-8
// sequence and the second, "(", cannot continue it, so the answer is 400 rather than 404. "/ws"
// without the upgrade headers gives 400 whatever the PIN.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpRoutes,
    ::testing::Values(RouteCase{"page", "GET", "/", 200, page_bytes, html},
                      RouteCase{"page_with_pin_query", "GET", "/?pin=1234", 200, page_bytes, html},
                      RouteCase{"regular_font", "GET", "/fonts/Tajawal-Regular.ttf", 200, regular_font, font},
                      RouteCase{"bold_font", "GET", "/fonts/Tajawal-Bold.ttf", 200, bold_font, font},
                      RouteCase{"font_other_case", "GET", "/fonts/tajawal-bold.ttf", 404, "", {}},
                      RouteCase{"font_unknown", "GET", "/fonts/Other.ttf", 404, "", {}},
                      RouteCase{"font_two_segments", "GET", "/fonts/x/Tajawal-Bold.ttf", 404, "", {}},
                      RouteCase{"font_undecodable", "GET", "/fonts/%C3%28", 400, "", {}},
                      RouteCase{"fonts_without_name", "GET", "/fonts/", 404, "", {}},
                      RouteCase{"unknown_path", "GET", "/index.html", 404, "", {}},
                      RouteCase{"unknown_path_other_method", "POST", "/nowhere", 404, "", {}},
                      RouteCase{"post_check", "POST", "/check", 405, "", {}},
                      RouteCase{"put_page", "PUT", "/", 405, "", {}},
                      RouteCase{"delete_font", "DELETE", "/fonts/Tajawal-Bold.ttf", 405, "", {}},
                      RouteCase{"sign_in_callback_from_loopback", "GET", "/auth/callback", 404, "", {}},
                      RouteCase{"ws_without_upgrade", "GET", "/ws?pin=0000", 400, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Who may reach what: the Host must name the machine by address, and the
// PIN routes take no request from another site's page.
struct GateCase {
    const char* name;
    friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
    std::string target;  // "{pin}" is replaced by the right PIN
    std::string host;    // "{port}" is replaced by the server's port; empty: no Host header (HTTP/1.0)
    std::string headers;  // more header lines, "{port}" replaced too
    int status;
};

std::string fill(std::string text, const std::string& key, const std::string& value) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

class Gate : public ::testing::TestWithParam<GateCase> {};

// The request is written by hand because http_request offers no way to leave out the Host header
// or to add others. The port and PIN are known only once the server runs, which is why the rows
// hold placeholders.
TEST_P(Gate, Answer) {
    ServerFixture server(with_assets());
    const GateCase& c = GetParam();
    const std::string port = std::to_string(server.port);
    std::string request = "GET " + fill(c.target, "{pin}", server.state->pin());
    // HTTP/1.1 requires a Host header, so the row without one is sent as HTTP/1.0.
    request += c.host.empty() ? " HTTP/1.0\r\n" : " HTTP/1.1\r\nHost: " + fill(c.host, "{port}", port) + "\r\n";
    request += fill(c.headers, "{port}", port);
    // Rows for "/ws" need a complete handshake; without it they would be turned away for the
    // missing upgrade, and the row would prove nothing about Host or Origin.
    if (c.target.rfind("/ws", 0) == 0)
        request += "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                   "Sec-WebSocket-Version: 13\r\n";
    request += "\r\n";
    // Refused requests count no failed PIN attempt: every case comes from one
    // address, six times, and the address is never locked.
    for (int round = 0; round < 6; ++round) {
        // Each round opens a new connection from the same source address. Five failed attempts
        // lock an address, so if these refusals were counted, the sixth round would no longer get
        // the expected status.
        RawConnection connection(server.port, "127.0.7.1");
        connection.send(request);
        const std::string answer = connection.read_answer(std::chrono::seconds(5));
        // The first 12 characters are "HTTP/1.1 " plus the three status digits. The HTTP/1.0
        // request is expected to get an HTTP/1.1 status line as well.
        ASSERT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << answer;
    }
    // Comes last on purpose: after all six rounds the right PIN must still be accepted from this
    // address, where a locked one would get 429.
    EXPECT_EQ(http_request(server.port, "/check?pin=" + server.state->pin(), "GET", "127.0.7.1").status, 204);
}

// The origin of the server's own page. The port placeholder is filled in by the test, as with the
// other headers.
const std::string own_origin = "Origin: http://127.0.0.1:{port}\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Gate,
    ::testing::Values(
        GateCase{"page_by_address", "/", "127.0.0.1:{port}", "", 200},
        GateCase{"page_by_address_without_port", "/", "192.168.1.5", "", 200},
        GateCase{"page_by_localhost", "/", "localhost:{port}", "", 200},
        GateCase{"page_by_localhost_in_capitals", "/", "LOCALHOST", "", 200},
        GateCase{"page_by_ipv6_address", "/", "[::1]:{port}", "", 200},
        GateCase{"page_by_name", "/", "evil.example:{port}", "", 403},
        GateCase{"page_by_name_ending_in_an_address", "/", "127.0.0.1.nip.io:{port}", "", 403},
        GateCase{"page_by_name_starting_with_localhost", "/", "localhost.evil.example", "", 403},
        GateCase{"page_by_hexadecimal_address", "/", "0x7f.0.0.1:{port}", "", 403},
        GateCase{"page_by_address_with_a_bad_port", "/", "127.0.0.1:99999", "", 403},
        GateCase{"page_by_unclosed_ipv6_address", "/", "[::1:{port}", "", 403},
        GateCase{"page_without_host", "/", "", "", 403},
        GateCase{"font_by_name", "/fonts/Tajawal-Bold.ttf", "evil.example", "", 403},
        GateCase{"unknown_path_by_name", "/nowhere", "evil.example", "", 403},
        GateCase{"check", "/check?pin={pin}", "127.0.0.1:{port}", "", 204},
        GateCase{"check_from_the_page", "/check?pin={pin}", "127.0.0.1:{port}",
                 own_origin + "Sec-Fetch-Site: same-origin\r\n", 204},
        GateCase{"check_by_name", "/check?pin={pin}", "evil.example:{port}", "", 403},
        GateCase{"check_rebound_name_with_its_own_origin", "/check?pin={pin}", "evil.example:{port}",
                 "Origin: http://evil.example:{port}\r\n", 403},
        GateCase{"check_from_another_site", "/check?pin=0", "127.0.0.1:{port}", "Origin: http://evil.example\r\n", 403},
        GateCase{"check_from_a_sandboxed_page", "/check?pin=0", "127.0.0.1:{port}", "Origin: null\r\n", 403},
        GateCase{"check_from_another_port", "/check?pin=0", "127.0.0.1:{port}", "Origin: http://127.0.0.1:8080\r\n",
                 403},
        GateCase{"check_from_https", "/check?pin=0", "127.0.0.1:{port}", "Origin: https://127.0.0.1:{port}\r\n", 403},
        GateCase{"check_from_an_image_of_another_site", "/check?pin=0", "127.0.0.1:{port}",
                 "Sec-Fetch-Site: cross-site\r\n", 403},
        GateCase{"check_from_another_port_of_this_machine", "/check?pin=0", "127.0.0.1:{port}",
                 "Sec-Fetch-Site: same-site\r\n", 403},
        GateCase{"ws", "/ws?pin={pin}", "127.0.0.1:{port}", "", 101},
        GateCase{"ws_from_the_page", "/ws?pin={pin}", "127.0.0.1:{port}", own_origin, 101},
        GateCase{"ws_from_the_page_by_localhost", "/ws?pin={pin}", "localhost:{port}",
                 "Origin: http://localhost:{port}\r\n", 101},
        GateCase{"ws_from_another_site", "/ws?pin=0", "127.0.0.1:{port}", "Origin: http://evil.example\r\n", 403},
        GateCase{"ws_from_another_port", "/ws?pin=0", "127.0.0.1:{port}", "Origin: http://127.0.0.1:1\r\n", 403},
        GateCase{"ws_rebound_name_with_its_own_origin", "/ws?pin={pin}", "evil.example:{port}",
                 "Origin: http://evil.example:{port}\r\n", 403}),
    [](const auto& info) { return std::string(info.param.name); });

// The hash expected in the policy covers exactly the text between the script tags. Changing even
// one space there means working out the hash again.
const std::string scripted_page = "<!doctype html><body><script>document.body.dataset.x = \"1\";</script>";

// The page has one inline script and no style, so the policy names one script hash and sets
// style-src to 'none'. The request's Host carries no port, yet connect-src must name the server's
// real port so that the page can open its WebSocket.
TEST(HttpServer, PagePolicyAllowsThePagesOwnScriptAndSocketOnly) {
    ServerOptions options;
    options.assets = [](std::string_view path) -> std::optional<std::string_view> {
        if (path == "remote/index.html") return scripted_page;
        return std::nullopt;
    };
    ServerFixture server(options);
    const HttpAnswer answer = http_request(server.port, "/", "GET", "127.0.0.1", "127.0.0.1");
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, scripted_page);
    // The hash worked out apart from the program (sha256sum | base64).
    EXPECT_EQ(answer.header("content-security-policy"),
              "default-src 'none'; script-src 'sha256-kPtV+6801lcbm6N2UpwDt9+yHzhuigr32eW+MZYxeag='; "
              "style-src 'none'; font-src 'self'; connect-src 'self' ws://127.0.0.1:" +
                  std::to_string(server.port) +
                  "; base-uri 'none'; object-src 'none'; form-action 'none'; frame-ancestors 'none'");
    // Only the page carries it.
    EXPECT_FALSE(http_request(server.port, "/check?pin=0").header("content-security-policy"));
}

// With default options the page still answers 200 with some HTML, while a font has no substitute
// and gives 404.
TEST(HttpServer, PlaceholderPageWhenTheProgramCarriesNone) {
    ServerFixture server;
    const HttpAnswer answer = http_request(server.port, "/");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(answer.body.find("<html"), std::string::npos);
    EXPECT_EQ(http_request(server.port, "/fonts/Tajawal-Bold.ttf").status, 404);
}

// The lockout through the real route, with the test moving the clock.
TEST(HttpServer, CheckLockoutAndRecovery) {
    ServerFixture server;
    const std::string pin = server.state->pin();
    // The PIN differs between servers, so the wrong one is chosen against it; a fixed "0000" could
    // happen to be right.
    const std::string wrong = pin == "0000" ? "1111" : "0000";
    const std::string phone = "127.0.0.2";
    // All five failures still answer 401. The lock shows only on the next request, which gets 429
    // even with the right PIN.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(http_request(server.port, "/check?pin=" + wrong, "GET", phone).status, 401);
    EXPECT_EQ(http_request(server.port, "/check?pin=" + pin, "GET", phone).status, 429);
    EXPECT_EQ(http_request(server.port, "/check?pin=" + pin, "GET", "127.0.0.3").status, 204);  // another address
    // The lock lasts 60 seconds from the fifth failure: 59 is still locked, and 59 + 1 is open
    // again. The tries refused with 429 in between must not prolong it, or the last step would
    // fail.
    server.clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(http_request(server.port, "/check?pin=" + pin, "GET", phone).status, 429);
    server.clock.advance(std::chrono::seconds(1));
    // "%20" and "%0A" decode to a space and a line break around the PIN. Success here shows that
    // the check trims them, although query_value itself keeps them.
    const HttpAnswer ok = http_request(server.port, "/check?pin=%20" + pin + "%0A", "GET", phone);
    EXPECT_EQ(ok.status, 204);
    EXPECT_EQ(ok.body, "");
    EXPECT_EQ(http_request(server.port, "/check", "GET", phone).status, 401);  // no pin: a failure, count from 1
}

// The count must be taken and raised as one step. If requests could read it at the same time
// before any of them raised it, more than five would get 401.
TEST(HttpServer, HundredSimultaneousWrongAttemptsGiveFiveUnauthorizedAndTheRestLocked) {
    ServerFixture server;
    const std::string wrong = server.state->pin() == "0000" ? "1111" : "0000";
    // Holds the threads back until all of them exist, so that the requests overlap instead of
    // running one after another as the threads are created.
    std::atomic<bool> go{false};
    std::vector<int> statuses(100);
    std::vector<std::thread> attempts;
    for (int i = 0; i < 100; ++i)
        attempts.emplace_back([&, i] {
            while (!go) std::this_thread::yield();
            // The vector has its full size before the threads start and each thread writes only
            // its own element, so no lock is needed. The results are read after the joins.
            statuses[i] = http_request(server.port, "/check?pin=" + wrong, "GET", "127.0.0.9").status;
        });
    go = true;
    for (auto& attempt : attempts) attempt.join();
    std::map<int, int> tally;
    for (int status : statuses) ++tally[status];
    // Comparing the whole map also catches failed connections, which would appear under status 0.
    EXPECT_EQ(tally, (std::map<int, int>{{401, 5}, {429, 95}}));
}

// The failures add up across both routes: three from "/check", none from the five plain GETs of
// "/ws", then one handshake with a wrong PIN and one with no PIN make five. If the plain GETs
// counted, the first handshake would already get 429.
TEST(HttpServer, CheckAndWebSocketShareOneCountAndBadHandshakesCountNothing) {
    ServerFixture server;
    const std::string pin = server.state->pin();
    const std::string wrong = pin == "0000" ? "1111" : "0000";
    const std::string phone = "127.0.0.4";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(http_request(server.port, "/check?pin=" + wrong, "GET", phone).status, 401);
    // Plain GETs of "/ws" are refused before the PIN is looked at.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(http_request(server.port, "/ws?pin=" + wrong, "GET", phone).status / 100, 4);
    Phone::Options options;
    options.source_ip = phone;
    options.pin = wrong;
    EXPECT_EQ(server.phones.open(server.port, options)->status(), 401);
    options.pin.reset();
    EXPECT_EQ(server.phones.open(server.port, options)->status(), 401);  // fifth failure: no pin at all
    // The right PIN is now refused on both routes, which shows that the lock belongs to the
    // address and not to the route on which the failures happened.
    options.pin = pin;
    EXPECT_EQ(server.phones.open(server.port, options)->status(), 429);
    EXPECT_EQ(http_request(server.port, "/check?pin=" + pin, "GET", phone).status, 429);
}

TEST(HttpServer, SignInRoutesRefuseOtherMachines) {
    // The test needs a source address outside loopback. Without one the refusal cannot be
    // provoked, so the test is skipped rather than passed.
    const std::string lan_ip = get_local_ip();
    if (lan_ip == "127.0.0.1") GTEST_SKIP() << "no non-loopback IPv4 address on this machine";
    ServerFixture server;
    server.state->open_lan();
    ASSERT_TRUE(server.log.wait_line(LogStream::progress,
                                     "[remote] Listening on http://0.0.0.0:" + std::to_string(server.port)))
        << server.log.lines().back().second;
    for (const char* path : {"/auth/callback", "/captcha", "/auth/deliver"}) {
        // The machine's own address is sent as Host too, so the request passes the Host rule and
        // the 403 comes from the peer's address. The loopback request below gets past that rule
        // and ends in 404.
        EXPECT_EQ(http_request(server.port, path, "GET", lan_ip, lan_ip).status, 403) << path;
        EXPECT_EQ(http_request(server.port, path, "GET", "127.0.0.5", "127.0.0.1").status, 404) << path;
    }
}

// One connection sends nothing and the other stops before the blank line that ends the headers, so
// both wait on the 300 ms header timeout. The five seconds are only an upper bound for slow
// machines.
TEST(HttpServer, RequestWhoseHeadersNeverArriveIsClosed) {
    ServerOptions options;
    options.header_timeout = std::chrono::milliseconds(300);
    ServerFixture server(options);
    RawConnection silent(server.port);
    RawConnection partial(server.port);
    partial.send("GET /check?pin=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    EXPECT_TRUE(silent.read_until_closed(std::chrono::seconds(5)).second);
    EXPECT_TRUE(partial.read_until_closed(std::chrono::seconds(5)).second);
    EXPECT_EQ(http_request(server.port, "/").status, 200);  // the server itself goes on
}

// The filler header alone is 70 KiB. The PIN in the request is wrong, so a 401 would mean that the
// request had got as far as the PIN check. The test accepts a refusal with or without an answer,
// as long as the connection closes.
TEST(HttpServer, OversizeRequestIsRefusedWithoutCountingAFailure) {
    ServerFixture server;
    RawConnection big(server.port, "127.0.0.6");
    big.send("GET /check?pin=0 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + std::string(70 * 1024, 'a') + "\r\n\r\n");
    const auto [bytes, closed] = big.read_until_closed(std::chrono::seconds(5));
    EXPECT_TRUE(closed);
    EXPECT_EQ(bytes.find("HTTP/1.1 401"), std::string::npos);
    // Sent from the same source address as the oversize request, to see that this address can
    // still sign in.
    EXPECT_EQ(http_request(server.port, "/check?pin=" + server.state->pin(), "GET", "127.0.0.6").status, 204);
}

// The second request goes out only after the first answer has been read in full, so it relies on
// the server keeping the connection open. The two statuses differ, so an answer left over from the
// first request cannot pass for the second.
TEST(HttpServer, KeepAliveServesSeveralRequestsOnOneConnection) {
    ServerFixture server;
    RawConnection connection(server.port);
    connection.send("GET /check?pin=" + server.state->pin() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(connection.read_answer(std::chrono::seconds(5)).rfind("HTTP/1.1 204", 0), 0u);
    connection.send("GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(connection.read_answer(std::chrono::seconds(5)).rfind("HTTP/1.1 404", 0), 0u);
}

}  // namespace
}  // namespace tavelmo::remote::testing
