// SPDX-License-Identifier: GPL-3.0-or-later
#include "CharacterSet.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

void UseUtf8CharacterSet()
{
    const char *set = nl_langinfo(CODESET);
    if (set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0))
        return;
    // Debian and most distributions ship C.UTF-8 whatever else is installed.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
}
