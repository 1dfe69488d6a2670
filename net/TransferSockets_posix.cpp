// SPDX-License-Identifier: GPL-3.0-or-later
#include "TransferSockets.h"

#include <sys/socket.h>
#include <unistd.h>

curl_socket_t OpenTransferSocket(const curl_sockaddr &address)
{
    const int socket = ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
    return socket < 0 ? CURL_SOCKET_BAD : socket;
}

void ShutDownTransferSocket(curl_socket_t socket)
{
    ::shutdown(socket, SHUT_RDWR);
}

int CloseTransferSocket(curl_socket_t socket)
{
    return ::close(socket);
}
