// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// IPv4 addresses of the network interfaces that are up, as dotted text, in
// the order the system lists them. One implementation per platform.
QStringList AdapterAddresses();
