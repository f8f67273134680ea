#pragma once
// Bodies of the phone-remote commands, for the command table to call. All
// run synchronously on the command thread and take each lock only briefly,
// except remote_server_state, which waits and so runs off the main thread.
#include <chrono>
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

// How long remote_server_state waits: the LAN switch drains for up to five
// seconds, a held port is tried for five.
constexpr std::chrono::milliseconds server_state_wait{6000};
// Waits, at most `limit`, until the server listens where the LAN switch asks
// or has given up, and answers one of
//   {"state": "listening", "address": "0.0.0.0:7878"}
//   {"state": "failed", "reason": "port in use", "address": "127.0.0.1:7878"}
//                                                 (a short lower-case cause; where it last tried)
//   {"state": "starting"}                          (still binding at the limit)
nlohmann::json remote_server_state(AppState& state, std::chrono::milliseconds limit = server_state_wait);

}  // namespace tavelmo::remote
