// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QList>
#include <QStringList>

#include <cstdint>

// IPv4 addresses of the network interfaces that are up, as dotted text, in
// the order the system lists them. One implementation per platform.
QStringList AdapterAddresses();

// One IPv6 address of an interface, with what the kernel says about it.
struct AdapterAddress6
{
    QHostAddress address;
    bool interfaceUp = false;
    bool temporary = false;  // a privacy address, replaced every day or so
    bool deprecated = false; // its preferred lifetime is over
    bool tentative = false;  // duplicate address detection has not passed (or failed)
    // Seconds the address stays preferred; kForever for a static one.
    uint32_t preferredSeconds = 0;
    static constexpr uint32_t kForever = 0xFFFFFFFFu;
};

// The IPv6 addresses of all interfaces, in the order the system lists them.
// One implementation per platform.
QList<AdapterAddress6> AdapterAddresses6();
