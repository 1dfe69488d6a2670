// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreePorts.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Binds a listening socket to 127.0.0.1:port (0: any); the port it got, or 0.
quint16 Probe(quint16 port)
{
    // SOCK_CLOEXEC keeps this descriptor out of any child started while the probe runs.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // With port 0 the system picks a port, and getsockname reads it back.
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 got = 0;
    // bind fails on a port already in use, which gives 0. The socket is closed right away, so the
    // port is free again but not held.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        got = ntohs(address.sin_port);
    ::close(fd);
    return got;
}

} // namespace

quint16 FreePort()
{
    return Probe(0);
}

quint16 FreePortRange(int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        // bounded() returns 0..12767-count. Example: with count 20, first lies in 20000..32747, so
        // the last port of the range is at most 32766.
        const auto first =
            quint16(20000 + QRandomGenerator::global()->bounded(32768 - 20000 - count));
        int free = 0;
        // Counts the bindable ports from first and stops at the first busy one. After 50 failed
        // attempts the result is 0.
        while (free < count && Probe(quint16(first + free)))
            ++free;
        if (free == count)
            return first;
    }
    return 0;
}
