// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QString>

// Which addresses may be published: the adapter choice and the IP-report
// services' replies go by the same rules.

// True for four decimal numbers 0 to 255 joined by dots, without leading zeros.
bool IsDottedIPv4(const QString &text);

// True when the dotted address lies in a range nobody on the Internet can
// reach the PC by: this network, loopback, private, link-local,
// documentation (192.0.2.0/24), carrier-grade NAT (100.64.0.0/10),
// benchmarking (198.18.0.0/15), multicast (224.0.0.0/4) and reserved
// (240.0.0.0/4, with the broadcast address). Also true for text that is no
// dotted address.
// The other two documentation ranges stay publishable: no real line has them.
bool IsExcludedAddress(const QString &address);

// A dotted IPv4 address outside the excluded ranges.
bool IsPublicIPv4(const QString &text);

// True for a global unicast IPv6 address (2000::/3) outside the documentation
// range 2001:db8::/32: never loopback, link-local, unique-local, IPv4-mapped
// or multicast.
bool IsPublicIPv6(const QHostAddress &address);

// An IPv6 address (no IPv4 one, no IPv4-mapped one, no zone) in compressed
// form (RFC 5952); empty for anything else.
QString CompressedIPv6(const QString &text);
