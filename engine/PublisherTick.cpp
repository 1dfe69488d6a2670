// SPDX-License-Identifier: GPL-3.0-or-later
#include "PublisherTick.h"

#include "Publisher.h"
#include "Settings.h"

PublisherTick::PublisherTick(Publisher &publisher) : m_publisher(publisher)
{
    m_timer.setInterval(1000);
    QObject::connect(&m_timer, &QTimer::timeout, &publisher, &Publisher::Tick_Timer);
}

void PublisherTick::takeStored(const StoredSettings &stored)
{
    m_publisher.State.InstallationId = stored.installationId;
    m_publisher.State.IntervalSeconds = stored.intervalSeconds;
}

void PublisherTick::start()
{
    m_timer.start();
    m_publisher.StartupOver();
}
