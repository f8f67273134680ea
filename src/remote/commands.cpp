/*
 * Thin command bodies over AppState: they check arguments, call the shared state and turn the
 * outcome into JSON or text. Only the local address lookup bypasses that state and asks the system
 * directly.
 */
#include "remote/commands.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace tavelmo::remote {

std::string get_local_ip() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "127.0.0.1";
    std::string found = "127.0.0.1";
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (entry->ifa_flags & IFF_LOOPBACK) continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) {
            found = text;
            // Leaves the loop instead of returning, so the list is freed on this path too.
            break;
        }
    }
    freeifaddrs(list);
    return found;
}

std::string get_remote_pin(AppState& state) { return state.pin(); }

std::string regenerate_remote_pin(AppState& state) { return state.regenerate_pin(); }

nlohmann::json remote_open_lan(AppState& state) {
    state.open_lan();
    return nullptr;
}

Result<nlohmann::json> remote_push_state(AppState& state, const nlohmann::json& args) {
    // The order matters: contains comes before the lookup because indexing a const JSON object
    // with an absent key is undefined.
    if (!args.is_object() || !args.contains("payload")) return fail("remote_push_state: missing 'payload'");
    const auto& payload = args["payload"];
    if (!payload.is_string()) return fail("remote_push_state: 'payload' must be a string");
    state.push_state(payload.get<std::string>());
    return nlohmann::json(nullptr);
}


nlohmann::json remote_server_state(AppState& state, std::chrono::milliseconds limit) {
    const ListenerState listener = state.wait_listener(limit);
    switch (listener.kind) {
        case ListenerState::Kind::listening:
            // The wait can time out while the server still listens on loopback though the LAN
            // switch is on. That address is about to be replaced, so the answer falls through to
            // "starting".
            if (listener.lan == state.lan()) return {{"state", "listening"}, {"address", listener.address}};
            break;
        case ListenerState::Kind::failed:
            return {{"state", "failed"}, {"reason", listener.reason}, {"address", listener.address}};
        case ListenerState::Kind::starting:
            break;
    }
    return {{"state", "starting"}};
}

}  // namespace tavelmo::remote
