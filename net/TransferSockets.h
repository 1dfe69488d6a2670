// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CurlLib.h"

#include <mutex>
#include <vector>

// The sockets that libcurl opens for one transfer, so that another thread can
// stop it at once: shutting a socket down wakes every wait on it, and the
// transfer fails.
class TransferSockets
{
public:
    // libcurl opens and closes the handle's sockets through this object,
    // which must outlive the handle.
    void Attach(const CurlLib &api, CURL *handle);
    // Any thread: shuts down every socket open now; they stay open until
    // libcurl closes them.
    void ShutDownAll();

private:
    static curl_socket_t Open(void *self, curlsocktype purpose, curl_sockaddr *address);
    static int Close(void *self, curl_socket_t socket);

    std::mutex m_mutex; // a socket is closed only under it, so its number is never reused here
    std::vector<curl_socket_t> m_open;
};

// The platform's part, one implementation per platform: a socket not
// inherited by programs started meanwhile (the browser of a link), its
// shutdown in both directions, its close.
curl_socket_t OpenTransferSocket(const curl_sockaddr &address);
void ShutDownTransferSocket(curl_socket_t socket);
int CloseTransferSocket(curl_socket_t socket);
