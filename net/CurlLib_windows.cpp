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

} // namespace

CurlLibrary OpenCurlLibrary()
{
    CurlLibrary library;
    library.name = QStringLiteral("libcurl.dll");
    library.symbol = [](void *handle, const char *name) {
        return reinterpret_cast<void *>(::GetProcAddress(static_cast<HMODULE>(handle), name));
    };
    // The libraries it needs in turn (libssh2) come from its own folder.
    const std::wstring path = LibraryPath();
    library.handle = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library.handle)
        library.error = QStringLiteral("%1 cannot be loaded (error %2)")
                            .arg(QString::fromStdWString(path))
                            .arg(::GetLastError());
    return library;
}
