// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopModule.h"

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

// The program's own folder, where the module is installed beside it.
std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L".";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/"));
}

// A program without a console has no standard error to read.
void Complain(const std::wstring &text)
{
    std::fwprintf(stderr, L"%ls\n", text.c_str());
    if (!::GetConsoleWindow())
        ::MessageBoxW(nullptr, text.c_str(), L"Homeflag", MB_OK | MB_ICONERROR);
}

} // namespace

int RunDesktop(int argc, char **argv)
{
    const std::wstring module = ProgramFolder() + L"\\homeflag-desktop.dll";
    // Its Qt libraries lie in the same folder. Never freed: Qt may call into
    // the module until the process has ended.
    const HMODULE handle = ::LoadLibraryExW(module.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle) {
        Complain(L"Homeflag: Das Fenster kann nicht geladen werden (" + module + L", Fehler " +
                 std::to_wstring(::GetLastError()) + L").");
        return 1;
    }
    const auto entry = reinterpret_cast<DesktopEntry>(
        reinterpret_cast<void *>(::GetProcAddress(handle, HOMEFLAG_DESKTOP_ENTRY)));
    if (!entry) {
        Complain(L"Homeflag: " HOMEFLAG_DESKTOP_ENTRY L" fehlt in " + module + L".");
        return 1;
    }
    return entry(argc, argv);
}
