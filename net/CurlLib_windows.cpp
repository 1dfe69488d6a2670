// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurlLib.h"

#include <string>
#include <windows.h>

namespace {

// The library beside the program, never one found along PATH or in the
// current folder.
std::wstring LibraryPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L"libcurl.dll";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"libcurl.dll";
}

template <typename T> bool Bind(HMODULE library, const char *name, T &function)
{
    function = reinterpret_cast<T>(reinterpret_cast<void *>(::GetProcAddress(library, name)));
    return function != nullptr;
}

struct Loaded
{
    CurlLib lib{};
    bool ok = false;
    QString error;

    Loaded()
    {
        // Stays loaded for the rest of the run once it was needed. The
        // libraries it needs in turn (libssh2) come from its own folder.
        const std::wstring path = LibraryPath();
        const HMODULE library =
            ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!library) {
            error = QStringLiteral("%1 cannot be loaded (error %2)")
                        .arg(QString::fromStdWString(path))
                        .arg(::GetLastError());
            return;
        }
        ok = Bind(library, "curl_global_init", lib.global_init) &&
             Bind(library, "curl_easy_init", lib.easy_init) &&
             Bind(library, "curl_easy_cleanup", lib.easy_cleanup) &&
             Bind(library, "curl_easy_setopt", lib.easy_setopt) &&
             Bind(library, "curl_easy_perform", lib.easy_perform) &&
             Bind(library, "curl_easy_reset", lib.easy_reset) &&
             Bind(library, "curl_easy_getinfo", lib.easy_getinfo) &&
             Bind(library, "curl_easy_strerror", lib.easy_strerror) &&
             Bind(library, "curl_easy_escape", lib.easy_escape) &&
             Bind(library, "curl_free", lib.free) &&
             Bind(library, "curl_slist_append", lib.slist_append) &&
             Bind(library, "curl_slist_free_all", lib.slist_free_all) &&
             Bind(library, "curl_multi_init", lib.multi_init) &&
             Bind(library, "curl_multi_cleanup", lib.multi_cleanup) &&
             Bind(library, "curl_multi_add_handle", lib.multi_add_handle) &&
             Bind(library, "curl_multi_remove_handle", lib.multi_remove_handle) &&
             Bind(library, "curl_multi_perform", lib.multi_perform) &&
             Bind(library, "curl_multi_poll", lib.multi_poll) &&
             Bind(library, "curl_multi_timeout", lib.multi_timeout) &&
             Bind(library, "curl_multi_info_read", lib.multi_info_read) &&
             lib.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!ok)
            error = QStringLiteral("libcurl.dll is incomplete or does not start");
    }
};

} // namespace

const CurlLib *Curl(QString *error)
{
    static const Loaded loaded;
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok ? &loaded.lib : nullptr;
}
