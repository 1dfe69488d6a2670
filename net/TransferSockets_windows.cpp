// SPDX-License-Identifier: GPL-3.0-or-later
#include "TransferSockets.h"

#include <winsock2.h>

curl_socket_t OpenTransferSocket(const curl_sockaddr &address)
{
    const SOCKET socket = ::WSASocketW(address.family, address.socktype, address.protocol, nullptr,
                                       0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return socket == INVALID_SOCKET ? CURL_SOCKET_BAD : socket;
}

void ShutDownTransferSocket(curl_socket_t socket)
{
    ::shutdown(socket, SD_BOTH);
}

int CloseTransferSocket(curl_socket_t socket)
{
    return ::closesocket(socket);
}
