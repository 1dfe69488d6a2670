// SPDX-License-Identifier: GPL-3.0-or-later
#include "TransferSockets.h"

#include <algorithm>
#include <winsock2.h>

void TransferSockets::Attach(const CurlLib &api, CURL *handle)
{
    api.easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &TransferSockets::Open);
    api.easy_setopt(handle, CURLOPT_OPENSOCKETDATA, this);
    api.easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &TransferSockets::Close);
    api.easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, this);
}

void TransferSockets::ShutDownAll()
{
    const std::lock_guard lock(m_mutex);
    for (const curl_socket_t socket : m_open)
        ::shutdown(socket, SD_BOTH);
}

curl_socket_t TransferSockets::Open(void *self, curlsocktype, curl_sockaddr *address)
{
    auto *sockets = static_cast<TransferSockets *>(self);
    const std::lock_guard lock(sockets->m_mutex);
    // Not inherited by programs started meanwhile (the browser of a link).
    const SOCKET socket =
        ::WSASocketW(address->family, address->socktype, address->protocol, nullptr, 0,
                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return CURL_SOCKET_BAD;
    sockets->m_open.push_back(socket);
    return socket;
}

int TransferSockets::Close(void *self, curl_socket_t socket)
{
    auto *sockets = static_cast<TransferSockets *>(self);
    const std::lock_guard lock(sockets->m_mutex);
    std::erase(sockets->m_open, socket);
    return ::closesocket(socket);
}
