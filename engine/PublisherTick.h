// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>

class Publisher;
struct StoredSettings;

// The start-up every run of the publisher shares, with the window and
// without: the values the engine keeps in memory from the stored settings,
// and the one-second tick that drives Tick_Timer. What differs stays with
// the caller: where the configuration is read from, what it shows or logs,
// and when its start-up is over.
class PublisherTick
{
public:
    explicit PublisherTick(Publisher &publisher);

    // The interval of the timer publications and the installation's id, as
    // stored.
    void takeStored(const StoredSettings &stored);
    // The end of the start-up: the tick runs, and from now on the watcher
    // also follows the system's reports of changed adapters.
    void start();
    void stop() { m_timer.stop(); }
    bool isActive() const { return m_timer.isActive(); }

private:
    Publisher &m_publisher;
    QTimer m_timer;
};
