// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <memory>

// True when the adapters' IPv4 addresses or states may differ from what they
// were at the previous call; always true on the first call and where the
// platform cannot tell. One implementation per platform.
bool AdapterAddressesMayHaveChanged();
// The same for the IPv6 addresses, with a record of its own.
bool Adapter6AddressesMayHaveChanged();

// Tells at once when the system reports a change of an adapter or of an IPv4
// or IPv6 address. A new address is told at once, the first of its family in
// a burst; other reports of a burst are told once, kBurstMs after the burst's
// first report.
// Where the platform reports nothing, it never fires and the watcher's poll
// alone sees changes.
class AddressChangeNotifier : public QObject
{
    Q_OBJECT

public:
    static constexpr int kBurstMs = 200;

    explicit AddressChangeNotifier(QObject *parent = nullptr);
    ~AddressChangeNotifier() override;

signals:
    void changed();

private:
    struct Listener;
    std::unique_ptr<Listener> m_listener;
};
