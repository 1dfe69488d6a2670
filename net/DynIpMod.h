// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Adapters.h"
#include "AddressRules.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

// Case-sensitive prefix test; a text shorter than the prefix never matches.
bool StartsWith(const QString &text, const QString &prefix);

// The first address of the list that is not excluded, or empty.
QString FirstPublicAddress(const QStringList &addresses);

// The PC's own public IPv4 address from its adapters, or empty when offline.
QString GetLocalPublicIp();

// The address that visitors can reach for long: of the public ones on an
// interface that is up, not temporary, deprecated or tentative, the one that
// stays preferred longest (the first listed of equals), in compressed form
// (RFC 5952); empty when none qualifies.
QString ChooseAdapterIPv6(const QList<AdapterAddress6> &addresses);

// The PC's own public IPv6 address from its adapters, or empty.
QString GetLocalPublicIp6();

// The addresses of the interfaces that are up, of any scope but loopback and
// without the temporary ones (replaced every day or so), sorted and joined
// by blanks: what changes when the PC gets a new connection although it has
// no public address. Empty when there are none.
QString AdapterIPv6Look(const QList<AdapterAddress6> &addresses);
QString GetAdapterIPv6Look();
