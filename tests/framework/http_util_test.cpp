// The Range rule, and the two places that answer ranges with it: the asset
// scheme (local files for pages) and the loopback media server (real sockets).
#include "http_util.hpp"
#include "main_thread.hpp"
#include "media_server.hpp"
#include "scheme.hpp"

#include <arpa/inet.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace tavelmo {
namespace {

using Kind = RangeAnswer::Kind;

// Fields left out of an entry are zero or null, which suits whole answers, where they are not
// read.
struct RangeCase {
    const char* name;
    const char* header;  // nullptr: no Range header
    std::uint64_t size;
    Kind kind;
    // Both ends are inclusive, so a single byte has first equal to last.
    std::uint64_t first, last;
    const char* content_range;  // for partial and unsatisfiable answers
};

class Ranges : public testing::TestWithParam<RangeCase> {};

TEST_P(Ranges, AnswerAndContentRange) {
    const RangeCase& c = GetParam();
    const RangeAnswer range = parse_range(c.header, c.size);
    // Fatal on purpose: the values checked below have a meaning only for the right kind.
    ASSERT_EQ(range.kind, c.kind);
    if (c.kind == Kind::partial) {
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
    }
    // For a whole answer the expected text is a null pointer, which must not be compared with a
    // string.
    if (c.kind != Kind::whole) {
        EXPECT_EQ(content_range(range, c.size), c.content_range);
    }
}

// With 1000 bytes the last position is 999. A suffix of 500 starts at 1000 - 500 = 500, and one of
// 5000 is cut to the whole body but stays partial. An end of 5000 is lowered to 999, while a start
// of 1000 is unsatisfiable. Headers that cannot be read as one range are ignored and give the
// whole body. That includes numbers too large for 64 bits, so huge_end is not lowered as 5000 is.
// The names become test names, hence underscores and no spaces.
INSTANTIATE_TEST_SUITE_P(
    Header, Ranges,
    testing::Values(
        RangeCase{"none", nullptr, 1000, Kind::whole},
        RangeCase{"empty", "", 1000, Kind::whole},
        RangeCase{"from_start_open", "bytes=0-", 1000, Kind::partial, 0, 999, "bytes 0-999/1000"},
        RangeCase{"from_middle_open", "bytes=100-", 1000, Kind::partial, 100, 999, "bytes 100-999/1000"},
        RangeCase{"closed", "bytes=100-199", 1000, Kind::partial, 100, 199, "bytes 100-199/1000"},
        RangeCase{"one_byte", "bytes=5-5", 1000, Kind::partial, 5, 5, "bytes 5-5/1000"},
        RangeCase{"suffix", "bytes=-500", 1000, Kind::partial, 500, 999, "bytes 500-999/1000"},
        RangeCase{"suffix_longer_than_body", "bytes=-5000", 1000, Kind::partial, 0, 999, "bytes 0-999/1000"},
        RangeCase{"suffix_of_nothing", "bytes=-0", 1000, Kind::unsatisfiable, 0, 0, "bytes */1000"},
        RangeCase{"end_past_the_body", "bytes=900-5000", 1000, Kind::partial, 900, 999, "bytes 900-999/1000"},
        RangeCase{"start_at_the_end", "bytes=1000-", 1000, Kind::unsatisfiable, 0, 0, "bytes */1000"},
        RangeCase{"start_beyond_the_end", "bytes=5000-6000", 1000, Kind::unsatisfiable, 0, 0, "bytes */1000"},
        RangeCase{"empty_body", "bytes=0-", 0, Kind::unsatisfiable, 0, 0, "bytes */0"},
        RangeCase{"suffix_of_empty_body", "bytes=-10", 0, Kind::unsatisfiable, 0, 0, "bytes */0"},
        RangeCase{"last_before_first", "bytes=100-99", 1000, Kind::whole},
        RangeCase{"several_ranges", "bytes=0-1,5-9", 1000, Kind::whole},
        RangeCase{"unit_in_capitals", "Bytes=0-9", 1000, Kind::partial, 0, 9, "bytes 0-9/1000"},
        RangeCase{"other_unit", "items=0-9", 1000, Kind::whole},
        RangeCase{"no_dash", "bytes=100", 1000, Kind::whole},
        RangeCase{"only_dash", "bytes=-", 1000, Kind::whole},
        RangeCase{"letters", "bytes=a-b", 1000, Kind::whole},
        RangeCase{"signed", "bytes=+1-5", 1000, Kind::whole},
        RangeCase{"negative_end", "bytes=1--5", 1000, Kind::whole},
        RangeCase{"spaces", "bytes= 1-5", 1000, Kind::whole},
        RangeCase{"overflow", "bytes=99999999999999999999999-", 1000, Kind::whole},
        RangeCase{"huge_end", "bytes=0-99999999999999999999999", 1000, Kind::whole},
        RangeCase{"no_unit", "0-10", 1000, Kind::whole}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RandomHex, LengthAlphabetAndNoRepeats) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        // The argument counts bytes, and each byte gives two digits: 16 become 32.
        const std::string token = random_hex(16);
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        // insert reports false in second when the token was already in the set.
        EXPECT_TRUE(seen.insert(token).second) << "repeated " << token;
    }
    EXPECT_EQ(random_hex(0), "");
    EXPECT_EQ(random_hex(100).size(), 200u);
}

// One request for the ten-byte body and the expected answer, shared by the asset and media server
// tests.
struct ServedCase {
    const char* name;
    const char* range;  // nullptr: no Range header
    int status;
    const char* body;
    const char* content_range;  // "" when the answer has none
};

// A ten-byte file; every place that serves ranges answers these alike.
const ServedCase k_served[] = {
    {"whole", nullptr, 200, "0123456789", ""},
    {"open", "bytes=0-", 206, "0123456789", "bytes 0-9/10"},
    {"suffix", "bytes=-4", 206, "6789", "bytes 6-9/10"},
    {"closed", "bytes=2-4", 206, "234", "bytes 2-4/10"},
    {"end_clamped", "bytes=8-99", 206, "89", "bytes 8-9/10"},
    {"beyond_the_end", "bytes=10-", 416, "", "bytes */10"},
    {"backwards", "bytes=5-4", 200, "0123456789", ""},
    {"several", "bytes=0-1,4-5", 200, "0123456789", ""},
    {"garbage", "bytes=x-y", 200, "0123456789", ""},
};

TEST(AssetScheme, LocalFileAndItsRanges) {
    char pattern[] = "/tmp/tavelmo-asset-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    // The Arabic folder name and the space in the file name make the test depend on correct
    // unescaping.
    std::filesystem::create_directories(dir + "/صور");
    std::ofstream(dir + "/صور/clip file.mp4") << "0123456789";
    // Escaped as a page's convertFileSrc escapes it.
    char* escaped = g_uri_escape_string((dir + "/صور/clip file.mp4").c_str(), "/", FALSE);
    // Slashes were left unescaped, so the escaped path still begins with one and can follow the
    // host directly.
    const std::string uri = std::string("asset://localhost") + escaped;
    g_free(escaped);
    for (const ServedCase& c : k_served) {
        SCOPED_TRACE(c.name);
        // The answer names a file and a stretch of it and carries no bytes, so the test cuts the
        // same stretch from the known text. For "bytes=-4" that is first 6 and length 4, giving
        // "6789".
        const AssetAnswer answer = answer_asset_request(uri, c.range);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.path, dir + "/صور/clip file.mp4");
        EXPECT_EQ(answer.mime, "video/mp4");
        // substr throws if first lies beyond 10, so even the 416 answer must keep it within the
        // body.
        EXPECT_EQ(std::string("0123456789").substr(answer.first, answer.length), c.body);
        EXPECT_EQ(answer.content_range, c.content_range);
    }
    EXPECT_EQ(answer_asset_request("asset://localhost" + dir, nullptr).status, 404) << "a folder";
    EXPECT_EQ(answer_asset_request("asset://localhost" + dir + "/none", nullptr).status, 404);
    // An escaped NUL must not cut the path down to the file before it.
    EXPECT_EQ(answer_asset_request(uri + "%00.txt", nullptr).status, 404);
    EXPECT_EQ(answer_asset_request("asset://localhost" + dir + "/%E", nullptr).status, 404) << "a broken escape";
    std::filesystem::remove_all(dir);
}

// A status of 0 means that no complete answer arrived, which no case expects.
struct HttpAnswer {
    int status = 0;
    std::string content_range, body;
};

// One request over a real loopback socket, read until the server closes.
HttpAnswer http_get(std::uint16_t port, const std::string& path, const char* range) {
    HttpAnswer answer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Each recv gives up after five seconds, so a silent server cannot keep the client thread, and
    // the join that waits for it, forever.
    timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // The comma closes the socket first and then returns the still empty answer.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return close(fd), answer;
    // Without "Connection: close" the server could keep the connection open, and the read loop
    // would end only by its time limit.
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n";
    if (range) request += std::string("Range: ") + range + "\r\n";
    request += "\r\n";
    if (send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) return close(fd), answer;
    std::string raw;
    char buffer[4096];
    // Ends at 0, when the server has closed, and at -1, on an error or the time limit. What
    // arrived before is still examined.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    const auto head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos || raw.size() < 12) return answer;
    // In "HTTP/1.1 206" the status starts at offset 9, so at least 12 characters are needed.
    answer.status = std::stoi(raw.substr(9, 3));
    const std::string head = raw.substr(0, head_end);
    if (auto at = head.find("\r\nContent-Range: "); at != std::string::npos) {
        // 17 is the length of the searched text, line break included. If this is the last header
        // no further line break is found, and substr then takes everything up to the end of the
        // head.
        const auto start = at + 17;
        answer.content_range = head.substr(start, head.find("\r\n", start) - start);
    }
    answer.body = raw.substr(head_end + 4);
    return answer;
}

TEST(MediaServer, RangesOverLoopback) {
    mark_main_thread();
    static const unsigned char clip[] = "0123456789";
    // The end pointer is exclusive. clip holds eleven bytes with its closing NUL, and clip + 10
    // leaves that out.
    static const EmbeddedEntry entries[] = {{"assets/clip.mp4", clip, clip + 10}};
    const EmbeddedFiles files(entries, 1);
    auto server = MediaServer::create(files);
    ASSERT_TRUE(server) << server.error();
    const std::string base = (*server)->base_url();
    const std::string path = base.substr(base.find('/', 7)) + "/app/assets/clip.mp4";
    for (const ServedCase& c : k_served) {
        SCOPED_TRACE(c.name);
        HttpAnswer answer;
        std::atomic<bool> done = false;
        // http_get blocks, and the server can answer only while this thread runs its loop, so the
        // client needs a thread of its own.
        std::thread client([&] {
            answer = http_get((*server)->port(), path, c.range);
            done = true;
        });
        // The server runs on this thread's main loop.
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); !done && std::chrono::steady_clock::now() < end;) {
            // FALSE keeps the call from waiting for an event, so done and the deadline are looked
            // at again after each pass.
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // answer is a plain variable written by the client thread, so it may be read only after
        // the join.
        client.join();
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
        EXPECT_EQ(answer.content_range, c.content_range);
    }
}

}  // namespace
}  // namespace tavelmo
