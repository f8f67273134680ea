// What an attacker on the network can make the server spend: PIN guesses
// spread over many addresses, connections that are opened and never read.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "phone_client.hpp"

namespace tavelmo::remote::testing {
namespace {

std::string guess_for(int i, const std::string& pin) {
    // Every PIN but the right one, in order.
    int value = i;
    if (value >= std::stoi(pin)) ++value;
    char text[8];
    std::snprintf(text, sizeof text, "%04d", value % 10000);
    return text;
}

TEST(PinGuessing, TwoThousandAddressesGetThirtyOneGuessesAndNeverThePin) {
    ServerFixture server;
    const std::string pin = server.state->pin();
    auto bystander = server.phone("127.0.9.9");  // opened before the attack
    ASSERT_EQ(bystander->status(), 101);

    // Half the guesses on "/check" from eight threads, half on "/ws" through
    // real WebSocket handshakes; one guess per address, every address new.
    constexpr int addresses = 2000;
    std::mutex mutex;
    std::map<int, int> tally;
    std::atomic<int> next{0};
    std::vector<std::thread> guessers;
    for (int t = 0; t < 8; ++t)
        guessers.emplace_back([&] {
            for (int i = next++; i < addresses / 2; i = next++) {
                const std::string source = "127.0." + std::to_string(100 + i / 250) + "." + std::to_string(1 + i % 250);
                const int status = http_request(server.port, "/check?pin=" + guess_for(i, pin), "GET", source).status;
                std::lock_guard lock(mutex);
                ++tally[status];
            }
        });
    for (int i = addresses / 2; i < addresses; ++i) {
        Phone::Options options;
        options.source_ip = "127.0." + std::to_string(100 + i / 250) + "." + std::to_string(1 + i % 250);
        options.pin = guess_for(i, pin);
        const int status = server.phones.open(server.port, options)->status();
        std::lock_guard lock(mutex);
        ++tally[status];
    }
    for (auto& guesser : guessers) guesser.join();
    EXPECT_EQ(tally, (std::map<int, int>{{401, 31}, {429, addresses - 31}}));

    // The right PIN, from an address that never guessed, on either route.
    EXPECT_EQ(http_request(server.port, "/check?pin=" + pin, "GET", "127.0.50.1").status, 429);
    Phone::Options right;
    right.source_ip = "127.0.50.2";
    right.pin = pin;
    EXPECT_EQ(server.phones.open(server.port, right)->status(), 429);

    // The session opened before goes on.
    server.state->push_state("still here");
    ASSERT_TRUE(bystander->wait_texts(1));
    EXPECT_FALSE(bystander->ended());

    // A minute later the lock is over.
    server.clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(http_request(server.port, "/check?pin=" + pin, "GET", "127.0.50.1").status, 204);
}

TEST(PinGuessing, ANewPinLiftsTheServerWideLock) {
    ServerFixture server;
    const std::string pin = server.state->pin();
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(http_request(server.port, "/check?pin=" + guess_for(i, pin), "GET", "127.0.60." + std::to_string(1 + i))
                      .status,
                  401);
    EXPECT_EQ(http_request(server.port, "/check?pin=" + pin, "GET", "127.0.61.1").status, 429);
    const std::string fresh = server.state->regenerate_pin();
    EXPECT_EQ(http_request(server.port, "/check?pin=" + fresh, "GET", "127.0.61.1").status, 204);
    // The budget starts again from nothing.
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(http_request(server.port, "/check?pin=" + guess_for(i, fresh), "GET", "127.0.62." + std::to_string(1 + i))
                      .status,
                  401);
    EXPECT_EQ(http_request(server.port, "/check?pin=" + fresh, "GET", "127.0.61.2").status, 204);
}

ServerOptions short_deadlines() {
    ServerOptions options;
    options.write_stall_timeout = std::chrono::milliseconds(400);
    options.header_timeout = std::chrono::milliseconds(800);
    return options;
}

// Whether the server closed the connection within `timeout`.
bool closed_within(RawConnection& connection, std::chrono::milliseconds timeout) {
    return connection.read_until_closed(timeout).second;
}

TEST(Connections, OneAddressHoldsThirtyTwoAndSilentOnesGoAtTheHeaderDeadline) {
    ServerOptions options = short_deadlines();
    options.header_timeout = std::chrono::seconds(3);
    ServerFixture server(options);
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<RawConnection>(server.port, "127.0.3.1"));
    const auto opened = std::chrono::steady_clock::now();
    int closed_at_once = 0;
    for (auto& connection : silent)
        if (closed_within(*connection, std::chrono::milliseconds(30))) ++closed_at_once;
    ASSERT_LT(std::chrono::steady_clock::now() - opened, options.header_timeout);
    EXPECT_EQ(closed_at_once, 8);
    // Another address is not held back by this one.
    EXPECT_EQ(http_request(server.port, "/check?pin=" + server.state->pin(), "GET", "127.0.3.2").status, 204);
    // The 32 kept are closed by the header deadline, which frees their places.
    for (auto& connection : silent) EXPECT_TRUE(closed_within(*connection, std::chrono::seconds(5)));
    EXPECT_EQ(http_request(server.port, "/check?pin=" + server.state->pin(), "GET", "127.0.3.1").status, 204);
}

TEST(Connections, ThreeHundredPhonesThatNeverReadAreCappedThenClosedAndANewPhoneStillConnects) {
    ServerFixture server(short_deadlines());
    // Ten addresses of thirty phones: under the per-address cap, over the
    // cap in all.
    std::vector<std::shared_ptr<Phone>> stalled;
    int connected = 0;
    for (int i = 0; i < 300; ++i) {
        Phone::Options options;
        options.pin = server.state->pin();
        options.source_ip = "127.0.4." + std::to_string(1 + i / 30);
        options.receive_buffer = 4096;
        options.read = false;
        stalled.push_back(server.phones.open(server.port, options));
        if (stalled.back()->status() == 101) ++connected;
    }
    EXPECT_EQ(connected, 256);  // the others were closed before their handshake was answered
    ASSERT_TRUE(server.events.wait_count(256));
    ASSERT_TRUE(wait_subscribers(*server.state, 256));

    // A full state none of them reads: every write stalls and its phone goes.
    const auto pushed = std::chrono::steady_clock::now();
    server.state->push_state(std::string(2 * 1024 * 1024, 's'));
    ASSERT_TRUE(server.events.wait_count(0, std::chrono::seconds(20)));
    EXPECT_LT(std::chrono::steady_clock::now() - pushed, std::chrono::seconds(10));
    EXPECT_TRUE(wait_subscribers(*server.state, 0));
    for (auto& phone : stalled)
        if (phone->status() == 101) phone->start_reading();
    for (auto& phone : stalled) {
        if (phone->status() != 101) continue;
        ASSERT_TRUE(phone->wait_ended()) << "a stalled phone is still connected";
    }
    EXPECT_EQ(server.state->channel().held_count(), 0u);

    auto fresh = server.phone("127.0.4.1");
    ASSERT_EQ(fresh->status(), 101);
    server.state->push_state("after");
    ASSERT_TRUE(fresh->wait_texts(1));
    EXPECT_EQ(fresh->texts(), std::vector<std::string>{"after"});
}

// A phone on a slow network takes a large state over many times the stall
// deadline, and is not cut off while it keeps taking bytes.
TEST(Connections, SlowPhoneThatKeepsReadingGetsTheWholeState) {
    ServerFixture server(short_deadlines());
    RawConnection slow(server.port, "127.0.5.1", "127.0.0.1", 4096);
    slow.send(upgrade_request(server.port, server.state->pin()));
    ASSERT_EQ(slow.read_answer(std::chrono::seconds(5)).rfind("HTTP/1.1 101", 0), 0u);
    ASSERT_TRUE(wait_subscribers(*server.state, 1));
    RawConnection stopped(server.port, "127.0.5.2", "127.0.0.1", 4096);
    stopped.send(upgrade_request(server.port, server.state->pin()));
    ASSERT_EQ(stopped.read_answer(std::chrono::seconds(5)).rfind("HTTP/1.1 101", 0), 0u);
    ASSERT_TRUE(wait_subscribers(*server.state, 2));

    constexpr std::size_t size = 320 * 1024;
    server.state->push_state(std::string(size, 'x'));
    std::string got;
    const auto started = std::chrono::steady_clock::now();
    while (got.size() < size + 10) {
        const auto chunk = slow.read_some(24 * 1024, std::chrono::seconds(2));
        ASSERT_TRUE(chunk) << "closed after " << got.size() << " bytes";
        got += *chunk;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    }
    EXPECT_GT(std::chrono::steady_clock::now() - started, 3 * short_deadlines().write_stall_timeout);
    ASSERT_EQ(got.size(), size + 10);  // one Text frame: 2 header bytes and a 64-bit length
    EXPECT_EQ(static_cast<unsigned char>(got[0]), 0x81);
    EXPECT_EQ(got.substr(10), std::string(size, 'x'));
    // The one that stopped reading is gone; the slow one is still there.
    ASSERT_TRUE(server.events.wait_count(1));
    EXPECT_TRUE(closed_within(stopped, std::chrono::seconds(5)));
    server.state->push_state("next");
    const auto next = slow.read_some(64, std::chrono::seconds(5));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->substr(2), "next");
}

}  // namespace
}  // namespace tavelmo::remote::testing
