// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <optional>

// NAT-PMP (RFC 6886): the router's external address, asked of the default
// gateway on UDP 5351.
constexpr quint16 kNatPmpPort = 5351;

// The external-address request: version 0, opcode 0.
QByteArray NatPmpRequest();

// The answer to it: the address when the result code is 0; the result code
// alone otherwise; nothing for a datagram that is no such answer.
struct NatPmpAnswer
{
    quint16 result = 0;
    QString address; // dotted, when result is 0
};
std::optional<NatPmpAnswer> ReadNatPmpAnswer(const QByteArray &datagram);

// The wait after the request's n-th sending (0 first): 250 ms, doubled
// each time, as the protocol asks.
std::chrono::milliseconds NatPmpWait(int sent);

// The IPv4 default gateway in the kernel's route table (/proc/net/route
// text); nothing without one.
std::optional<QHostAddress> GatewayFromRouteTable(const QByteArray &table);
// This system's default gateway; nothing where it cannot be read.
std::optional<QHostAddress> DefaultGateway();
