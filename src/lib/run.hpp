#pragma once
#include "app.hpp"

#include <string>
#include <vector>

namespace tavelmo {

// Builds the application and runs it until it ends; exits the process with
// status 101 when it cannot start.
void run();

// The builder with the program's plugins (in their fixed order) and hooks.
AppBuilder make_app_builder();

// Brings the operator window to the front. Never fails.
void focus_main(App& app);

// A second launch of the program: its arguments are not interpreted.
void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace tavelmo
