/*
 * Checks the order of the builder's plugins, and two failing starts as seen from outside the
 * process. For the failures the built binary runs as a child with a temporary home, its standard
 * error is read through a pipe, and the test compares exit status and text. Each run gets its own
 * directory, removed once the child has been reaped.
 */
#include "run.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tavelmo {
namespace {

// Compares the whole list, so an added, missing or moved plugin fails alike.
TEST(Startup, PluginsInTheirFixedOrder) {
    AppBuilder builder = make_app_builder();
    std::vector<std::string> names;
    for (const auto& plugin : builder.plugins()) names.push_back(plugin->name());
    EXPECT_EQ(names, (std::vector<std::string>{"single-instance", "updater", "deep-link", "shell", "dialog", "fs", "process"}));
}

// The status stays -1 when no child ran or it did not exit normally, so it cannot be mistaken for
// an exit code.
struct ProgramRun {
    int status = -1;
    std::string stderr_text;
};

// Runs the real program with `env` added to a private home and no window manager.
ProgramRun run_program(const std::vector<std::string>& env) {
    char pattern[] = "/tmp/tavelmo-start-XXXXXX";
    std::string home = mkdtemp(pattern);
    int err[2];
    if (pipe(err) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(err[1], 2);
        close(err[0]);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        // putenv keeps the pointer it is given, hence the copy. These entries come last and may
        // override the ones above.
        for (const auto& entry : env) putenv(strdup(entry.c_str()));
        execl(TAVELMO_BINARY, TAVELMO_BINARY, static_cast<char*>(nullptr));
        // Reached only if execl fails; 127 keeps that apart from the expected 101.
        _exit(127);
    }
    // The parent must drop its write end, or the read loop would never see end of file. Reading
    // comes before waitpid, since a child blocked on a full pipe would not exit.
    close(err[1]);
    ProgramRun run;
    std::array<char, 4096> buffer;
    ssize_t n;
    while ((n = read(err[0], buffer.data(), buffer.size())) > 0) run.stderr_text.append(buffer.data(), static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::filesystem::remove_all(home);
    return run;
}

long count_lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(Startup, FailedContextBuildPrintsOneLineAndExits101) {
    ProgramRun run = run_program({"TAVELMO_TEST_FAIL_CONTEXT=1"});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(count_lines(run.stderr_text), 1) << run.stderr_text;
    EXPECT_NE(run.stderr_text.find("context panicked during creation"), std::string::npos) << run.stderr_text;
}

TEST(Startup, FrameworkThatCannotRunExits101) {
    // No display to open: the framework's run fails.
    ProgramRun run = run_program({"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(run.status, 101);
    EXPECT_NE(run.stderr_text.find("error while running tavelmo application"), std::string::npos) << run.stderr_text;
}

}  // namespace
}  // namespace tavelmo
