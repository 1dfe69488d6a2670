// SPDX-License-Identifier: GPL-3.0-or-later
#include "NatPmp.h"

#include <QFile>
#include <QtEndian>

QByteArray NatPmpRequest()
{
    return QByteArray(2, '\0');
}

std::optional<NatPmpAnswer> ReadNatPmpAnswer(const QByteArray &datagram)
{
    // Version 0, opcode 128 + 0, result, seconds since the epoch of the
    // mapping table, then the address; a longer datagram is no such answer.
    if (datagram.size() < 8 || datagram.size() > 16 || datagram[0] != '\0' ||
        static_cast<quint8>(datagram[1]) != 128)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(datagram.constData());
    NatPmpAnswer answer;
    answer.result = qFromBigEndian<quint16>(bytes + 2);
    if (answer.result != 0)
        return answer;
    if (datagram.size() != 12)
        return std::nullopt;
    answer.address = QHostAddress(qFromBigEndian<quint32>(bytes + 8)).toString();
    return answer;
}

std::chrono::milliseconds NatPmpWait(int sent)
{
    return std::chrono::milliseconds(250) * (1 << std::min(sent, 8));
}

std::optional<QHostAddress> GatewayFromRouteTable(const QByteArray &table)
{
    // Iface Destination Gateway Flags ...: in hex, the address's bytes in
    // network order read as a number of the host's.
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool ok = false;
        const quint32 destination = fields[1].toUInt(&ok, 16);
        if (!ok || destination != 0)
            continue;
        const quint32 mask = fields[7].toUInt(&ok, 16);
        if (!ok || mask != 0)
            continue;
        const quint32 flags = fields[3].toUInt(&ok, 16);
        constexpr quint32 kUp = 0x1;
        constexpr quint32 kGateway = 0x2;
        if (!ok || (flags & (kUp | kGateway)) != (kUp | kGateway))
            continue;
        const quint32 gateway = fields[2].toUInt(&ok, 16);
        if (!ok || gateway == 0)
            continue;
        return QHostAddress(qFromBigEndian(gateway));
    }
    return std::nullopt;
}

std::optional<QHostAddress> DefaultGateway()
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return GatewayFromRouteTable(file.read(64 * 1024));
}
