// SPDX-License-Identifier: GPL-3.0-or-later
#include "Notifications.h"

#include <QCoreApplication>

namespace {

// Gives tr() the "Notifications" translation context.
struct NotifyText
{
    Q_DECLARE_TR_FUNCTIONS(Notifications)
};

// IPv4 comes before IPv6 and empty ones are skipped: both give "v4, v6", one alone gives just that
// one, and none gives "".
QString Addresses(const PublicationRecord &record)
{
    QStringList addresses;
    for (const QString &address : {record.ipv4, record.ipv6}) {
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses.join(QStringLiteral(", "));
}

} // namespace

NotificationText NotificationFor(const HistoryEntry &entry)
{
    // A check entry's title depends on whether a page was checked, and its body is the record's
    // status.
    if (entry.kind == HistoryEntry::Kind::Check)
        return {entry.check == PageCheck::None
                    ? NotifyText::tr("Die DNS-Namen zeigen jetzt die neue Adresse")
                    : NotifyText::tr("Die Seite ist jetzt öffentlich sichtbar"),
                entry.record.status};
    switch (entry.event) {
    case PublicationEvent::Changed:
        // Only a changed address shows the addresses; the other events show the status.
        return {NotifyText::tr("Neue Adresse veröffentlicht"), Addresses(entry.record)};
    case PublicationEvent::Failed:
        return {NotifyText::tr("Veröffentlichen fehlgeschlagen"), entry.record.status};
    case PublicationEvent::Recovered:
        return {NotifyText::tr("Veröffentlichen klappt wieder"), entry.record.status};
    case PublicationEvent::Unchanged:
        break;
    }
    // An unchanged publication gets an empty title, which tells callers not to notify.
    return {};
}
