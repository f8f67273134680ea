/*
 * Runs the single-instance lock over a real Unix socket in a fresh folder for each test. The first
 * holder takes the socket and gets a callback for later launches, which pass their arguments and
 * working folder to it as one line of JSON. The cases cover that handover, a leftover socket file
 * that must be replaced, and a peer with another uid that must be ignored. Whatever reaches the
 * callback needs the default main context to turn, so the tests wait through spin_until and never
 * with a plain sleep.
 */
#include "single_instance.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

namespace tavelmo {
namespace {

namespace fs = std::filesystem;

class SingleInstance : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavelmo-si-XXXXXX";
        m_dir = mkdtemp(pattern);
        // mkdtemp makes the folder for its owner only (0700); without this the child that changes
        // its uid could not reach the socket path at all.
        chmod(m_dir.c_str(), 0777);
        m_path = m_dir + "/com.tavelmo.app.sock";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs the main context until `done` holds or two seconds pass.
    template <typename Pred>
    bool spin_until(Pred done) {
        // The iterations do not block, so the deadline is looked at about every millisecond even
        // when no event comes.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    }

    std::string m_dir, m_path;
};

TEST_F(SingleInstance, SecondLaunchHandsItsArgumentsOver) {
    std::vector<SecondLaunch> received;
    std::unique_ptr<SingleInstanceLock> first;
    auto outcome = SingleInstanceLock::acquire(m_path, {{}, "/"}, [&](const SecondLaunch& l) { received.push_back(l); }, first);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, SingleInstanceLock::Outcome::primary);

    // -1 means still running and -2 an error, so the wait for >= 0 ends only on a real outcome.
    // The second launch has its own thread because this one must keep the main context turning.
    std::atomic<int> second_outcome{-1};
    std::thread second([&] {
        std::unique_ptr<SingleInstanceLock> lock;
        auto result = SingleInstanceLock::acquire(m_path, {{"tavelmo://auth/callback?x=1", "ملف"}, "/home/x"}, nullptr, lock);
        second_outcome = result ? static_cast<int>(*result) : -2;
    });
    ASSERT_TRUE(spin_until([&] { return !received.empty() && second_outcome >= 0; }));
    second.join();
    EXPECT_EQ(second_outcome, static_cast<int>(SingleInstanceLock::Outcome::handed_over));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].args, (std::vector<std::string>{"tavelmo://auth/callback?x=1", "ملف"}));
    EXPECT_EQ(received[0].cwd, "/home/x");
}

TEST_F(SingleInstance, StaleSocketFromACrashIsReplaced) {
    // A socket file nobody listens on, as a crashed run leaves it.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing does not unlink, so the path stays with no listener behind it.
    close(fd);
    ASSERT_TRUE(fs::exists(m_path));

    std::unique_ptr<SingleInstanceLock> lock;
    auto outcome = SingleInstanceLock::acquire(m_path, {}, nullptr, lock);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, SingleInstanceLock::Outcome::primary);
    lock->release();
    EXPECT_FALSE(fs::exists(m_path));  // a release (before a restart) leaves no socket behind
}

TEST_F(SingleInstance, PeerOfAnotherUserIsIgnored) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    int calls = 0;
    std::unique_ptr<SingleInstanceLock> lock;
    ASSERT_TRUE(SingleInstanceLock::acquire(m_path, {}, [&](const SecondLaunch&) { ++calls; }, lock));
    chmod(m_path.c_str(), 0777);  // let the other user reach the socket; the uid check must refuse it

    pid_t child = fork();
    if (child == 0) {
        // The group goes first: after setuid the process no longer has the right to change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(4);
        const char message[] = "{\"args\":[\"x\"],\"cwd\":\"/\"}\n";
        // The refusal may close the connection before the message is written: that is a refusal too.
        if (send(fd, message, sizeof message - 1, MSG_NOSIGNAL) < 0) _exit(errno == EPIPE || errno == ECONNRESET ? 0 : 5);
        char reply[4];
        ssize_t n = read(fd, reply, sizeof reply);  // closed without an answer
        // Each exit code names the step that failed (3 to 6), and 0 means refused. _exit keeps the
        // forked copy from running the parent's cleanup, which would delete the test folder.
        _exit(n > 0 ? 6 : 0);
    }
    int status = 0;
    bool reaped = false;
    // The result is latched because spin_until asks once more before returning, and waitpid
    // answers -1 for a child already reaped.
    ASSERT_TRUE(spin_until([&] { return reaped = reaped || waitpid(child, &status, WNOHANG) == child; }));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The predicate never holds, so this runs the full two seconds.
    spin_until([] { return false; });  // give a wrongly accepted message time to arrive
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tavelmo
