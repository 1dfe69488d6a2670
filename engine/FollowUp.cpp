// SPDX-License-Identifier: GPL-3.0-or-later
#include "FollowUp.h"

#include "Hook.h"
#include "Publisher.h"
#include "PublisherControls.h"

#include <QCoreApplication>

namespace {

struct FollowUpText
{
    Q_DECLARE_TR_FUNCTIONS(FollowUp)
};

} // namespace

std::chrono::milliseconds FollowUp::HookLimitDefault()
{
    return HookRun::kTimeLimit;
}

FollowUp::FollowUp(Publisher &publisher, PublisherControls &controls, InetCtrl &inet,
                   QObject *parent)
    : QObject(parent), historyPath(HistoryFilePath()), m_publisher(publisher), m_controls(controls),
      m_verifier(inet)
{
    m_recheck.setSingleShot(true);
    connect(&publisher, &Publisher::PublicationRecorded, this, &FollowUp::Published);
    connect(&m_verifier, &PageVerifier::finished, this, &FollowUp::Checked);
    connect(&m_recheck, &QTimer::timeout, this, &FollowUp::Recheck);
}

bool FollowUp::Busy() const
{
    return m_checking || m_rechecking || m_hooks > 0;
}

void FollowUp::Published(const PublicationRecord &record)
{
    if (record.cancelled)
        return;
    // A newer publication replaces whatever was still being checked.
    m_recheck.stop();
    if (m_checking || m_rechecking) {
        m_verifier.cancel();
        m_rechecking = false;
        if (m_checking)
            Conclude(*std::exchange(m_checking, std::nullopt));
    }
    HistoryEntry entry;
    entry.record = record;
    const QUrl url(m_controls.PageUrl().trimmed());
    if (!record.page.isEmpty() && url.isValid() && !url.isEmpty()) {
        m_checking = entry;
        m_verifier.start(url, record.page, checkLimit); // goes on in Checked
        return;
    }
    Conclude(entry);
}

void FollowUp::Checked(PageCheck check, const QString &text)
{
    if (m_rechecking) {
        m_rechecking = false;
        HistoryEntry entry;
        entry.kind = HistoryEntry::Kind::Check;
        entry.record.time = QDateTime::currentDateTimeUtc();
        entry.check = check;
        entry.checkText = text;
        Append(entry);
        m_publisher.SetStatusText(StatusWithCheck(m_lastStatus, check, text));
        const bool before = m_last.Failed();
        m_last.check = check;
        m_last.checkText = text;
        entry.event = EventOf(before, false, m_last.Failed());
        emit Recorded(entry, before && !m_last.Failed());
        MaybeIdle();
        return;
    }
    if (!m_checking)
        return;
    HistoryEntry entry = *std::exchange(m_checking, std::nullopt);
    entry.check = check;
    entry.checkText = text;
    Conclude(entry);
}

void FollowUp::Conclude(HistoryEntry entry)
{
    const std::optional<HistoryEntry> previous = LastPublication(ReadHistory(historyPath));
    const PublicationRecord &record = entry.record;
    const bool previousFailed = previous && previous->Failed();
    m_lastStatus = record.status;
    entry.addressChanged =
        AddressesChanged(previous.has_value(), previous ? previous->record.ipv4 : QString(),
                         previous ? previous->record.ipv6 : QString(), record.ipv4, record.ipv6);
    entry.event = EventOf(previousFailed, entry.addressChanged, entry.Failed());
    if (entry.check != PageCheck::None) {
        entry.record.status = StatusWithCheck(record.status, entry.check, entry.checkText);
        m_publisher.SetStatusText(entry.record.status);
    }
    Append(entry);
    m_last = entry;
    // A copy that is not there yet may only be late: once more after a while.
    if (entry.check == PageCheck::Mismatch || entry.check == PageCheck::Unreachable)
        m_recheck.start(recheckAfter);
    emit Recorded(entry, Notifies(entry.event, previousFailed));
    RunHook(entry);
    MaybeIdle();
}

void FollowUp::Recheck()
{
    const QUrl url(m_controls.PageUrl().trimmed());
    if (m_last.record.page.isEmpty() || !url.isValid() || url.isEmpty())
        return;
    m_rechecking = true;
    m_verifier.start(url, m_last.record.page, checkLimit); // goes on in Checked
}

void FollowUp::RunHook(const HistoryEntry &entry)
{
    const QStringList command = HookCommand(m_controls.Hook());
    if (command.isEmpty())
        return;
    auto *run = new HookRun(this);
    ++m_hooks;
    connect(run, &HookRun::finished, this,
            [this, event = entry.event](int exitCode, const QString &errorLine) {
                --m_hooks;
                HistoryEntry hook;
                hook.kind = HistoryEntry::Kind::Hook;
                hook.record.time = QDateTime::currentDateTimeUtc();
                hook.event = event;
                hook.hookExit = exitCode;
                hook.hookError = errorLine;
                Append(hook);
                MaybeIdle();
            });
    run->start(command,
               HookEnvironment(QProcessEnvironment::systemEnvironment(), entry.event, entry.record),
               hookLimit);
}

void FollowUp::Append(const HistoryEntry &entry)
{
    QString reason;
    if (!AppendHistory(historyPath, entry, &reason))
        qWarning("%s", qPrintable(FollowUpText::tr("Der Verlauf %1 kann nicht geschrieben "
                                                   "werden: %2")
                                      .arg(historyPath, reason)));
}

void FollowUp::MaybeIdle()
{
    if (!Busy())
        emit Idle();
}

QString FollowUp::StatusWithCheck(const QString &status, PageCheck check, const QString &text) const
{
    if (check == PageCheck::Verified)
        return status + QStringLiteral(", ") + PageCheckText(check);
    return status + QStringLiteral(" - ") +
           FollowUpText::tr("Warnung: %1 (%2)").arg(PageCheckText(check), text);
}
