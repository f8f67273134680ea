#pragma once
// Bodies of the phone-remote commands, for the command table to call. All
// run synchronously on the command thread and take each lock only briefly.
#include <string>

#include <nlohmann/json.hpp>

#include "framework/result.hpp"
#include "remote/app_state.hpp"

namespace tavelmo::remote {

// The first IPv4 address of a non-loopback interface, in the order the system
// lists them; "127.0.0.1" when there is none.
std::string get_local_ip();
std::string get_remote_pin(AppState& state);
std::string regenerate_remote_pin(AppState& state);
// Answers null.
nlohmann::json remote_open_lan(AppState& state);
// args: {"payload": text}. Sends the text unchanged to every phone; answers
// null. A missing or non-text payload fails and sends nothing.
Result<nlohmann::json> remote_push_state(AppState& state, const nlohmann::json& args);

}  // namespace tavelmo::remote
