#pragma once
// The program's own commands: one table of {name, body, where it runs}.
#include "app.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <span>
#include <string>

namespace tavelmo {

// main: on the main thread before the answer; async: the worker pool;
// blocking: the pool for long work (conversions, font scans, store jobs).
enum class RunsOn { main, async, blocking };

struct CommandContext {
    App& app;
    const std::string& label;  // the calling window, as the bridge stamped it
};

using CommandBody = std::function<Result<nlohmann::json>(CommandContext&, const nlohmann::json& args)>;

// The label of the hidden presentation reader. It renders files from outside
// the program, so of the program's commands it reaches only those marked for it.
inline constexpr const char* k_reader_label = "pptx-worker";

enum class Callers { every_window_but_reader, every_window };

struct CommandEntry {
    const char* name;
    CommandBody body;
    RunsOn runs_on;
    Callers callers = Callers::every_window_but_reader;
};

std::span<const CommandEntry> command_table();

// Takes every call that names a command of the table (exact, case-sensitive
// match), refusing it when the caller may not call it; answers false for any
// other name.
bool dispatch_command(const InvocationPtr& call);

}  // namespace tavelmo
