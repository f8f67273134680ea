// Apart from the rest: the kernel's own tcp.h clashes with the C library's,
// which Boost.Asio includes.
#include "remote/send_queue.hpp"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

namespace tavelmo::remote {

std::optional<SendQueue> send_queue(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
    if (length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return std::nullopt;
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
    return SendQueue{info.tcpi_bytes_acked, static_cast<std::size_t>(queued)};
}

}  // namespace tavelmo::remote
