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

struct CommandSpec {
    const char* name;
    CommandBody body;
    RunsOn runs_on;
};

std::span<const CommandSpec> command_table();

// Takes every call that names a command of the table (exact, case-sensitive
// match); answers false for any other name.
bool dispatch_command(const InvocationPtr& call);

}  // namespace tavelmo
