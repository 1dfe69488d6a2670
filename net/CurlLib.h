// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libcurl is loaded on the first upload, not at start: its chain of
// libraries (TLS, Kerberos, LDAP, ...) would otherwise stay in memory for
// the whole run of a program that may upload once a day.
#define CURL_DISABLE_TYPECHECK 1
#include <QString>

#include <curl/curl.h>
#include <type_traits>

struct CurlLib
{
    CURLcode (*global_init)(long flags);
    CURL *(*easy_init)();
    void (*easy_cleanup)(CURL *handle);
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL *handle);
    void (*easy_reset)(CURL *handle);
    CURLcode (*easy_getinfo)(CURL *handle, CURLINFO info, ...);
    const char *(*easy_strerror)(CURLcode code);
    curl_slist *(*slist_append)(curl_slist *list, const char *text);
    void (*slist_free_all)(curl_slist *list);

    // The multi interface, which the upload drives itself: easy_perform
    // waits a fixed second in some states of a reused FTP connection.
    CURLM *(*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM *multi);
    CURLMcode (*multi_add_handle)(CURLM *multi, CURL *handle);
    CURLMcode (*multi_remove_handle)(CURLM *multi, CURL *handle);
    CURLMcode (*multi_perform)(CURLM *multi, int *running);
    CURLMcode (*multi_poll)(CURLM *multi, curl_waitfd *extra, unsigned int count, int timeoutMs,
                            int *ready);
    CURLMcode (*multi_timeout)(CURLM *multi, long *timeoutMs);
    CURLMsg *(*multi_info_read)(CURLM *multi, int *queued);
};

// The loaded and initialised library, or nullptr with the reason in *error.
const CurlLib *Curl(QString *error = nullptr);

// The platform's part, one implementation per platform: opens the library
// for the rest of the run and looks its functions up by name.
struct CurlLibrary
{
    QString name; // for the messages
    void *(*symbol)(void *handle, const char *name) = nullptr;
    void *handle = nullptr; // null: not loaded, see error
    QString error;
};
CurlLibrary OpenCurlLibrary();
