// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "History.h"
#include "PageCheck.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class Publisher;
class PublisherControls;
class InetCtrl;

// What happens after a publication, in both runs (with and without the
// window): the check of the page's public copy, its entry in the history,
// the hook. The publisher only reports; this listens.
class FollowUp : public QObject
{
    Q_OBJECT

public:
    FollowUp(Publisher &publisher, PublisherControls &controls, InetCtrl &inet,
             QObject *parent = nullptr);

    // Replaceable for tests.
    QString historyPath;
    std::chrono::milliseconds recheckAfter{60000};
    std::chrono::milliseconds hookLimit{HookLimitDefault()};
    std::chrono::milliseconds checkLimit{PageVerifier::kTimeLimit};

    // A check or a hook still runs (a later check waiting does not count).
    bool Busy() const;

signals:
    // A publication or a later check is on record; notify: it is news to
    // tell the user (a change, a first failure, a recovery).
    void Recorded(const HistoryEntry &entry, bool notify);
    // Nothing runs any more; for a single publication that waits for it.
    void Idle();

private:
    static std::chrono::milliseconds HookLimitDefault();
    void Published(const PublicationRecord &record);
    void Checked(PageCheck check, const QString &text);
    void Conclude(HistoryEntry entry);
    void Recheck();
    void RunHook(const HistoryEntry &entry);
    void Append(const HistoryEntry &entry);
    void MaybeIdle();
    QString StatusWithCheck(const QString &status, PageCheck check, const QString &text) const;

    Publisher &m_publisher;
    PublisherControls &m_controls;
    PageVerifier m_verifier;
    QTimer m_recheck;
    std::optional<HistoryEntry> m_checking; // its page's public copy is fetched
    bool m_rechecking = false;
    HistoryEntry m_last;  // the last publication, for its later check
    QString m_lastStatus; // its status line as the publisher left it
    int m_hooks = 0;     // running
};
