// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PageGen.h"
#include "PublicationRecord.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// How one target of a publication ended.
struct TargetResult
{
    enum class Kind
    {
        Succeeded,
        NothingToDo, // every address was current there already
        Later,       // sent at `due`, with the addresses current then
        Failed,
    };
    Kind kind = Kind::Failed;
    // For the status line: what happened, each failure naming itself and
    // the other side's reason.
    QString text;
    bool retry = false; // Failed: the retry schedule tries it again
    QDateTime due;      // Later, or a pause the other side asked for
    // The names whose provider holds their addresses now, for their check.
    QList<PublishedName> names;
};

// A step after the address is learned, with its own result: the publication
// runs each configured target and collects what each ended with.
class PublicationTarget : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The addresses it needs learned.
    virtual NeededAddresses Needs() const = 0;
    // Starts with the learned addresses (empty where not needed); Finished
    // follows from the event loop, never from inside Start.
    virtual void Start(const QString &ipv4, const QString &ipv6, bool manual) = 0;
    // Stops at once; Finished is not emitted.
    virtual void Cancel() = 0;

signals:
    void Finished(const TargetResult &result);
};
