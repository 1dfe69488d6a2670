// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DnsProvider.h"

#include <QDateTime>
#include <QHash>
#include <QString>

// The update discipline of DNS names: providers block clients that send the
// same address again and again, or too often, and free services expire names
// that see no update for a month.

// What was last sent for one record type of a name.
struct DnsRecordState
{
    QString address; // the address last sent; empty: none yet
    QDateTime sentAt;
    bool confirmed = false; // the provider took it (good, nochg, OK, in place)
};

// One name's state, kept across restarts.
struct DnsNameState
{
    DnsRecordState a;
    DnsRecordState aaaa;
    QDateTime lastRequest; // the last request to the provider, whatever came of it
    QDateTime notBefore;   // the provider asked for a pause until then
    // The settings the state belongs to (DnsSettingsFingerprint): a stop
    // holds while they stay, and another name starts afresh.
    QString fingerprint;
    bool stopped = false;
    QString result; // the last outcome's text, for the status
};

inline constexpr qint64 kDnsRefreshSeconds = 25 * 24 * 60 * 60;
inline constexpr qint64 kDnsMinimumGapSeconds = 60;

// A short fingerprint of the name's settings, the secret included; too
// short to tell the secret, long enough to notice a change of it.
QString DnsSettingsFingerprint(const DnsName &name);

enum class DnsStep
{
    SendNow,
    SendLater,   // at `at`, with the addresses current then
    NothingToDo, // every record is current at the provider
    Stopped,     // until the settings change
};

struct DnsPlan
{
    DnsStep step = DnsStep::NothingToDo;
    QDateTime at;           // SendLater
    DnsAddresses addresses; // SendNow: what to send, with the due records marked
    QString reason;         // German; "unverändert" for a manual update with nothing to do
};

// What to do for the name now. current holds the addresses learned now
// (empty where unknown); a record is due when its address differs from the
// one last confirmed, or that is 25 days old. The provider's pause and one
// request a minute hold even for a manual update: the last address wins
// when the later send comes.
DnsPlan PlanDnsUpdate(const DnsNameState &state, const DnsName &name, const QString &ipv4,
                      const QString &ipv6, const QDateTime &now, bool manual);

// The state after an update ended with result, the plan's addresses sent.
DnsNameState AfterDnsUpdate(DnsNameState state, const DnsName &name, const DnsAddresses &sent,
                            const DnsResult &result, const QDateTime &now);

// The state file: $XDG_STATE_HOME/homeflag/dns-state.json (~/.local/state
// without the variable). Keyed by the caller's name for each name; no secret
// in it. A damaged file or entry reads as no state: the worst is one update
// too many.
QString DnsStateFilePath();
// The key of a name in the state file: the same host name at another
// provider is another name.
QString DnsStateKey(const DnsName &name);
QHash<QString, DnsNameState> ReadDnsState(const QString &path);
// Replaces the file in one step (a temporary file renamed over it, 0600);
// false with a German reason.
bool WriteDnsState(const QString &path, const QHash<QString, DnsNameState> &states,
                   QString *reason = nullptr);
// Drops the states of names taken out, which would only confuse a name of
// the same spelling added later; writes nothing when none is there.
bool ForgetDnsStates(const QString &path, const QStringList &keys, QString *reason = nullptr);
