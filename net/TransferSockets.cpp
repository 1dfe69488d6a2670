// SPDX-License-Identifier: GPL-3.0-or-later
#include "TransferSockets.h"

#include <algorithm>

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
        ShutDownTransferSocket(socket);
}

curl_socket_t TransferSockets::Open(void *self, curlsocktype, curl_sockaddr *address)
{
    auto *sockets = static_cast<TransferSockets *>(self);
    const std::lock_guard lock(sockets->m_mutex);
    const curl_socket_t socket = OpenTransferSocket(*address);
    if (socket != CURL_SOCKET_BAD)
        sockets->m_open.push_back(socket);
    return socket;
}

int TransferSockets::Close(void *self, curl_socket_t socket)
{
    auto *sockets = static_cast<TransferSockets *>(self);
    const std::lock_guard lock(sockets->m_mutex);
    std::erase(sockets->m_open, socket);
    return CloseTransferSocket(socket);
}
