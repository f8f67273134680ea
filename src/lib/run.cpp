/*
 * Assembles the application and runs it to its end. run() makes the builder with its plugins and
 * hooks, builds the context on a separate thread with a larger stack, waits for that thread, then
 * moves the context into the builder's run. A failure at any of these steps prints one line and
 * ends the process with status 101.
 */
#include "run.hpp"

#include "commands/table.hpp"
#include "main_thread.hpp"
#include "plugins.hpp"
#include "setup.hpp"
#include "window_events.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace tavelmo {
namespace {

// 8,388,608 bytes; the thread-creation error in run() spells this size out, so the two must change
// together.
constexpr std::size_t k_startup_stack = 8 * 1024 * 1024;

struct ContextJob {
    std::optional<Result<AppContext>> result;
};

// An exception must not leave a thread's start function, so each one is turned into an error in
// the job for run() to report.
void* build_context_thread(void* data) noexcept {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->result.emplace(build_app_context());
    } catch (const std::exception& e) {
        job->result.emplace(fail(e.what()));
    } catch (...) {
        job->result.emplace(fail("unknown failure"));
    }
    return nullptr;
}

[[noreturn]] void die(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // Skips exit handlers and static destructors, hence the explicit flush before it.
    std::_Exit(101);
}

}  // namespace

AppBuilder make_app_builder() {
    AppBuilder builder;
    builder.plugin(single_instance_plugin(on_second_instance))
        .plugin(updater_plugin())
        .plugin(deep_link_plugin())
        .plugin(shell_plugin())
        .plugin(dialog_plugin())
        .plugin(fs_plugin())
        .plugin(process_plugin());
    builder.on_window_event(handle_window_event).setup(setup_app).invoke_handler(dispatch_command);
    return builder;
}

void run() {
    AppBuilder builder = make_app_builder();

    ContextJob job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, k_startup_stack);
    pthread_t thread;
    int created = pthread_create(&thread, &attributes, build_context_thread, &job);
    pthread_attr_destroy(&attributes);
    // pthread_create returns its error number rather than setting errno, so that value goes to
    // strerror.
    if (created != 0) die(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
    pthread_setname_np(thread, "context-build");
    // The job lives on this stack and the thread writes into it, so the join must come before the
    // result is read.
    pthread_join(thread, nullptr);

    if (!job.result || !*job.result)
        die("the generated application context panicked during creation: " + (job.result ? job.result->error() : std::string("no result")));

    auto ran = std::move(builder).run(std::move(job.result->value()));
    if (!ran) die("error while running tavelmo application: " + ran.error());
}

void focus_main(App& app) {
    // Each step is posted separately and looks the window up anew, so one that closes in between
    // is skipped.
    post_to_main([&app] {
        if (Window* main = app.window("main")) main->unminimize();
    });
    post_to_main([&app] {
        if (Window* main = app.window("main")) main->show();
    });
    post_to_main([&app] {
        if (Window* main = app.window("main")) main->focus();
    });
}

void on_second_instance(App& app, const std::vector<std::string>&, const std::string&) { focus_main(app); }

}  // namespace tavelmo
