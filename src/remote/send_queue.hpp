#pragma once
// What the kernel holds for a connected TCP socket on the sending side: how
// far the peer has taken the stream, and what still waits to be sent or
// taken. A peer that stops reading shows as bytes queued and nothing more
// acknowledged; a slow one as a count that still grows.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tavelmo::remote {

struct SendQueue {
    std::uint64_t acknowledged = 0;  // bytes the peer has acknowledged since the connection opened
    std::size_t queued = 0;          // bytes written and not yet acknowledged
};

// nullopt when the socket cannot tell (closed, not TCP).
std::optional<SendQueue> send_queue(int fd);

}  // namespace tavelmo::remote
