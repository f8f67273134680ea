/*
 * Drives the broadcast channel from outside: receivers subscribe, texts are sent, and take()
 * drains them one at a time. The tests compare what comes out with what was sent, and watch
 * held_count() and held_bytes() to see when the channel lets go of a text. A text stays held while
 * a subscribed receiver has yet to take it, and equal texts share their storage. A receiver that
 * falls more than 64 texts behind is cut off instead of holding the channel back.
 */
#include "remote/broadcast.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tavelmo::remote {
namespace {

using Kind = Broadcast::Taken::Kind;

// Stops at the first result that is not a text. Empty and lagged both end the loop, so a test that
// must tell them apart checks lagged() or the kind itself.
std::vector<std::string> take_all(Broadcast::Receiver& receiver) {
    std::vector<std::string> out;
    for (;;) {
        auto taken = receiver.take();
        if (taken.kind != Kind::text) break;
        out.push_back(*taken.text);
    }
    return out;
}

TEST(Broadcast, SendWithoutSubscriberIsDroppedNotKept) {
    Broadcast channel;
    EXPECT_FALSE(channel.send("early"));
    auto receiver = channel.subscribe();
    EXPECT_EQ(receiver->take().kind, Kind::empty);
    EXPECT_TRUE(channel.send("later"));
    EXPECT_EQ(take_all(*receiver), std::vector<std::string>{"later"});
}

// A phone that lags while the same full state is pushed again and again.
TEST(Broadcast, RepeatedTextsAreHeldOnceAndStillReachEveryReceiverWhole) {
    Broadcast channel;
    auto lagging = channel.subscribe();
    auto reading = channel.subscribe();
    const std::string full(1024 * 1024, 'f');
    std::string other = full;
    other.back() = 'g';  // the same size, not the same text
    std::vector<std::string> sent;
    // 64 rounds are the most that the lagging receiver can leave untaken without being cut off.
    for (int i = 0; i < 64; ++i) {
        // The 32 odd rounds send short deltas, 31 even rounds the full state, and round 62 the
        // other text of equal size, so matching by size alone would show up as a wrong text.
        sent.push_back(i == 62 ? other : i % 2 ? std::string("delta ") + std::to_string(i) : full);
        channel.send(sent.back());
        ASSERT_EQ(reading->take().kind, Kind::text);
    }
    EXPECT_EQ(channel.held_count(), 64u);
    // The 32 deltas add up to 251 bytes, well within the spare 1000.
    EXPECT_LT(channel.held_bytes(), 2 * full.size() + 1000);  // the full state once, not 31 times, and the other
    std::vector<std::string> got = take_all(*lagging);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(channel.held_bytes(), 0u);
}

struct LagCase {
    const char* name;
    // GoogleTest finds this by argument lookup and prints the case name in place of the raw bytes
    // of the struct.
    friend void PrintTo(const LagCase& c, std::ostream* os) { *os << c.name; }
    int untaken;
    bool lags;
};

class BroadcastLag : public ::testing::TestWithParam<LagCase> {};

// A receiver holds up to 64 untaken texts; the 65th makes it lag, for good.
TEST_P(BroadcastLag, BoundaryAt64) {
    Broadcast channel;
    auto slow = channel.subscribe();
    auto fast = channel.subscribe();
    std::vector<std::string> sent;
    for (int i = 0; i < GetParam().untaken; ++i) {
        sent.push_back("text " + std::to_string(i));
        channel.send(sent.back());
        ASSERT_EQ(*fast->take().text, sent.back());  // a reader that keeps up never lags
    }
    EXPECT_EQ(slow->lagged(), GetParam().lags);
    if (GetParam().lags) {
        EXPECT_EQ(slow->take().kind, Kind::lagged);
        // The second take shows that the state sticks: taking does not bring the receiver back or
        // hand out older texts.
        EXPECT_EQ(slow->take().kind, Kind::lagged);
    } else {
        EXPECT_EQ(take_all(*slow), sent);
    }
    EXPECT_FALSE(fast->lagged());
}

INSTANTIATE_TEST_SUITE_P(Cases, BroadcastLag,
                         ::testing::Values(LagCase{"sixty_three", 63, false}, LagCase{"sixty_four", 64, false},
                                           LagCase{"sixty_five", 65, true}, LagCase{"two_hundred", 200, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Broadcast, EveryReceiverGetsTheSameBufferInOneOrder) {
    Broadcast channel;
    auto first = channel.subscribe();
    auto second = channel.subscribe();
    const std::string big(1 << 20, 'x');
    channel.send("a");
    channel.send(big);
    channel.send("c");
    for (int i = 0; i < 3; ++i) {
        auto one = first->take();
        auto two = second->take();
        ASSERT_EQ(one.kind, Kind::text);
        // Stored once, handed to every phone: the same bytes, not a copy.
        EXPECT_EQ(one.text.get(), two.text.get());
    }
}

TEST(Broadcast, TextsAreReleasedOnceEveryReceiverTookThem) {
    Broadcast channel;
    auto first = channel.subscribe();
    {
        auto second = channel.subscribe();
        for (int i = 0; i < 10; ++i) channel.send(std::to_string(i));
        take_all(*first);
        EXPECT_EQ(channel.held_count(), 10u);  // the second receiver still owes them
        // The first receiver has drained all ten, so this single take releases the oldest text and
        // leaves nine.
        second->take();
        EXPECT_EQ(channel.held_count(), 9u);
    }
    // A receiver that goes away gives up its claim on what it never took.
    EXPECT_EQ(channel.held_count(), 0u);
    auto late = channel.subscribe();
    channel.send("x");
    take_all(*first);
    EXPECT_EQ(channel.held_count(), 1u);
    take_all(*late);
    EXPECT_EQ(channel.held_count(), 0u);
}

TEST(Broadcast, WakesEachSubscriberOnSendAndForgetsDroppedOnes) {
    Broadcast channel;
    std::atomic<int> woken{0};
    auto kept = channel.subscribe([&] { ++woken; });
    // The returned receiver is a temporary that dies with this statement. If its callback were
    // still called, the sum would be 202 and not 2.
    channel.subscribe([&] { woken += 100; });  // dropped at once
    EXPECT_EQ(channel.subscriber_count(), 1u);
    channel.send("one");
    channel.send("two");
    EXPECT_EQ(woken.load(), 2);
}

TEST(Broadcast, ConcurrentSendersKeepOneGlobalOrderForAllReceivers) {
    Broadcast channel;
    std::vector<std::shared_ptr<Broadcast::Receiver>> receivers;
    // The four senders make 40 texts in all, below the limit of 64, so no receiver lags though
    // none is drained until the senders have finished.
    for (int i = 0; i < 4; ++i) receivers.push_back(channel.subscribe());
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s)
        senders.emplace_back([&, s] {
            for (int i = 0; i < 10; ++i) channel.send(std::to_string(s) + ":" + std::to_string(i));
        });
    for (auto& sender : senders) sender.join();
    // How the senders interleave differs from run to run, so the first receiver's order serves as
    // the reference for the others.
    const auto reference = take_all(*receivers[0]);
    // Without the size check, receivers that all came back empty would count as equal.
    ASSERT_EQ(reference.size(), 40u);
    for (std::size_t r = 1; r < receivers.size(); ++r) EXPECT_EQ(take_all(*receivers[r]), reference);
}

}  // namespace
}  // namespace tavelmo::remote
