// Phone-remote figures: broadcast latency from remote_push_state to the last
// of N phones (N = 1, 50, 200) for a 2 KB delta and a 2 MB full state, the
// server's memory per connected phone, and its memory during a storm of
// "request-state" commands from one phone.
//
// The server runs in a child process so its resident memory is measured
// alone; the phones are Beast clients in this process. Run: ./bench_remote
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "remote/app_state.hpp"
#include "remote/commands.hpp"
#include "remote/server.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using tavelmo::remote::AppState;
using tavelmo::remote::RemoteServer;
using tavelmo::remote::ServerOptions;

namespace {

// Crosses the command pipe as raw bytes. Both ends are the same binary after a fork, so the layout
// agrees, and each command is written and read as one whole struct.
struct Command {
    char op;  // 'p': push a text of `size` bytes; 'n': answer the full states pushed so far; 'q': quit
    std::uint32_t size;
};

// `field` must include its colon, since it is matched as a prefix and cut off by length. From
// "VmRSS:   5120 kB", stol skips the blanks, stops before the unit and gives 5120. Answers -1 when
// the process or the field is not there.
long status_kib(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return -1;
}

long rss_kib(pid_t pid) { return status_kib(pid, "VmRSS:"); }
long peak_rss_kib(pid_t pid) { return status_kib(pid, "VmHWM:"); }
// Writing 5 to clear_refs makes Linux lower VmHWM to the present resident size, so a later
// peak_rss_kib covers only what came after this call.
void reset_peak_rss(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

constexpr std::size_t full_state_size = 2 * 1024 * 1024;

// Stands in for the operator window: every "request-state" that reaches it
// is answered with a freshly built full state, one at a time, as the window
// does without coalescing.
class Operator {
public:
    // Takes a reference to the pointer because the AppState is built after this object: its
    // callback needs the Operator first. The pointer must be set before the first request(), as
    // run() dereferences it without a check.
    explicit Operator(AppState*& state) : m_state(state), m_thread([this] { run(); }) {}
    // Requests still waiting are dropped, because run() tests m_quit before the count. A push
    // under way is finished first, since join() waits for it.
    ~Operator() {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // Only counts and wakes the worker, so the server's callback returns without waiting for a 2
    // MB state to be built.
    void request() {
        {
            std::lock_guard lock(m_mutex);
            ++m_requests;
        }
        m_changed.notify_all();
    }
    // Counts completed answers to requests. Texts pushed by the 'p' command go another way and are
    // not included.
    std::uint32_t pushed() const { return m_pushed.load(); }

private:
    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_quit || m_requests > 0; });
            if (m_quit) return;
            --m_requests;
            // The lock is released during the push so that request() can go on counting. Three
            // requests arriving meanwhile leave m_requests at 3 and cause three more full pushes,
            // none merged.
            lock.unlock();
            tavelmo::remote::remote_push_state(*m_state, {{"payload", std::string(full_state_size, 's')}}).ok();
            ++m_pushed;
            lock.lock();
        }
    }
    AppState*& m_state;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_requests = 0;
    bool m_quit = false;
    std::atomic<std::uint32_t> m_pushed{0};
    // Declared last: members are initialised in this order, and the thread uses the mutex, the
    // condition and the counters as soon as it starts.
    std::thread m_thread;
};

// The child's whole life: start the server, report port and PIN, then obey commands until 'q' or
// the end of the pipe.
[[noreturn]] void run_server(int command_fd, int reply_fd) {
    AppState* raw_state = nullptr;
    Operator window(raw_state);
    auto state = std::make_shared<AppState>([&window](const std::string& event, const nlohmann::json& payload) {
        if (event == "remote-cmd" && payload.value("cmd", "") == "request-state") window.request();
    });
    // Has to come before server.start(), since from then on a phone's command can wake the
    // Operator, which follows this pointer.
    raw_state = state.get();
    ServerOptions options;
    options.port = 0;
    options.log = [](auto, const std::string&) {};
    RemoteServer server(state, options);
    server.start();
    while (!server.listening_port()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string pin = state->pin();
    // The parent reads exactly these two items in this order, two bytes of port and then four of
    // PIN, with no separator between them.
    const std::uint16_t port = *server.listening_port();
    (void)!write(reply_fd, &port, sizeof port);
    (void)!write(reply_fd, pin.data(), 4);
    // Both texts are built once, ahead of the timed pushes, so a push has only to copy its text
    // into the JSON value.
    std::string texts[2] = {std::string(2 * 1024, 'd'), std::string(full_state_size, 'f')};
    Command command{};
    // A closed pipe gives a read of 0, which ends the loop as 'q' does, so the server also stops
    // when the parent has gone.
    while (read(command_fd, &command, sizeof command) == static_cast<ssize_t>(sizeof command)) {
        if (command.op == 'q') break;
        if (command.op == 'n') {
            const std::uint32_t pushed = window.pushed();
            (void)!write(reply_fd, &pushed, sizeof pushed);
            continue;
        }
        // The size only selects one of the two prepared texts: 2048 gives the 2 KB one, 2097152
        // the 2 MB one.
        const std::string& text = command.size > 4096 ? texts[1] : texts[0];
        tavelmo::remote::remote_push_state(*state, {{"payload", text}}).ok();
    }
    server.stop();
    // Leaves without running destructors or exit handlers, so the Operator's thread is not joined
    // here.
    _exit(0);
}

// Collects when each push has reached all phones; entry k belongs to the k-th push of one round.
// The vectors hold atomics and so keep the size given here.
struct Arrivals {
    explicit Arrivals(std::size_t pushes, int phones) : count(pushes), done(pushes), last(pushes), phones(phones) {}
    std::vector<std::atomic<int>> count;
    std::vector<std::atomic<bool>> done;  // set once `last` holds the last phone's time
    // Needs no atomic of its own: only the phone that completes the count writes an entry, and
    // main reads it after seeing `done`.
    std::vector<Clock::time_point> last;
    int phones;
};

// Must be owned by a shared_ptr, because each pending handler holds one to keep the phone alive
// until it has run.
class BenchPhone : public std::enable_shared_from_this<BenchPhone> {
public:
    // The strand keeps one phone's read and write handlers from running at once, although four
    // threads run the io_context.
    BenchPhone(asio::io_context& ioc, Arrivals& arrivals) : m_ws(asio::make_strand(ioc)), m_arrivals(arrivals) {}
    // Each phone from an address of its own, as on a real network (the
    // server holds at most 32 connections per address).
    bool connect(std::uint16_t port, const std::string& pin, int index) {
        beast::error_code ec;
        auto& socket = m_ws.next_layer();
        socket.open(tcp::v4(), ec);
        socket.set_option(asio::socket_base::reuse_address(true), ec);
        socket.bind(tcp::endpoint(asio::ip::make_address("127.0.1." + std::to_string(1 + index % 250)), 0), ec);
        if (ec) return false;
        socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        if (ec) return false;
        m_ws.read_message_max(64 * 1024 * 1024);
        m_ws.handshake("127.0.0.1", "/ws?pin=" + pin, ec);
        return !ec;
    }
    void read() {
        m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            // async_read appends to the buffer, so without this each message would stay in memory
            // in front of the next.
            self->m_buffer.consume(self->m_buffer.size());
            const auto now = Clock::now();
            // Nothing in the message is looked at: a phone's n-th message is taken to be the
            // round's n-th push.
            const std::size_t index = self->m_received++;
            Arrivals& arrivals = self->m_arrivals;
            // With 50 phones, the fiftieth arrival gets 49 back from fetch_add, and 49 + 1
            // matches. Messages beyond the expected pushes are read but not counted.
            if (index < arrivals.count.size() && arrivals.count[index].fetch_add(1) + 1 == arrivals.phones) {
                arrivals.last[index] = now;
                // Stored after `last`, so whoever sees true also sees the finished time.
                arrivals.done[index].store(true);
            }
            self->read();
        });
    }
    // Drops the TCP connection without a WebSocket closing handshake. main calls it once the
    // io_context's threads are joined, when no handler can be using the socket.
    void close() {
        beast::error_code ec;
        beast::get_lowest_layer(m_ws).close(ec);
    }
    // Sends "request-state" back to back, beside the reads, until `until`;
    // `done` is set with the number sent.
    void storm(Clock::time_point until, std::atomic<long>& done) {
        // Posted to the strand because this phone's read handlers may already be running on
        // another thread.
        asio::post(m_ws.get_executor(), [self = shared_from_this(), until, &done] { self->storm_next(until, done); });
    }

private:
    void storm_next(Clock::time_point until, std::atomic<long>& done) {
        if (Clock::now() >= until) return done.store(static_cast<long>(m_stormed));
        m_ws.text(true);
        // A stream allows one write at a time, so the next begins only in this one's handler. The
        // buffer points to a static text that outlives every write.
        m_ws.async_write(asio::buffer(request_state), [self = shared_from_this(), until, &done](beast::error_code ec,
                                                                                                 std::size_t) {
            // A failed write also reports the count; main waits for `done` and would otherwise
            // never go on.
            if (ec) return done.store(static_cast<long>(self->m_stormed));
            ++self->m_stormed;
            self->storm_next(until, done);
        });
    }
    static constexpr std::string_view request_state = R"({"cmd":"request-state"})";
    std::size_t m_stormed = 0;
    websocket::stream<tcp::socket> m_ws;
    beast::flat_buffer m_buffer;
    Arrivals& m_arrivals;
    std::size_t m_received = 0;
};

// Takes a copy to sort, leaving the caller's order alone. Needs at least one value, as size() - 1
// would wrap on none. For 300 values p = 0.99 gives 296.51, so index 296; for 30 it gives 29.21,
// index 29, which is the slowest push.
double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, static_cast<std::size_t>(p * (values.size() - 1) + 0.5));
    return values[index];
}

}  // namespace

int main() {
    int commands[2], replies[2];
    if (pipe(commands) != 0 || pipe(replies) != 0) return 1;
    // Forked before any thread exists, so the child starts with a single thread and no locks held
    // by others.
    const pid_t child = fork();
    if (child == 0) {
        // Each side closes the ends it does not use; otherwise a process would hold a write end of
        // the pipe it reads and never see it close.
        close(commands[1]);
        close(replies[0]);
        run_server(commands[0], replies[1]);
    }
    close(commands[0]);
    close(replies[1]);
    std::uint16_t port = 0;
    char pin_text[4];
    // Blocks until the server listens, and fails if the child ends before reporting. The PIN has
    // no terminating zero, hence the explicit length below.
    if (read(replies[0], &port, sizeof port) != sizeof port || read(replies[0], pin_text, 4) != 4) return 1;
    const std::string pin(pin_text, 4);

    const auto send_command = [&](char op, std::uint32_t size) {
        Command command{op, size};
        (void)!write(commands[1], &command, sizeof command);
    };

    std::printf("phone-remote broadcast: time from remote_push_state to the last phone's full text\n");
    std::printf("%-8s %-10s %8s %12s %12s\n", "phones", "text", "pushes", "median ms", "p99 ms");

    for (const int phones : {1, 50, 200}) {
        for (const std::uint32_t size : {2u * 1024u, 2u * 1024u * 1024u}) {
            const std::size_t pushes = size > 4096 ? 30 : 300;
            Arrivals arrivals(pushes, phones);
            asio::io_context ioc;
            // The phones connect with blocking calls, so at first the io_context has no work and
            // run() would return at once without this guard.
            auto guard = asio::make_work_guard(ioc);
            std::vector<std::thread> threads;
            for (int t = 0; t < 4; ++t) threads.emplace_back([&] { ioc.run(); });
            std::vector<std::shared_ptr<BenchPhone>> open;
            // Read before this round's phones connect, so the later difference is what their
            // connections cost.
            const long idle_rss = rss_kib(child);
            for (int i = 0; i < phones; ++i) {
                auto phone = std::make_shared<BenchPhone>(ioc, arrivals);
                if (!phone->connect(port, pin, i)) {
                    std::fprintf(stderr, "phone %d could not connect\n", i);
                    return 1;
                }
                open.push_back(phone);
            }
            for (auto& phone : open) phone->read();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every session subscribed
            if (phones > 1 && size < 4096) {
                const long connected_rss = rss_kib(child);
                std::printf("memory: server %ld KiB before, %ld KiB with %d phones: %.1f KiB per phone\n", idle_rss,
                            connected_rss, phones, static_cast<double>(connected_rss - idle_rss) / phones);
            }
            const long before_rss = rss_kib(child);
            std::vector<double> latencies;
            for (std::size_t k = 0; k < pushes; ++k) {
                // Only one push is under way at a time, which keeps index k in step with the
                // phones' counts. The figure includes the trip through the command pipe, and both
                // times come from this process's clock.
                const auto start = Clock::now();
                send_command('p', size);
                while (!arrivals.done[k].load()) std::this_thread::yield();
                latencies.push_back(std::chrono::duration<double, std::milli>(arrivals.last[k] - start).count());
            }
            std::printf("%-8d %-10s %8zu %12.3f %12.3f\n", phones, size > 4096 ? "2 MB" : "2 KB", pushes,
                        percentile(latencies, 0.5), percentile(latencies, 0.99));
            if (size > 4096) {
                const long after_rss = rss_kib(child);
                std::printf("         server memory across %zu 2 MB pushes to %d phones: %+ld KiB\n", pushes, phones,
                            after_rss - before_rss);
            }
            guard.reset();
            // The phones always have a read pending, so releasing the guard alone would not end
            // run(); stop() does, and the threads can then be joined.
            ioc.stop();
            for (auto& thread : threads) thread.join();
            for (auto& phone : open) phone->close();
            // Gives the server time to drop the closed connections before the next round reads its
            // idle memory.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    // The storm: one phone sends "request-state" as fast as it can for five
    // seconds while ten phones read everything and one phone reads nothing.
    {
        constexpr int readers = 10;
        // With zero pushes no arrival is counted or timed; the phones only drain what they are
        // sent.
        Arrivals arrivals(0, readers);
        asio::io_context ioc;
        auto guard = asio::make_work_guard(ioc);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) threads.emplace_back([&] { ioc.run(); });
        std::vector<std::shared_ptr<BenchPhone>> open;
        // Twelve phones: 0 to 9 only read, 10 sends the storm and reads too, and 11 stays silent.
        for (int i = 0; i < readers + 2; ++i) {
            auto phone = std::make_shared<BenchPhone>(ioc, arrivals);
            if (!phone->connect(port, pin, i)) {
                std::fprintf(stderr, "storm phone %d could not connect\n", i);
                return 1;
            }
            open.push_back(phone);
        }
        for (int i = 0; i < readers + 1; ++i) open[i]->read();  // the last one never reads
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long before = rss_kib(child);
        reset_peak_rss(child);
        const auto start = Clock::now();
        std::atomic<bool> storming{true};
        // Written by the sampler alone and read after its join, so a plain long is enough. Samples
        // 20 ms apart can miss a short spike, which the kernel's own peak figure still holds.
        long highest = before;
        std::thread sampler([&] {
            while (storming) {
                highest = std::max(highest, rss_kib(child));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // -1 means still storming, as 0 is a possible result when the first write fails.
        std::atomic<long> sent{-1};
        open[readers]->storm(start + std::chrono::seconds(5), sent);
        while (sent.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        storming = false;
        sampler.join();
        // Nothing else has been sent on the reply pipe since the PIN, so the next four bytes are
        // this answer.
        send_command('n', 0);
        std::uint32_t pushed = 0;
        if (read(replies[0], &pushed, sizeof pushed) != sizeof pushed) return 1;
        const long peak = peak_rss_kib(child);
        std::printf("request storm: %ld \"request-state\" in 5 s from one phone -> %u full states of 2 MB pushed\n",
                    sent.load(), pushed);
        std::printf("         server memory %ld KiB before; peak %ld KiB (sampled %ld KiB); %ld KiB one second after\n",
                    before, peak, highest, rss_kib(child));
        guard.reset();
        ioc.stop();
        for (auto& thread : threads) thread.join();
        for (auto& phone : open) phone->close();
    }

    send_command('q', 0);
    int status = 0;
    waitpid(child, &status, 0);
    return 0;
}
