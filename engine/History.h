// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PublicationEvent.h"
#include "PublicationRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Whether the page's public copy was found as it went up.
enum class PageCheck
{
    None,       // no page URL set, or no page went up
    Verified,   // "geprüft"
    Mismatch,   // another copy there: a wrong folder, a cache, a stale copy
    Unreachable // no answer, an error status or a refused certificate
};

// What a DNS-over-HTTPS resolver told of one name after its publication.
struct NameCheck
{
    QString hostname;
    PageCheck check = PageCheck::None; // Mismatch: another address or none
    QString text;                      // why, in German; empty when verified

    friend bool operator==(const NameCheck &, const NameCheck &) = default;
};

// One line of the history: a publication, a later check of its page or names, or
// what the hook did after it.
struct HistoryEntry
{
    enum class Kind
    {
        Publication,
        Check,
        Hook,
    };
    Kind kind = Kind::Publication;
    PublicationRecord record; // its time for every kind, the rest for a publication
    PublicationEvent event = PublicationEvent::Unchanged;
    bool addressChanged = false;
    PageCheck check = PageCheck::None; // a publication and a check
    QString checkText;
    QList<NameCheck> names; // a publication and a check: its names' lookups
    int hookExit = 0; // a hook: its exit status, -1 when it did not end by itself
    QString hookError;

    bool Failed() const;
};

// The entries kept; older ones are dropped.
constexpr int kHistoryBound = 1000;

// $XDG_STATE_HOME/homeflag/history.jsonl, beside the DNS state.
QString HistoryFilePath();

// One JSON object on one line, with its line break.
QByteArray HistoryLine(const HistoryEntry &entry);
// Nothing for a damaged line (a crash may cut the last one short).
std::optional<HistoryEntry> HistoryEntryFromLine(const QByteArray &line);

// Oldest first, at most the bound; damaged lines skipped.
QList<HistoryEntry> ReadHistory(const QString &path);
// One write with fsync. Past the bound (and some slack, so that not every
// append rewrites the file) the newest `bound` entries replace the file
// atomically. False with a German reason.
bool AppendHistory(const QString &path, const HistoryEntry &entry, QString *reason = nullptr,
                   int bound = kHistoryBound);

// Replaces the checks of the names that were looked at again.
void MergeNameChecks(QList<NameCheck> &names, const QList<NameCheck> &later);

// The last publication, with what a later check found of its page and names.
std::optional<HistoryEntry> LastPublication(const QList<HistoryEntry> &entries);

// For the window and `history`: a short German word for each.
QString TriggerText(PublicationRecord::Trigger trigger);
QString TargetResultText(PublicationRecord::TargetOutcome::Result result);
QString PageCheckText(PageCheck check);
// The same for a name's check: "geprüft", "DNS-Name zeigt eine andere
// Adresse", "DNS-Prüfung nicht möglich".
QString NameCheckText(PageCheck check);
// One name's check on one line: "heim.dedyn.io: geprüft", or the verdict
// and why.
QString NameCheckLine(const NameCheck &name);
