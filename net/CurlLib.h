// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// libcurl is loaded on the first upload, not at start: its chain of
// libraries (TLS, Kerberos, LDAP, ...) would otherwise stay in memory for
// the whole run of a program that may upload once a day.
#define CURL_DISABLE_TYPECHECK 1
#include <QString>

#include <curl/curl.h>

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
    char *(*easy_escape)(CURL *handle, const char *text, int length);
    void (*free)(void *pointer);
    curl_slist *(*slist_append)(curl_slist *list, const char *text);
    void (*slist_free_all)(curl_slist *list);
};

// The loaded and initialised library, or nullptr with the reason in *error.
// One implementation per platform.
const CurlLib *Curl(QString *error = nullptr);
