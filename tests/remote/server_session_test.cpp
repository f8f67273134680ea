// Phone sessions over real WebSocket connections on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "phone_client.hpp"

namespace tavelmo::remote::testing {
namespace {

std::string source_for(int i) { return "127.0.1." + std::to_string(1 + i % 250); }

TEST(PhoneSessions, TwoHundredPhonesGetEveryTextInOrderAndAreCountedUpAndDown) {
    ServerFixture server;
    constexpr int phones = 200;
    std::vector<std::shared_ptr<Phone>> open;
    for (int i = 0; i < phones; ++i) {
        open.push_back(server.phone(source_for(i)));
        ASSERT_EQ(open.back()->status(), 101);
    }
    ASSERT_TRUE(server.events.wait_count(phones));
    std::vector<nlohmann::json> climbing;
    for (int i = 1; i <= phones; ++i) climbing.push_back(i);
    EXPECT_EQ(server.events.payloads("remote-connected-count"), climbing);

    std::vector<std::string> sent;
    for (int i = 0; i < 40; ++i) {
        std::string text = R"({"type":"delta","n":)" + std::to_string(i) + R"(,"t":"المزمور ٢٣"})";
        if (i % 10 == 3) text += std::string(20000, 'x');  // a few larger texts in between
        sent.push_back(text);
        server.state->push_state(text);
    }
    for (auto& phone : open) {
        ASSERT_TRUE(phone->wait_texts(sent.size()));
        EXPECT_EQ(phone->texts(), sent);
    }

    server.events.clear();
    for (auto& phone : open) phone->close();
    ASSERT_TRUE(server.events.wait_count(0));
    const auto falling = server.events.payloads("remote-connected-count");
    ASSERT_EQ(falling.size(), static_cast<std::size_t>(phones));
    for (int i = 0; i < phones; ++i) EXPECT_EQ(falling[i], phones - 1 - i);
}

TEST(PhoneSessions, PhoneCommandsBecomeRemoteCmdEventsInArrivalOrder) {
    ServerFixture server;
    auto phone = server.phone();
    ASSERT_TRUE(server.events.wait_count(1));
    phone->send_text(R"({"cmd":"request-state"})");
    phone->send_text(R"({"cmd":"font-bump","delta":-2,"extra":1})");
    phone->send_text(R"({"cmd":"bible-verse","bookName":"مزامير","chapter":23,"verse":1})");
    ASSERT_TRUE(server.events.wait_for([](const auto& events) { return events.size() >= 4; }));
    const auto commands = server.events.payloads("remote-cmd");
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0], (nlohmann::json{{"cmd", "request-state"}}));
    EXPECT_EQ(commands[1], (nlohmann::json{{"cmd", "font-bump"}, {"delta", -2}}));
    EXPECT_EQ(commands[2], (nlohmann::json{{"cmd", "bible-verse"}, {"bookName", "مزامير"}, {"chapter", 23},
                                           {"verse", 1}, {"text", ""}}));
    EXPECT_TRUE(phone->texts().empty());  // commands are never answered
}

// A client may send its first frames in the same packet as its handshake;
// they are the start of the session, not bytes to drop.
TEST(PhoneSessions, FramesSentWithTheHandshakeAreKept) {
    ServerFixture server;
    RawConnection phone(server.port, "127.0.0.2");
    const std::string second = client_text_frame(R"({"cmd":"font-bump","delta":3,"pad":")" + std::string(3000, 'p') + "\"}");
    // The handshake, one whole frame, and the first part of a larger one.
    phone.send(upgrade_request(server.port, server.state->pin()) + client_text_frame(R"({"cmd":"go-live"})") +
               second.substr(0, 1000));
    ASSERT_EQ(phone.read_answer(std::chrono::seconds(5)).rfind("HTTP/1.1 101", 0), 0u);
    phone.send(second.substr(1000));
    ASSERT_TRUE(server.events.wait_for([](const auto& events) { return events.size() >= 3; }));
    EXPECT_EQ(server.events.payloads("remote-cmd"),
              (std::vector<nlohmann::json>{{{"cmd", "go-live"}}, {{"cmd", "font-bump"}, {"delta", 3}}}));
    server.state->push_state("hello");
    const auto text = phone.read_some(64, std::chrono::seconds(5));
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string("\x81\x05hello"));
}

// A phone sending "request-state" in a loop gets the operator window to
// build a full state once a second at most; the last request is still
// answered, and other commands pass at once.
TEST(PhoneSessions, RequestStateIsPassedOnAtMostOnceASecondAndNeverDropped) {
    using namespace std::chrono;
    ServerFixture server;
    auto storming = server.phone("127.0.0.2");
    auto other = server.phone("127.0.0.3");
    ASSERT_TRUE(server.events.wait_count(2));
    const auto started = steady_clock::now();
    steady_clock::time_point last_sent;
    int sent = 0;
    while (steady_clock::now() - started < milliseconds(2500)) {
        storming->send_text(R"({"cmd":"request-state"})");
        if (++sent % 50 == 0) storming->send_text(R"({"cmd":"go-live"})");
        last_sent = steady_clock::now();
        std::this_thread::sleep_for(milliseconds(2));
    }
    const auto requested = [](const nlohmann::json& payload) { return payload == nlohmann::json{{"cmd", "request-state"}}; };
    const auto state_times = [&] {
        std::vector<steady_clock::time_point> out;
        const auto times = server.events.times("remote-cmd");
        const auto payloads = server.events.payloads("remote-cmd");
        for (std::size_t i = 0; i < payloads.size(); ++i)
            if (requested(payloads[i])) out.push_back(times[i]);
        return out;
    };
    // Polled: the event log's own wait holds its lock while it asks.
    const auto poll = [](const std::function<bool()>& ready) {
        const auto until = steady_clock::now() + seconds(5);
        while (!ready()) {
            if (steady_clock::now() > until) return false;
            std::this_thread::sleep_for(milliseconds(5));
        }
        return true;
    };
    ASSERT_TRUE(poll([&] {
        const auto times = state_times();
        return !times.empty() && times.back() >= last_sent;
    })) << "the last request was dropped";
    std::this_thread::sleep_for(milliseconds(1500));  // and nothing more comes

    const auto storm = state_times();
    EXPECT_LT(storm.front() - started, milliseconds(500));  // the first at once
    // At 0, 1 and 2 s, and the requests after that at 3 s.
    EXPECT_GE(storm.size(), 3u);
    EXPECT_LE(storm.size(), 4u);
    for (std::size_t i = 1; i < storm.size(); ++i) EXPECT_GE(storm[i] - storm[i - 1], milliseconds(950)) << i;
    EXPECT_GT(sent, 200);
    int go_live = 0;
    for (const auto& payload : server.events.payloads("remote-cmd"))
        if (payload == nlohmann::json{{"cmd", "go-live"}}) ++go_live;
    EXPECT_EQ(go_live, sent / 50);  // not held back

    // The count is per phone: while the first waits out its second, another
    // phone's first request goes at once.
    storming->send_text(R"({"cmd":"request-state"})");
    ASSERT_TRUE(poll([&] { return state_times().size() == storm.size() + 1; }));
    storming->send_text(R"({"cmd":"request-state"})");
    other->send_text(R"({"cmd":"request-state"})");
    ASSERT_TRUE(poll([&] { return state_times().size() == storm.size() + 2; }));
    const auto after = state_times();
    EXPECT_LT(after.back() - after[after.size() - 2], milliseconds(500));
}

struct FrameCase {
    const char* name;
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(Phone&)> send;
    // -1: the session stays open; 0: it ends (a phone still writing the rest
    // of an oversize message may see a reset instead of the Close frame);
    // otherwise the Close frame's status code.
    int close_code;
};

class MalformedFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(MalformedFrames, OnlyTheOffendingSessionIsAffected) {
    ServerFixture server;
    auto bystander = server.phone("127.0.0.2");
    auto offender = server.phone("127.0.0.3");
    ASSERT_TRUE(server.events.wait_count(2));
    GetParam().send(*offender);
    if (GetParam().close_code >= 0) {
        const auto ending = offender->wait_ended();
        ASSERT_TRUE(ending);
        if (GetParam().close_code > 0) {
            EXPECT_TRUE(ending->close_frame) << ending->error;
            EXPECT_EQ(ending->close_code, GetParam().close_code) << ending->error;
        }
        ASSERT_TRUE(server.events.wait_count(1));
    } else {
        // Still open: a good command after the bad frame gets through, and
        // the bad one left no event before it.
        offender->send_text(R"({"cmd":"stop-live"})");
        ASSERT_TRUE(server.events.wait_for([](const auto& events) { return events.size() >= 3; }));
        EXPECT_EQ(server.events.payloads("remote-cmd"), (std::vector<nlohmann::json>{{{"cmd", "stop-live"}}}));
        EXPECT_FALSE(offender->ended());
    }
    server.state->push_state("after");
    ASSERT_TRUE(bystander->wait_texts(1));
    EXPECT_EQ(bystander->texts(), std::vector<std::string>{"after"});
    EXPECT_FALSE(bystander->ended());
    if (GetParam().close_code < 0) {
        ASSERT_TRUE(offender->wait_texts(1));
        EXPECT_EQ(offender->texts(), std::vector<std::string>{"after"});
    }
}

FrameCase text_case(const char* name, std::string text, int close_code = -1) {
    return {name, [text](Phone& phone) { phone.send_text(text); }, close_code};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedFrames,
    ::testing::Values(text_case("not_json", "go live please"), text_case("array", R"(["go-live"])"),
                      text_case("missing_cmd", R"({"delta":1})"), text_case("number_cmd", R"({"cmd":7})"),
                      text_case("wrong_case", R"({"cmd":"Go-Live"})"),
                      FrameCase{"binary_command", [](Phone& phone) { phone.send_binary(R"({"cmd":"go-live"})"); }, -1},
                      FrameCase{"ping", [](Phone& phone) { phone.ping(); }, -1},
                      text_case("just_under_the_cap", R"({"cmd":"go-live","pad":")" + std::string(65000, 'p') + "\"}x"),
                      text_case("invalid_utf8", "{\"cmd\":\"go-live\",\"x\":\"\xC3\x28\"}", 1007),
                      text_case("oversize", R"({"cmd":"go-live","pad":")" + std::string(70 * 1024, 'p') + "\"}", 0)),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PhoneSessions, PhoneThatStopsReadingIsDroppedWithoutCloseWhileOthersKeepReceiving) {
    ServerFixture server;
    Phone::Options slow_options;
    slow_options.pin = server.state->pin();
    slow_options.source_ip = "127.0.0.2";
    slow_options.receive_buffer = 4096;
    slow_options.read = false;
    auto slow = server.phones.open(server.port, slow_options);
    ASSERT_EQ(slow->status(), 101);
    ASSERT_TRUE(wait_subscribers(*server.state, 1));
    std::vector<std::shared_ptr<Phone>> fast;
    for (int i = 0; i < 3; ++i) fast.push_back(server.phone("127.0.0." + std::to_string(10 + i)));
    ASSERT_TRUE(server.events.wait_count(4));

    // Large texts, paced by the fast phones, so only the stalled one falls
    // behind: its kernel buffers fill and then 64 texts pile up.
    constexpr int texts = 150;
    std::vector<std::string> sent;
    for (int i = 0; i < texts; ++i) {
        sent.push_back(std::to_string(i) + ":" + std::string(256 * 1024, static_cast<char>('a' + i % 26)));
        server.state->push_state(sent.back());
        for (auto& phone : fast) ASSERT_TRUE(phone->wait_texts(sent.size())) << "text " << i;
    }
    ASSERT_TRUE(server.events.wait_count(3));
    for (auto& phone : fast) {
        EXPECT_EQ(phone->texts(), sent);
        EXPECT_FALSE(phone->ended());
    }
    slow->start_reading();
    const auto ending = slow->wait_ended();
    ASSERT_TRUE(ending);
    EXPECT_FALSE(ending->close_frame);
    EXPECT_LT(slow->texts().size(), sent.size());
    // Nothing is held for the dropped phone.
    EXPECT_EQ(server.state->channel().held_count(), 0u);
}

TEST(PhoneSessions, RegenerationUnderLoadClosesOldSessionsWithABareCloseFrame) {
    ServerFixture server;
    const std::string old_pin = server.state->pin();
    std::vector<std::shared_ptr<Phone>> old_phones;
    for (int i = 0; i < 20; ++i) old_phones.push_back(server.phone(source_for(i)));
    ASSERT_TRUE(server.events.wait_count(20));

    Pusher pusher(*server.state, old_phones);
    ASSERT_TRUE(pusher.wait_pushed(200));
    server.events.clear();
    const std::string new_pin = server.state->regenerate_pin();

    for (auto& phone : old_phones) {
        const auto ending = phone->wait_ended();
        ASSERT_TRUE(ending);
        EXPECT_TRUE(ending->close_frame) << ending->error;
        EXPECT_EQ(ending->close_code, 0);  // no status code
        int expected = 0;
        bool in_order = true;
        for (const auto& text : phone->texts()) {
            EXPECT_NE(text, R"({"type":"pin-changed"})");
            if (text != std::to_string(expected++)) in_order = false;
        }
        EXPECT_TRUE(in_order);
    }
    ASSERT_TRUE(server.events.wait_count(0));
    EXPECT_EQ(server.events.payloads("remote-connected-count").front(), 0);

    Phone::Options options;
    options.source_ip = "127.0.0.77";
    options.pin = old_pin;
    if (old_pin != new_pin) {
        EXPECT_EQ(server.phones.open(server.port, options)->status(), 401);
    }
    options.pin = new_pin;
    auto fresh = server.phones.open(server.port, options);
    ASSERT_EQ(fresh->status(), 101);
    ASSERT_TRUE(server.events.wait_count(1));
    pusher.set_phones({fresh});
    ASSERT_TRUE(wait_subscribers(*server.state, 1));
    ASSERT_TRUE(pusher.wait_pushed(pusher.pushed() + 30));
    pusher.stop();
    EXPECT_GE(fresh->texts().size(), 10u);
    EXPECT_FALSE(fresh->ended());

    // A second regeneration: the new phone is closed the same way and never
    // forwards the notice either.
    server.state->regenerate_pin();
    const auto ending = fresh->wait_ended();
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->close_frame);
    for (const auto& text : fresh->texts()) EXPECT_NE(text, R"({"type":"pin-changed"})");
}

}  // namespace
}  // namespace tavelmo::remote::testing
