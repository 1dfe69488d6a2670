// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayBackend.h"

std::vector<std::unique_ptr<TrayBackend>> MakeTrayBackends()
{
    // The StatusNotifierItem first: where a desktop offers both (KDE runs an
    // XEmbed proxy beside its own tray), the native item is the better one.
    std::vector<std::unique_ptr<TrayBackend>> backends;
    backends.push_back(MakeStatusNotifierTray());
    backends.push_back(MakeXEmbedTray());
    return backends;
}
