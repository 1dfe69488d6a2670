// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Where the address comes from behind a router (LAN mode): the router
// first and the IP-report services when no router answers, the router
// alone, or the services alone.
enum class AddressSourceChoice
{
    Auto,
    Router,
    Services
};

// The choice's name for the command line and the settings file ("auto",
// "router", "services"), and back; nothing for another name.
QString AddressSourceName(AddressSourceChoice choice);
std::optional<AddressSourceChoice> AddressSourceFromName(const QString &name);
