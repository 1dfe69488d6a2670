// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Case-sensitive prefix test; a text shorter than the prefix never matches.
bool StartsWith(const QString &text, const QString &prefix);

// True when the dotted address starts with one of the 22 excluded prefixes
// (this network, loopback, private, link-local, documentation) or lies in the
// shared address space of carrier-grade NAT, 100.64.0.0/10.
bool IsExcludedAddress(const QString &address);

// The first address of the list that is not excluded, or empty.
QString FirstPublicAddress(const QStringList &addresses);

// The PC's own public IPv4 address from its adapters, or empty when offline.
QString GetLocalPublicIp();
