// SPDX-License-Identifier: GPL-3.0-or-later
#include "CurlLib.h"

#include <type_traits>

namespace {

struct Loaded
{
    CurlLib lib{};
    bool ok = false;
    QString error;

    Loaded()
    {
        // Stays loaded for the rest of the run once it was needed.
        const CurlLibrary library = OpenCurlLibrary();
        if (!library.handle) {
            error = library.error;
            return;
        }
        const auto bind = [&library](const char *name, auto &function) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                library.symbol(library.handle, name));
            return function != nullptr;
        };
        ok = bind("curl_global_init", lib.global_init) && bind("curl_easy_init", lib.easy_init) &&
             bind("curl_easy_cleanup", lib.easy_cleanup) &&
             bind("curl_easy_setopt", lib.easy_setopt) &&
             bind("curl_easy_perform", lib.easy_perform) &&
             bind("curl_easy_reset", lib.easy_reset) &&
             bind("curl_easy_getinfo", lib.easy_getinfo) &&
             bind("curl_easy_strerror", lib.easy_strerror) &&
             bind("curl_slist_append", lib.slist_append) &&
             bind("curl_slist_free_all", lib.slist_free_all) &&
             bind("curl_multi_init", lib.multi_init) &&
             bind("curl_multi_cleanup", lib.multi_cleanup) &&
             bind("curl_multi_add_handle", lib.multi_add_handle) &&
             bind("curl_multi_remove_handle", lib.multi_remove_handle) &&
             bind("curl_multi_perform", lib.multi_perform) &&
             bind("curl_multi_poll", lib.multi_poll) &&
             bind("curl_multi_timeout", lib.multi_timeout) &&
             bind("curl_multi_info_read", lib.multi_info_read) &&
             lib.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!ok)
            error = QStringLiteral("%1 is incomplete or does not start").arg(library.name);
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
