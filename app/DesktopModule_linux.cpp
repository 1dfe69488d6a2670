// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopModule.h"
#include "NoDesktop.h"

#include <cstdio>
#include <dlfcn.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

// The program's own folder: the module is installed beside it, also when the
// program was started through the link in bin.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    const std::string program(path, static_cast<size_t>(n));
    return program.substr(0, program.rfind('/'));
}

} // namespace

int RunDesktop(int argc, char **argv)
{
    const std::string module = ProgramFolder() + "/homeflag-desktop.so";
    // Never closed: Qt may call into the module until the process has ended.
    void *handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Without the desktop package only the program is installed.
        if (::access(module.c_str(), F_OK) != 0)
            std::fprintf(stderr, "homeflag: %s\n", qPrintable(DesktopMissingText()));
        else
            std::fprintf(stderr, "Homeflag: Das Fenster kann nicht geladen werden (%s).\n",
                         ::dlerror());
        return 1;
    }
    const auto entry = reinterpret_cast<DesktopEntry>(::dlsym(handle, HOMEFLAG_DESKTOP_ENTRY));
    if (!entry) {
        std::fprintf(stderr, "Homeflag: %s fehlt in %s.\n", HOMEFLAG_DESKTOP_ENTRY, module.c_str());
        return 1;
    }
    return entry(argc, argv);
}
