/*
 * Drives the remote AppState and its commands without a server: PIN checks and their locks,
 * sessions and phone counts, the broadcast channel, the listener state and the LAN switch. Lock
 * tests give the state a clock they move by hand, so a minute passes at once, while the listener
 * test waits in real time. The lock tables are lists of steps run in order on one state, each
 * building on the failures left by those before it. Emitted events go to a recorder that the test
 * reads afterwards.
 */
#include "remote/app_state.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "remote/commands.hpp"

namespace tavelmo::remote {
namespace {

using namespace std::chrono_literals;

// The sink keeps a pointer to this object, so the recorder must be declared before the state that
// uses it and outlive it. The mutex is needed because one test emits from eight threads.
struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<std::string, nlohmann::json>> events;
    EventSink sink() {
        return [this](const std::string& name, nlohmann::json payload) {
            std::lock_guard lock(mutex);
            events.emplace_back(name, std::move(payload));
        };
    }
    // Returns copies of the payloads in the order they arrived and leaves out events of other
    // names.
    std::vector<nlohmann::json> counts() {
        std::lock_guard lock(mutex);
        std::vector<nlohmann::json> out;
        for (auto& [name, payload] : events)
            if (name == "remote-connected-count") out.push_back(payload);
        return out;
    }
};

// The returned function shares the offset with the test, so moving it here changes the time seen
// by a state already built. Time starts one hour after the clock's zero point, so going back a
// minute still gives a positive time.
struct ManualClock {
    std::shared_ptr<std::chrono::steady_clock::duration> offset = std::make_shared<std::chrono::steady_clock::duration>();
    Clock clock() {
        return [offset = offset] { return std::chrono::steady_clock::time_point{} + std::chrono::hours(1) + *offset; };
    }
};

// An absent PIN is kept apart from a wrong one, because it reaches check_pin as an empty optional
// and not as text.
enum class Offer { right, wrong, none };

struct Step {
    std::chrono::milliseconds wait;  // clock moves by this much before the attempt
    Offer offer;
    PinCheck expected;
};

struct LockoutCase {
    const char* name;
    // googletest finds this by argument lookup and prints the case name in failures, instead of
    // the raw bytes of the struct.
    friend void PrintTo(const LockoutCase& c, std::ostream* os) { *os << c.name; }
    std::vector<Step> steps;
};

// The repeated steps have no wait, so all of them fall at the same instant of the manual clock.
std::vector<Step> repeat(int times, Offer offer, PinCheck expected) {
    return std::vector<Step>(static_cast<std::size_t>(times), Step{0ms, offer, expected});
}

// Joins step lists so that a case reads in the order it runs. The left side is taken by value and
// extended, which lets several pieces be chained.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const auto W = Offer::wrong;
const auto R = Offer::right;

class Lockout : public ::testing::TestWithParam<LockoutCase> {};

TEST_P(Lockout, Steps) {
    Recorder recorder;
    ManualClock manual;
    AppState state(recorder.sink(), manual.clock());
    const std::string right = state.pin();
    // The PIN is random, so a fixed wrong one could happen to be right. The second value is used
    // just when the PIN is 0000.
    const std::string wrong = right == "0000" ? "0001" : "0000";
    int index = 0;
    for (const Step& step : GetParam().steps) {
        *manual.offset += step.wait;
        // Stays empty for an absent PIN. Otherwise it is a view into one of the two strings above,
        // which live longer than the call.
        std::optional<std::string_view> offered;
        if (step.offer == Offer::right) offered = right;
        if (step.offer == Offer::wrong) offered = wrong;
        EXPECT_EQ(state.check_pin("192.168.1.20", offered), step.expected) << "step " << index;
        ++index;
    }
}

// The fifth failure is still answered as wrong; the lock shows from the next check on. In the
// first case all five fall at 0 ms, so the right PIN is refused at 59999 ms and accepted at 60000.
// In the second, 30 s and 29 s make 59 s, and one more second ends the lock although wrong PINs
// came in between. In the third, the wrong PIN at 60 s counts as one, so four more make five and
// lock again.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lockout,
    ::testing::Values(
        LockoutCase{"locked_for_sixty_seconds_from_the_fifth_failure",
                    repeat(5, W, PinCheck::wrong) + std::vector<Step>{{0ms, R, PinCheck::locked},
                                                                      {59999ms, R, PinCheck::locked},
                                                                      {1ms, R, PinCheck::ok},
                                                                      {0ms, W, PinCheck::wrong}}},
        LockoutCase{"attempts_during_the_lock_neither_count_nor_extend_it",
                    repeat(5, W, PinCheck::wrong) + std::vector<Step>{{30s, W, PinCheck::locked},
                                                                      {29s, W, PinCheck::locked},
                                                                      {1s, R, PinCheck::ok}}},
        LockoutCase{"after_a_lock_the_count_starts_again_at_one",
                    repeat(5, W, PinCheck::wrong) + std::vector<Step>{{60s, W, PinCheck::wrong}} +
                        repeat(4, W, PinCheck::wrong) + repeat(1, R, PinCheck::locked)},
        LockoutCase{"fewer_than_five_failures_never_expire",
                    repeat(4, W, PinCheck::wrong) + std::vector<Step>{{24h, W, PinCheck::wrong},
                                                                      {0ms, R, PinCheck::locked}}},
        LockoutCase{"a_missing_pin_is_a_failure", repeat(5, Offer::none, PinCheck::wrong) + repeat(1, R, PinCheck::locked)},
        LockoutCase{"the_right_pin_clears_the_count",
                    repeat(4, W, PinCheck::wrong) + repeat(1, R, PinCheck::ok) + repeat(5, W, PinCheck::wrong) +
                        repeat(1, W, PinCheck::locked)}),
    [](const auto& info) { return std::string(info.param.name); });

// Guesses spread over many addresses, each below its own lock.
struct BudgetStep {
    std::chrono::milliseconds wait;  // clock moves by this much first
    int attempts;                    // each from an address of its own, never seen before
    Offer offer;
    PinCheck expected;               // the answer to every one of them
    bool regenerate = false;         // a new PIN (and the offers follow it) before the attempts
};

struct BudgetCase {
    const char* name;
    friend void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }
    std::vector<BudgetStep> steps;
};

// Tests the limit that holds for the whole server. Every attempt comes from a new address, so the
// lock per address cannot explain a refusal.
class ServerBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ServerBudget, Steps) {
    ManualClock manual;
    AppState state(nullptr, manual.clock());
    // Runs on through all steps of a case and is not reset, because a repeated address would bring
    // its own failure count into the result.
    int address = 0;
    int index = 0;
    for (const BudgetStep& step : GetParam().steps) {
        *manual.offset += step.wait;
        // Must come before the PIN is read, so that right and wrong offers are measured against
        // the new one.
        if (step.regenerate) state.regenerate_pin();
        const std::string right = state.pin();
        const std::string wrong = right == "0000" ? "0001" : "0000";
        for (int i = 0; i < step.attempts; ++i) {
            const std::string ip = "10.1." + std::to_string(address / 250) + "." + std::to_string(1 + address % 250);
            ++address;
            std::optional<std::string_view> offered;
            if (step.offer == Offer::right) offered = right;
            if (step.offer == Offer::wrong) offered = wrong;
            // Stops at the first mismatch, since the later steps rest on the counts this one
            // should have left.
            ASSERT_EQ(state.check_pin(ip, offered), step.expected) << "step " << index << ", attempt " << i;
        }
        ++index;
    }
}

// Thirty failures within a minute are allowed; the next is still answered as wrong but locks every
// address. In the case of old failures, 20 fall at 0 s, 10 at 30 s and 20 at 60 s. By then the
// first 20 no longer count, which leaves 30, and one more locks. In the case of checks during the
// lock, the 50 at 30 s are not counted, so at 60 s thirty new failures fit and the right PIN
// passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerBudget,
    ::testing::Values(
        BudgetCase{"thirty_failures_lock_nothing", {{0ms, 30, W, PinCheck::wrong}, {0ms, 1, R, PinCheck::ok}}},
        BudgetCase{"the_thirty_first_locks_every_check_for_a_minute",
                   {{0ms, 31, W, PinCheck::wrong},
                    {0ms, 3, R, PinCheck::locked},
                    {0ms, 3, W, PinCheck::locked},
                    {59999ms, 1, R, PinCheck::locked},
                    {1ms, 1, R, PinCheck::ok}}},
        BudgetCase{"checks_during_the_lock_neither_count_nor_extend_it",
                   {{0ms, 31, W, PinCheck::wrong},
                    {30s, 50, W, PinCheck::locked},
                    {30s, 30, W, PinCheck::wrong},
                    {0ms, 1, R, PinCheck::ok}}},
        BudgetCase{"failures_older_than_a_minute_leave_the_budget",
                   {{0ms, 20, W, PinCheck::wrong},
                    {30s, 10, W, PinCheck::wrong},
                    {30s, 20, W, PinCheck::wrong},  // the first twenty are a minute old now
                    {0ms, 1, W, PinCheck::wrong},   // thirty-one within the minute
                    {0ms, 1, R, PinCheck::locked}}},
        BudgetCase{"missing_pins_count_like_wrong_ones",
                   {{0ms, 31, Offer::none, PinCheck::wrong}, {0ms, 1, R, PinCheck::locked}}},
        BudgetCase{"a_new_pin_lifts_the_lock_and_empties_the_budget",
                   {{0ms, 31, W, PinCheck::wrong},
                    {0ms, 30, W, PinCheck::wrong, true},
                    {0ms, 1, R, PinCheck::ok}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailureMap, FullMapDropsTheOldestUnlockedEntryAndNeverALock) {
    ManualClock manual;
    // The third argument limits the failure map to three addresses, so a fourth one forces an
    // entry out. The test makes 14 failures before the minute passes, too few for the server-wide
    // lock to interfere.
    AppState state(nullptr, manual.clock(), 3);
    const std::string wrong = state.pin() == "0000" ? "0001" : "0000";
    for (int i = 0; i < 5; ++i) state.check_pin("10.0.0.1", std::string_view(wrong));  // locked, and the oldest
    *manual.offset += 1ms;
    state.check_pin("10.0.0.2", std::string_view(wrong));
    *manual.offset += 1ms;
    // Three failures stay below the lock, so this entry may be dropped. The steps of 1 ms give the
    // entries a clear order of age.
    for (int i = 0; i < 3; ++i) state.check_pin("10.0.0.3", std::string_view(wrong));
    *manual.offset += 1ms;
    state.check_pin("10.0.0.4", std::string_view(wrong));  // makes room: 10.0.0.2 goes
    EXPECT_EQ(state.failure_entries(), 3u);
    // The locked address was the oldest of all and is still refused, so the entry dropped was the
    // oldest without a lock.
    EXPECT_EQ(state.check_pin("10.0.0.1", state.pin()), PinCheck::locked);
    // 10.0.0.2 starts again from nothing: four more failures lock nothing.
    for (int i = 0; i < 4; ++i) state.check_pin("10.0.0.2", std::string_view(wrong));  // makes room: 10.0.0.3 goes
    // Shows that the earlier failure was forgotten with its entry: one kept failure and four new
    // ones would make five and lock this address.
    EXPECT_EQ(state.check_pin("10.0.0.2", state.pin()), PinCheck::ok);
    // A lock that has run out locks nothing and may go like any other.
    *manual.offset += 60s;
    // Two further addresses go into a map of three, with the first address's lock now expired. The
    // size must still be three afterwards.
    state.check_pin("10.0.0.5", std::string_view(wrong));
    state.check_pin("10.0.0.6", std::string_view(wrong));
    EXPECT_EQ(state.failure_entries(), 3u);
    EXPECT_EQ(state.check_pin("10.0.0.1", state.pin()), PinCheck::ok);
}

TEST(FailureMap, TenThousandAddressesAtMost) {
    ManualClock manual;
    AppState state(nullptr, manual.clock());
    const std::string wrong = state.pin() == "0000" ? "0001" : "0000";
    // More addresses than the default limit, so the map has to fill up and then drop entries. The
    // equality after the loop shows that it filled and did not shrink below the limit.
    constexpr int addresses = 10300;
    for (int i = 0; i < addresses; ++i) {
        // Thirty failures a minute: never the server-wide lock.
        if (i % 30 == 0) *manual.offset += 61s;
        // Writes the number in base 256 over three octets, so no address repeats: 10299 is 40
        // times 256 plus 59 and gives 10.0.40.59.
        const std::string ip = "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                               std::to_string(i % 256);
        ASSERT_EQ(state.check_pin(ip, std::string_view(wrong)), PinCheck::wrong) << i;
        // Checked after each insertion, so going over the limit for a moment fails too.
        ASSERT_LE(state.failure_entries(), AppState::default_failure_map_limit);
    }
    EXPECT_EQ(state.failure_entries(), AppState::default_failure_map_limit);
}

TEST(Listener, WaitEndsWhenTheServerListensWhereTheSwitchAsksOrGivesUp) {
    AppState state(nullptr);
    // Nothing has been reported yet, so the wait runs out and returns the state as it stands.
    EXPECT_EQ(state.wait_listener(50ms).kind, ListenerState::Kind::starting);
    state.set_listener({ListenerState::Kind::listening, false, "127.0.0.1:7878", ""});
    // The switch is still off, so listening on loopback is what it asks for and ends the wait.
    EXPECT_EQ(state.wait_listener(5s).address, "127.0.0.1:7878");
    state.open_lan();
    // Still on loopback: not what the switch asks, so the wait runs out.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(state.wait_listener(100ms).lan);
    // Shows that the wait lasted its full time, and did not return early with the old loopback
    // state.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
    // Reports from a second thread while this one waits. The first report already has the LAN flag
    // but is still starting, so it must not end the wait; the second, listening on the LAN, does.
    std::thread server([&] {
        std::this_thread::sleep_for(50ms);
        state.set_listener({ListenerState::Kind::starting, true, "", ""});
        std::this_thread::sleep_for(50ms);
        state.set_listener({ListenerState::Kind::listening, true, "0.0.0.0:7878", ""});
    });
    const ListenerState moved = state.wait_listener(5s);
    server.join();
    EXPECT_EQ(moved.kind, ListenerState::Kind::listening);
    EXPECT_EQ(moved.address, "0.0.0.0:7878");
    // A failure ends the wait as well, and the reason comes back with the state.
    state.set_listener({ListenerState::Kind::failed, true, "", "port in use"});
    EXPECT_EQ(state.wait_listener(5s).reason, "port in use");
}

struct TrimCase {
    const char* name;
    friend void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }
    // A function rather than fixed text, because the PIN is known only once the test has created
    // its state.
    std::function<std::string(const std::string& pin)> offer;
    PinCheck expected;
};

// Rewrites ASCII digits as Arabic-Indic ones in UTF-8, two bytes each. The digit 7 becomes code
// point 0x0667: its upper bits 0x19 give the lead byte 0xD9, and its lower six bits 0x27 give
// 0xA7. The input must hold digits only.
std::string arabic_indic(const std::string& digits) {
    std::string out;
    for (char d : digits) {
        const char32_t c = 0x0660 + (d - '0');
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Both texts are captured by value, since the function runs long after these parameters are gone.
TrimCase around(const char* name, std::string before, std::string after, PinCheck expected) {
    return {name, [before, after](const std::string& pin) { return before + pin + after; }, expected};
}

class PinText : public ::testing::TestWithParam<TrimCase> {};

TEST_P(PinText, TrimmedOfUnicodeSpaceOnly) {
    AppState state(nullptr);
    EXPECT_EQ(state.check_pin("10.0.0.1", GetParam().offer(state.pin())), GetParam().expected);
}

// Covers both sides of the trimming rule. Unicode white space around the PIN is dropped, including
// the no-break space and the ideographic space. A zero width space does not have that property and
// stays, so the PIN is wrong. Space inside the PIN is not removed, and digits of another script do
// not count as equal to ASCII ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, PinText,
    ::testing::Values(
        around("exact", "", "", PinCheck::ok), around("space_before_line_break_after", " ", "\n", PinCheck::ok),
        around("tabs_and_carriage_return", "\t\t", "\r\n", PinCheck::ok),
        around("no_break_and_ideographic_space", "\u00A0", "\u3000", PinCheck::ok),
        around("line_separator_and_next_line", "\u2028", "\u0085", PinCheck::ok),
        around("zero_width_space_is_not_white_space", "\u200B", "", PinCheck::wrong),
        around("extra_digit", "", "0", PinCheck::wrong),
        TrimCase{"space_inside", [](const std::string& pin) { return pin.substr(0, 2) + " " + pin.substr(2); },
                 PinCheck::wrong},
        TrimCase{"arabic_indic_digits", arabic_indic, PinCheck::wrong}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppState, FailuresAreCountedPerAddress) {
    AppState state(nullptr);
    const std::string wrong = state.pin() == "0000" ? "1111" : "0000";
    for (int i = 0; i < 5; ++i) state.check_pin("10.0.0.7", std::string_view(wrong));
    EXPECT_EQ(state.check_pin("10.0.0.7", state.pin()), PinCheck::locked);
    EXPECT_EQ(state.check_pin("10.0.0.8", state.pin()), PinCheck::ok);
    // Four failures, one short of a lock. The next two checks show that neither a failure nor an
    // earlier success at another address changes this count.
    for (int i = 0; i < 4; ++i) state.check_pin("10.0.0.9", std::string_view(wrong));
    EXPECT_EQ(state.check_pin("10.0.0.8", std::string_view(wrong)), PinCheck::wrong);
    EXPECT_EQ(state.check_pin("10.0.0.9", state.pin()), PinCheck::ok);  // its own right PIN clears only its count
    EXPECT_EQ(state.check_pin("10.0.0.7", state.pin()), PinCheck::locked);
}

TEST(AppState, RegenerationClearsLocksAdvancesGenerationAndTellsNewPhonesOnly) {
    Recorder recorder;
    AppState state(recorder.sink());
    const std::string wrong = state.pin() == "0000" ? "1111" : "0000";
    for (int i = 0; i < 5; ++i) state.check_pin("10.0.0.7", std::string_view(wrong));
    const auto old_session = state.register_session(state.pin_generation());
    // Must subscribe before the PIN changes, because the channel keeps nothing for later
    // listeners.
    auto listener = state.channel().subscribe();

    const std::string fresh = state.regenerate_pin();
    EXPECT_EQ(fresh, state.pin());
    // The generation began at zero, the value the session above was registered with. That session
    // now belongs to an older generation.
    EXPECT_EQ(state.pin_generation(), 1u);
    EXPECT_EQ(state.check_pin("10.0.0.7", fresh), PinCheck::ok);  // the lock went with the old PIN
    // The old session is still registered but no longer counted.
    EXPECT_EQ(recorder.counts(), std::vector<nlohmann::json>{0});
    auto notice = listener->take();
    ASSERT_EQ(notice.kind, Broadcast::Taken::Kind::text);
    EXPECT_EQ(*notice.text, R"({"type":"pin-changed"})");
    // Comes last, so that nothing it emits can enter the counts checked above.
    state.unregister_session(old_session);
}

TEST(AppState, PhoneCountsReachTheSinkInTheOrderComputed) {
    Recorder recorder;
    AppState state(recorder.sink());
    std::vector<std::thread> threads;
    // Eight threads register 100 sessions each and ask for the count after each one, so 800 counts
    // must arrive.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                state.register_session(0);
                state.emit_phone_count();
            }
        });
    for (auto& thread : threads) thread.join();
    const auto counts = recorder.counts();
    ASSERT_EQ(counts.size(), 800u);
    // Equal neighbours are allowed, because two threads may both register before either one emits.
    // A smaller value after a larger one would mean that counts were computed in one order and
    // delivered in another.
    for (std::size_t i = 1; i < counts.size(); ++i)
        ASSERT_LE(counts[i - 1].get<int>(), counts[i].get<int>()) << "at " << i;
    // The thread that registers last emits after all 800 sessions exist, and the counts do not
    // fall, so the final one is 800.
    EXPECT_EQ(counts.back(), 800);
}

TEST(AppState, SessionIdsCountUpFromZero) {
    AppState state(nullptr);
    EXPECT_EQ(state.register_session(0), 0u);
    EXPECT_EQ(state.register_session(0), 1u);
    EXPECT_EQ(state.register_session(0), 2u);
}

TEST(AppState, LanSwitchWakesWatchersOnlyOnTheFirstChange) {
    AppState state(nullptr);
    std::atomic<int> woken{0};
    state.add_lan_watcher([&] { ++woken; });
    EXPECT_FALSE(state.lan());
    EXPECT_TRUE(remote_open_lan(state).is_null());
    EXPECT_TRUE(state.lan());
    // The switch is already on, so this call changes nothing and the watcher stays at one wake.
    remote_open_lan(state);
    EXPECT_EQ(woken.load(), 1);
}

// The thresholds leave wide room for chance. With even draws, 3000 out of 10000 values give about
// 2590 different ones, well above 2000, and a leading digit that never appears is practically
// impossible.
TEST(NewPin, FourDigitsCoveringTheWholeRange) {
    std::set<char> leading;
    std::set<std::string> seen;
    for (int i = 0; i < 3000; ++i) {
        const std::string pin = new_pin();
        ASSERT_EQ(pin.size(), 4u);
        for (char c : pin) ASSERT_TRUE(c >= '0' && c <= '9') << pin;
        leading.insert(pin[0]);
        seen.insert(pin);
    }
    EXPECT_EQ(leading.size(), 10u);  // leading zeros included
    EXPECT_GT(seen.size(), 2000u);   // not a handful of values repeated
}

struct PushCase {
    const char* name;
    friend void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
    nlohmann::json args;
    std::string error;  // empty: success
};

class PushState : public ::testing::TestWithParam<PushCase> {};

TEST_P(PushState, SendsTheTextUnchangedOrRefuses) {
    AppState state(nullptr);
    // The phone must subscribe before the push, or it would find nothing even on success.
    auto phone = state.channel().subscribe();
    const auto result = remote_push_state(state, GetParam().args);
    if (GetParam().error.empty()) {
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_TRUE(result.value().is_null());
        auto taken = phone->take();
        ASSERT_EQ(taken.kind, Broadcast::Taken::Kind::text);
        // Compares the exact text, spaces included, so parsing the payload and writing it out
        // again would fail here.
        EXPECT_EQ(*taken.text, GetParam().args["payload"].get<std::string>());
    } else {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), GetParam().error);
        // A refused push must leave the channel untouched, not just return an error.
        EXPECT_EQ(phone->take().kind, Broadcast::Taken::Kind::empty);
    }
}

// The first payload has uneven spacing that a JSON round trip would lose, and the second is not
// JSON at all. Both must pass unchanged. The failing cases tell a missing payload apart from one
// of the wrong type, each with its own message.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushState,
    ::testing::Values(PushCase{"text_sent_as_is", {{"payload", "{ \"type\" : \"delta\" , \"x\":1 }"}}, ""},
                      PushCase{"not_json_still_sent", {{"payload", "not json \xD8\xA7"}}, ""},
                      PushCase{"missing", nlohmann::json::object(), "remote_push_state: missing 'payload'"},
                      PushCase{"number", {{"payload", 5}}, "remote_push_state: 'payload' must be a string"},
                      PushCase{"object", {{"payload", {{"type", "delta"}}}},
                               "remote_push_state: 'payload' must be a string"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PushState, WithoutPhonesNothingIsKeptForLaterOnes) {
    AppState state(nullptr);
    // A push with nobody listening still succeeds, so the caller does not have to check for phones
    // first.
    ASSERT_TRUE(remote_push_state(state, {{"payload", "lost"}}).ok());
    auto phone = state.channel().subscribe();
    EXPECT_EQ(phone->take().kind, Broadcast::Taken::Kind::empty);
}

TEST(LocalIp, AnswersANonLoopbackIpv4AddressOrTheLoopbackFallback) {
    const std::string ip = get_local_ip();
    in_addr parsed{};
    // inet_pton returns 1 only for a valid dotted address, so an empty or malformed answer fails
    // here.
    ASSERT_EQ(inet_pton(AF_INET, ip.c_str(), &parsed), 1) << ip;
    if (ip != "127.0.0.1") {
        // After conversion to host order the top eight bits are the first octet. This rules out
        // the whole 127 block, not just the one fallback address.
        EXPECT_NE(ntohl(parsed.s_addr) >> 24, 127u) << ip;
    }
}

}  // namespace
}  // namespace tavelmo::remote
