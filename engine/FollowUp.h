// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "History.h"
#include "NameCheck.h"
#include "PageCheck.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class Publisher;
class PublisherControls;
class InetCtrl;

// The status line with what the checks found: ", geprüft" for the page,
// ", DNS geprüft" for the names, a warning for each that is not right.
QString StatusWithChecks(const QString &status, const HistoryEntry &entry);

// What happens after a publication, in both runs (with and without the
// window): the check of the page's public copy and of the DNS names at a
// DNS-over-HTTPS resolver, its entry in the history, the hook. The
// publisher only reports; this listens.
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
    // A resolver that gave an old address keeps it for its TTL: the second
    // look waits that long, up to this.
    static constexpr std::chrono::minutes kLongestNameWait{10};

    // A check or a hook still runs (a later check waiting does not count).
    bool Busy() const;

signals:
    // A publication or a later check is on record; notify: it is news to
    // tell the user (a change, a first failure, a recovery).
    void Recorded(const HistoryEntry &entry, bool notify);
    // Nothing runs any more; for a single publication that waits for it.
    void Idle();

private:
    // The checks of one publication, or their second look.
    struct Round
    {
        HistoryEntry entry;
        bool page = false;  // its public copy is fetched
        bool names = false; // its names are looked up
        bool again = false; // the second look
    };

    static std::chrono::milliseconds HookLimitDefault();
    void Published(const PublicationRecord &record);
    void PageChecked(PageCheck check, const QString &text);
    void NamesChecked(const QList<NameCheck> &names, quint32 staleTtl);
    void RoundDone();
    void Conclude(HistoryEntry entry);
    void Recheck();
    void Rechecked(HistoryEntry entry);
    void RunHook(const HistoryEntry &entry);
    void Append(const HistoryEntry &entry);
    void MaybeIdle();
    QUrl Resolver() const;

    Publisher &m_publisher;
    PublisherControls &m_controls;
    PageVerifier m_verifier;
    NameVerifier m_names;
    QTimer m_recheck;
    std::optional<Round> m_round;
    quint32 m_staleTtl = 0; // of the last names' lookup
    HistoryEntry m_last;    // the last publication, for its later check
    QString m_lastStatus;   // its status line as the publisher left it
    int m_hooks = 0;        // running
    // A publication whose notification waits for the names' second look.
    std::optional<HistoryEntry> m_held;
};
