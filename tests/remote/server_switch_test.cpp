// Binding, retrying and the one-way move from loopback to all interfaces.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "phone_client.hpp"
#include "remote/commands.hpp"

namespace tavelmo::remote::testing {
namespace {

std::string listening(const std::string& address, std::uint16_t port) {
    return "[remote] Listening on http://" + address + ":" + std::to_string(port);
}

// Puts three kinds of connection through one switch: a phone session, an idle kept-alive
// connection and a half-sent request. Each has its own rule: the session lives on, the idle one
// closes, the request is answered first and then closed.
TEST(LanSwitch, MovesUnderTrafficDrainingHttpAndKeepingPhones) {
    ServerFixture server;
    auto phone = server.phone("127.0.0.2");
    ASSERT_TRUE(server.events.wait_count(1));

    RawConnection idle(server.port);  // kept alive after one answered request
    idle.send("GET /fonts/none HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(idle.read_answer(std::chrono::seconds(5)).rfind("HTTP/1.1 404", 0), 0u);
    RawConnection in_flight(server.port, "127.0.0.3");
    // The blank line that ends the headers is held back, so the server cannot answer yet and the
    // request is still under way when the switch begins.
    in_flight.send("GET /check?pin=" + server.state->pin() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n");

    // Texts are numbered from "state 0", so one lost, repeated or reordered across the switch
    // shows up in the comparison below. Waiting for 50 makes sure traffic is flowing before the
    // switch.
    Pusher pusher(*server.state, {phone}, "state ");
    ASSERT_TRUE(pusher.wait_pushed(50));
    const auto counts_before = server.events.payloads("remote-connected-count");

    server.state->open_lan();
    EXPECT_TRUE(idle.read_until_closed(std::chrono::seconds(5)).second);  // idle: closed at once
    // Sent only after the idle connection was seen to close, so the switch has already begun when
    // this request becomes complete.
    in_flight.send("\r\n");                                               // the request under way is answered
    const auto [answer, closed] = in_flight.read_until_closed(std::chrono::seconds(5));
    EXPECT_EQ(answer.rfind("HTTP/1.1 204", 0), 0u) << answer;
    EXPECT_TRUE(closed);
    ASSERT_TRUE(server.log.wait_line(LogStream::progress, listening("0.0.0.0", server.port)));
    EXPECT_EQ(http_request(server.port, "/check?pin=" + server.state->pin(), "GET", "127.0.0.4").status, 204);

    ASSERT_TRUE(pusher.wait_pushed(pusher.pushed() + 50));
    // The pusher stops before its total is read; otherwise the count could grow while the texts
    // are being compared with it.
    pusher.stop();
    ASSERT_TRUE(phone->wait_texts(static_cast<std::size_t>(pusher.pushed())));
    const auto texts = phone->texts();
    for (int i = 0; i < pusher.pushed(); ++i) ASSERT_EQ(texts[i], "state " + std::to_string(i));
    EXPECT_FALSE(phone->ended());
    // The switch neither closed nor recounted the session.
    EXPECT_EQ(server.events.payloads("remote-connected-count"), counts_before);

    server.state->open_lan();  // a second opening changes nothing
    // Leaves time for a second rebind to reach the log, if there were one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.log.count(LogStream::progress, listening("0.0.0.0", server.port)), 1u);
    // One line for the bind at start and one for the switch: nothing failed or was repeated.
    EXPECT_EQ(server.log.lines().size(), 2u);
}

TEST(LanSwitch, StuckClientCannotHoldTheSwitchPastTheDrainDeadline) {
    ServerOptions options;
    // Far longer than the 3 s wait below, so it is the 300 ms drain deadline, not the header
    // deadline, that must remove the stuck client.
    options.header_timeout = std::chrono::seconds(60);
    options.drain_deadline = std::chrono::milliseconds(300);
    ServerFixture server(options);
    RawConnection stuck(server.port);
    stuck.send("GET /check?pin=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    // Gives the server time to take the connection and read the partial request before the switch
    // starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.state->open_lan();
    ASSERT_TRUE(server.log.wait_line(LogStream::progress, listening("0.0.0.0", server.port), std::chrono::seconds(3)))
        << server.log.lines().back().second;
    EXPECT_TRUE(stuck.read_until_closed(std::chrono::seconds(1)).second);
}

// Holds a port the way another program would: bound and listening.
struct PortHolder {
    // With `wanted` at 0 the kernel picks a free port; a test that needs a certain port passes it.
    explicit PortHolder(const char* address = "127.0.0.1", std::uint16_t wanted = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(wanted);
        inet_pton(AF_INET, address, &where.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) throw std::runtime_error("port holder: bind");
        ::listen(fd, 1);
        // Reads the address back from the socket, because with port 0 the number is known only
        // after the bind.
        socklen_t length = sizeof where;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length);
        port = ntohs(where.sin_port);
    }
    ~PortHolder() { release(); }
    // May be called twice: resetting `fd` to -1 keeps the destructor from closing a descriptor
    // number that may since have been reused.
    void release() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fd = -1;
    // Keeps its value after release(), so a test can still try the port once it is free.
    std::uint16_t port = 0;
};

struct HeldCase {
    const char* name;
    // GoogleTest finds this by argument lookup and prints the case's name in failures instead of
    // the raw bytes of the struct.
    friend void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }
    std::chrono::milliseconds held;
    bool binds;
};

class PortHeld : public ::testing::TestWithParam<HeldCase> {};

// The port is taken before the server starts. Freed after 2 s, it is won by a later try; freed
// after 6 s, it comes too late, as the server has given up by then.
TEST_P(PortHeld, RetriesFiftyTimesThenGivesUpForTheRun) {
    PortHolder holder;
    LogCapture log;
    auto state = std::make_shared<AppState>(nullptr);
    ServerOptions options;
    options.port = holder.port;
    options.log = log.sink();
    RemoteServer server(state, options);
    server.start();
    std::this_thread::sleep_for(GetParam().held);
    holder.release();
    const std::string ok = listening("127.0.0.1", holder.port);
    const std::string failed = "[remote] Failed to bind 127.0.0.1:" + std::to_string(holder.port);
    if (GetParam().binds) {
        ASSERT_TRUE(log.wait_line(LogStream::progress, ok, std::chrono::seconds(5)));
        EXPECT_EQ(http_request(holder.port, "/").status, 200);
    } else {
        ASSERT_TRUE(log.wait_line(LogStream::failure, failed, std::chrono::seconds(1)));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the port is free now: still no server
        EXPECT_FALSE(server.listening_port());
        EXPECT_EQ(http_request(holder.port, "/").status, 0);
        EXPECT_EQ(state->regenerate_pin().size(), 4u);  // the rest of the program goes on
    }
    const auto lines = log.lines();
    // Failed tries are not logged one by one: even the case that binds after two seconds of
    // retrying leaves a single line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, GetParam().binds ? ok : failed);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortHeld,
                         ::testing::Values(HeldCase{"two_seconds", std::chrono::seconds(2), true},
                                           HeldCase{"six_seconds", std::chrono::seconds(6), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the operator window learns from remote_server_state, with the port
// free or held by another program.
struct StateCase {
    const char* name;
    friend void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }
    enum class Held { nowhere, at_start, on_another_address_at_the_switch } held;
    bool open_lan;
    // How long remote_server_state may wait for the outcome before it answers "starting".
    std::chrono::milliseconds limit;
    std::string expected;  // "{port}" is replaced by the port
};

class ServerState : public ::testing::TestWithParam<StateCase> {};

TEST_P(ServerState, Answer) {
    const StateCase& c = GetParam();
    std::optional<PortHolder> holder;
    if (c.held == StateCase::Held::at_start) holder.emplace();
    LogCapture log;
    auto state = std::make_shared<AppState>(nullptr);
    ServerOptions options;
    options.log = log.sink();
    // A held port is handed to the server so that the two collide; otherwise 0 lets the system
    // choose, and the number is read from listening_port() below.
    options.port = holder ? holder->port : 0;
    RemoteServer server(state, options);
    server.start();
    std::uint16_t port = options.port;
    if (!holder) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server.listening_port() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(server.listening_port());
        port = *server.listening_port();
    }
    // Must come after the server is listening, since only then is the port to hold known.
    if (c.held == StateCase::Held::on_another_address_at_the_switch) holder.emplace("127.0.0.2", port);
    // A request under way holds the switch until it is answered.
    RawConnection in_flight(port);
    // When the port was held at start, this connects to the holder's listen queue instead, and no
    // answer comes.
    in_flight.send("GET /check?pin=" + state->pin() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (c.open_lan) remote_open_lan(*state);
    // Runs beside the question below, which blocks. The request completes about 300 ms in, so
    // after a switch the answer has to wait for the drain and report the new address, not the old
    // loopback one.
    std::thread answer_it([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        in_flight.send("\r\n");
    });
    const auto asked = std::chrono::steady_clock::now();
    const nlohmann::json answer = remote_server_state(*state, c.limit);
    const auto waited = std::chrono::steady_clock::now() - asked;
    // Joined before the checks, because destroying a thread that is still joinable ends the
    // program.
    answer_it.join();
    std::string expected = c.expected;
    if (const auto at = expected.find("{port}"); at != std::string::npos) expected.replace(at, 6, std::to_string(port));
    EXPECT_EQ(answer, nlohmann::json::parse(expected));
    EXPECT_LT(waited, c.limit + std::chrono::milliseconds(500));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerState,
    ::testing::Values(
        StateCase{"loopback_before_the_switch", StateCase::Held::nowhere, false, server_state_wait,
                  R"({"state":"listening","address":"127.0.0.1:{port}"})"},
        StateCase{"every_interface_once_the_switch_has_drained", StateCase::Held::nowhere, true, server_state_wait,
                  R"({"state":"listening","address":"0.0.0.0:{port}"})"},
        StateCase{"port_held_at_start", StateCase::Held::at_start, false, server_state_wait,
                  R"({"state":"failed","reason":"port in use","address":"127.0.0.1:{port}"})"},
        // Given up at start, the server does not try again at the switch.
        StateCase{"port_held_at_start_then_the_switch", StateCase::Held::at_start, true, server_state_wait,
                  R"({"state":"failed","reason":"port in use","address":"127.0.0.1:{port}"})"},
        StateCase{"port_held_on_another_address_at_the_switch", StateCase::Held::on_another_address_at_the_switch,
                  true, server_state_wait, R"({"state":"failed","reason":"port in use","address":"0.0.0.0:{port}"})"},
        StateCase{"still_trying_at_the_limit", StateCase::Held::at_start, false, std::chrono::milliseconds(500),
                  R"({"state":"starting"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanSwitch, FailedRebindLeavesPhonesRunningAndTheServerDown) {
    LogCapture log;
    EventLog events;
    auto state = std::make_shared<AppState>(events.sink());
    // Declared before the server, so destroyed after it: the bind function below holds references
    // to both the mutex and the list.
    std::mutex mutex;
    std::vector<std::string> addresses;
    ServerOptions options;
    options.port = 0;
    options.log = log.sink();
    // Records each attempt and refuses only the all-interfaces address, so the start on loopback
    // works and every try at the switch fails.
    options.bind = [&](const std::string& address, std::uint16_t port) -> Result<int> {
        std::lock_guard lock(mutex);
        addresses.push_back(address + ":" + std::to_string(port));
        if (address == "0.0.0.0") return fail("bind failed: test refuses it");
        return default_bind(address, port);
    };
    RemoteServer server(state, options);
    server.start();
    PhoneLoop loop;
    while (!server.listening_port()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::uint16_t port = *server.listening_port();
    Phone::Options phone_options;
    phone_options.pin = state->pin();
    auto phone = loop.open(port, phone_options);
    ASSERT_EQ(phone->status(), 101);
    // Makes sure the session is subscribed before the switch, so the text pushed at the end has a
    // receiver.
    ASSERT_TRUE(wait_subscribers(*state, 1));

    state->open_lan();
    ASSERT_TRUE(log.wait_line(LogStream::failure, "[remote] Failed to bind 0.0.0.0:" + std::to_string(port)));
    {
        std::lock_guard lock(mutex);
        // One bind on loopback that worked plus fifty refused ones: index 0 is the start, indexes
        // 1 to 50 are the tries at the switch.
        ASSERT_EQ(addresses.size(), 51u);
        EXPECT_EQ(addresses[0], "127.0.0.1:0");
        EXPECT_EQ(addresses[50], "0.0.0.0:" + std::to_string(port));  // the port chosen first is kept
    }
    // The loopback listener is not brought back after the failed rebind, so new requests get no
    // answer (status 0), while the phone already connected still receives.
    EXPECT_EQ(http_request(port, "/").status, 0);
    state->push_state("still here");
    ASSERT_TRUE(phone->wait_texts(1));
    EXPECT_EQ(phone->texts().front(), "still here");
}

}  // namespace
}  // namespace tavelmo::remote::testing
