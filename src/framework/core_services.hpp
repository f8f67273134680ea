#pragma once
// The framework's own services for pages: windows and web views, monitors,
// events, application information, paths.
#include "app.hpp"

#include <map>
#include <set>

namespace tavelmo {

// Answers a call to a core service; false when it names none of them.
bool handle_core_service(App& app, const InvocationPtr& call, const std::string& service, const std::string& name);

// Every command the core services answer, by service.
const std::map<std::string, std::set<std::string>>& core_service_commands();

// Events the framework sends about windows.
inline constexpr const char* k_window_created_event = "window://created";
inline constexpr const char* k_window_error_event = "window://error";
inline constexpr const char* k_window_destroyed_event = "window://destroyed";
inline constexpr const char* k_window_resized_event = "window://resized";
inline constexpr const char* k_window_focus_event = "window://focus";
inline constexpr const char* k_window_blur_event = "window://blur";

}  // namespace tavelmo
