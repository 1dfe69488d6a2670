// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurlLib.h"

#include <dlfcn.h>

CurlLibrary OpenCurlLibrary()
{
    CurlLibrary library;
    library.name = QStringLiteral("libcurl.so.4");
    library.symbol = [](void *handle, const char *name) { return ::dlsym(handle, name); };
    library.handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library.handle)
        library.error = QString::fromLocal8Bit(::dlerror());
    return library;
}
