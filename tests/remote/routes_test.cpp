/*
 * Checks three pure decisions on request data: which route a path selects, what value a query
 * gives for a key, and whether a peer address is loopback. Each has its own case struct, a
 * parameterised suite with a one-call test, and a table of rows that supplies the inputs and
 * answers. No server or socket is involved, and the rows are independent of each other.
 */
#include "remote/routes.hpp"

#include <gtest/gtest.h>

namespace tavelmo::remote {
namespace {

// The last two members have defaults so that rows for routes other than fonts can leave them out.
struct RouteCase {
    const char* name;
    friend void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }
    std::string path;
    Route route;
    std::string font_name = {};
    bool bad_segment = false;
};

class Routing : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routing, Matches) {
    const RouteMatch match = match_route(GetParam().path);
    EXPECT_EQ(match.route, GetParam().route);
    // The font fields are compared only for the font route; for other routes this test makes no
    // demand on what they hold.
    if (match.route == Route::font) {
        EXPECT_EQ(match.font_name, GetParam().font_name);
        EXPECT_EQ(match.bad_segment, GetParam().bad_segment);
    }
}

// Fixed paths are matched as written: "%65" is an encoded "e", yet "/ch%65ck" is not found. A font
// name is decoded, so "%2D" becomes "-". "%FF" decodes to a byte that is not valid UTF-8; the
// route stays font, the raw byte is kept and bad_segment is set. The name must be exactly one
// non-empty segment.
INSTANTIATE_TEST_SUITE_P(
    Cases, Routing,
    ::testing::Values(RouteCase{"root", "/", Route::page}, RouteCase{"ws", "/ws", Route::ws},
                      RouteCase{"check", "/check", Route::check},
                      RouteCase{"check_trailing_slash", "/check/", Route::not_found},
                      RouteCase{"check_encoded", "/ch%65ck", Route::not_found},
                      RouteCase{"auth_callback", "/auth/callback", Route::auth_callback},
                      RouteCase{"captcha", "/captcha", Route::captcha},
                      RouteCase{"auth_deliver", "/auth/deliver", Route::auth_deliver},
                      RouteCase{"font", "/fonts/Tajawal-Bold.ttf", Route::font, "Tajawal-Bold.ttf"},
                      RouteCase{"font_percent_decoded", "/fonts/Tajawal%2DBold.ttf", Route::font, "Tajawal-Bold.ttf"},
                      RouteCase{"font_bad_utf8", "/fonts/%FF.ttf", Route::font, "\xFF.ttf", true},
                      RouteCase{"fonts_without_name", "/fonts/", Route::not_found},
                      RouteCase{"fonts_two_segments", "/fonts/a/Tajawal-Bold.ttf", Route::not_found},
                      RouteCase{"other", "/index.html", Route::not_found},
                      RouteCase{"empty", "", Route::not_found}),
    [](const auto& info) { return std::string(info.param.name); });

struct QueryCase {
    const char* name;
    friend void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
    std::string query;
    std::optional<std::string> pin;
};

class Query : public ::testing::TestWithParam<QueryCase> {};

// Comparing optionals keeps two answers apart: a key that is present without a value gives an
// empty string, while an absent key gives nullopt.
TEST_P(Query, ReadsPin) { EXPECT_EQ(query_value(GetParam().query, "pin"), GetParam().pin); }

// Keys must match whole, so "pi" and "pins" do not count as "pin", but they are decoded first:
// "p%69n" is "pin". Values turn "+" into a space and "%0A" into a line break without trimming
// either. "%G4" is no valid escape and stays as it is.
INSTANTIATE_TEST_SUITE_P(Cases, Query,
                         ::testing::Values(QueryCase{"plain", "pin=1234", "1234"},
                                           QueryCase{"among_others", "a=1&pin=0042&b", "0042"},
                                           QueryCase{"absent", "pi=1234&pins=1", std::nullopt},
                                           QueryCase{"empty_query", "", std::nullopt},
                                           QueryCase{"no_value", "pin", ""},
                                           QueryCase{"plus_is_space", "pin=+1234", " 1234"},
                                           QueryCase{"percent_line_break", "pin=1234%0A", "1234\n"},
                                           QueryCase{"malformed_escape_kept", "pin=12%G4", "12%G4"},
                                           QueryCase{"last_wins", "pin=1&pin=2", "2"},
                                           QueryCase{"encoded_key", "p%69n=7", "7"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PeerCase {
    const char* name;
    friend void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }
    std::string ip;
    bool loopback;
};

class Peer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(Peer, OnlyTheMachineItself) { EXPECT_EQ(is_loopback_peer(GetParam().ip), GetParam().loopback); }

INSTANTIATE_TEST_SUITE_P(Cases, Peer,
                         ::testing::Values(PeerCase{"loopback", "127.0.0.1", true},
                                           PeerCase{"loopback_block_end", "127.255.255.254", true},
                                           PeerCase{"loopback_block_other", "127.0.0.42", true},
                                           PeerCase{"ipv6_loopback", "::1", true},
                                           PeerCase{"lan", "192.168.1.5", false},
                                           PeerCase{"just_below_block", "126.255.255.255", false},
                                           PeerCase{"just_above_block", "128.0.0.1", false},
                                           PeerCase{"any", "0.0.0.0", false},
                                           PeerCase{"ipv6_other", "fe80::1", false},
                                           PeerCase{"ipv4_mapped_loopback_is_not_accepted", "::ffff:127.0.0.1", false},
                                           PeerCase{"empty", "", false},
                                           PeerCase{"garbage", "localhost", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavelmo::remote
