// SPDX-License-Identifier: GPL-3.0-or-later
#include "Retry.h"

#include "PublisherTexts.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <array>

bool RetriesAfter(PublicationFailure failure, bool byTimer, bool publisherActive)
{
    if (byTimer || !publisherActive)
        return false;
    switch (failure) {
    case PublicationFailure::NoAddress:
    case PublicationFailure::UploadFailed:
    case PublicationFailure::PageNotWritten:
        return true;
    case PublicationFailure::WrapperMissing:
    case PublicationFailure::LoginIncomplete:
        return false;
    }
    return false;
}

int RetryPauseSeconds(int failures)
{
    static constexpr std::array<int, 6> kPauses = {30, 60, 120, 240, 480, 900};
    const int index = std::clamp(failures, 1, int(kPauses.size())) - 1;
    return kPauses[index];
}

QString NextTryText(const QDateTime &at, const QDate &today)
{
    const QString time = TimeOfDayText(at.time());
    if (at.date() == today)
        return QCoreApplication::translate("Retry", " – nächster Versuch um %1").arg(time);
    return QCoreApplication::translate("Retry", " – nächster Versuch am %1 um %2")
        .arg(QLocale::system().toString(at.date(), QLocale::ShortFormat), time);
}

int RetrySchedule::Failed()
{
    // Capped, so that a series of any length stays at the longest pause.
    m_failures = std::min(m_failures + 1, 1000);
    const int pause = RetryPauseSeconds(m_failures);
    m_ticksLeft = pause;
    return pause;
}

void RetrySchedule::Reset()
{
    m_failures = 0;
    m_ticksLeft = -1;
}

bool RetrySchedule::Tick()
{
    if (m_ticksLeft > 0)
        --m_ticksLeft;
    return m_ticksLeft == 0;
}

void RetrySchedule::Take()
{
    m_ticksLeft = -1;
}
