// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QUrl>

// DNS messages in the wire format, as a DNS-over-HTTPS resolver takes and
// gives them (application/dns-message), and the request that carries one.

inline constexpr quint16 kDnsTypeA = 1;
inline constexpr quint16 kDnsTypeCname = 5;
inline constexpr quint16 kDnsTypeAaaa = 28;

// A recursive query for one name (ASCII, "xn--" for an international one)
// and record type; id 0, as a cache in front of the resolver may then reuse
// the answer. Empty for a name that no query can carry.
QByteArray DnsQuery(const QString &hostname, quint16 type);

// The POST of a query to the resolver's URL.
QNetworkRequest DohRequest(const QUrl &resolver);

// What a reply says about the name's records of the asked type.
struct DnsAnswer
{
    enum class Kind
    {
        Records,     // the addresses below, maybe none (the name has no such record)
        NoName,      // NXDOMAIN
        ServerError, // SERVFAIL, REFUSED and the like: the resolver could not tell
        Unreadable,  // no reply to the query asked, or a damaged one
    };
    Kind kind = Kind::Unreadable;
    QStringList addresses; // as QHostAddress writes them, after the CNAME chain
    quint32 ttl = 0;       // the least of the addresses' TTLs, in seconds
    QString problem;       // ServerError and Unreadable: what, for the status line
};

// Reads a reply to DnsQuery(hostname, type): the header (a reply, no
// truncation, the RCODE), the question (the one asked), the answers with
// compressed names, following CNAMEs from the asked name to its addresses.
// Compression pointers must point back, so that a damaged or hostile reply
// cannot loop.
DnsAnswer ReadDnsReply(const QByteArray &message, const QString &hostname, quint16 type);
