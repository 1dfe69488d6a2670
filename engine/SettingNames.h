// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Settings.h"

#include <QList>
#include <QString>

// The stored settings under readable names, for the command line: what
// "config show" prints and what "config set" accepts.
struct NamedSetting
{
    QString name;
    QString value;
};

// How a password is shown: never in clear, an empty one as empty.
inline const QString kHiddenPassword = QStringLiteral("********");

// Where a name's value is stored.
enum class SettingGroup
{
    None,    // not a name of a setting
    Main,    // SaveMainSettings
    Invite,  // SaveInviteSettings
    Active,  // the service's own switch, see StoredPublisherActive
    Source,  // where the address comes from behind a router, SaveAddressSource
    Advanced // SaveAdvancedSettings
};

// Every name, in the order "config show" lists them.
QStringList SettingNames();
SettingGroup GroupOfSetting(const QString &name);
// "password" and "invite-password": never shown, best given on standard input.
bool IsPasswordSetting(const QString &name);
// Every setting by name, the passwords hidden, each value on one line (a line
// break shows as \n).
QList<NamedSetting> ShownSettings(const StoredSettings &settings, bool active);
// Checks a value as the window does (trimmed, StoredTextProblem,
// IntervalMinutesFrom, ServerNameProblem, a wrapper file that exists, a mail
// server only beside a sender that is empty or an address) and puts it into
// settings or active. False with a German reason, and
// nothing changed, when the name or the value is refused.
bool ApplySetting(StoredSettings &settings, bool &active, const QString &name, const QString &value,
                  QString *reason);

// Why a DNS name as "dns add" makes it cannot be kept, in German; empty when
// it can. serverGiven: the user named the server (baseUrl), which must be
// an https URL without a user in it; the own DynDNS2 server needs it, and
// a user, as every DynDNS2 service; --allow-create is Cloudflare's,
// --both-in-myip the own server's; a service that takes only IPv4 keeps
// only the A record. The window's texts name its boxes instead of the options.
enum class DnsWording
{
    CommandLine,
    Window,
};
QString DnsNameProblem(const DnsName &name, bool serverGiven,
                       DnsWording wording = DnsWording::CommandLine);

// "Publisher aktiv" for the run without a window. The window keeps its check
// box for one run only (every start begins with it off, the autostart
// switches it on), so the service has a key of its own, "Aktiv", which the
// window neither reads nor writes. Missing, it is on: a started service
// publishes, as an autostarted window does.
bool StoredPublisherActive();
bool SavePublisherActive(bool active, QString *errorText = nullptr);
// The address-source setting, on its own key: the window's end does not
// write it.
bool SaveAddressSource(AddressSourceChoice choice, QString *errorText = nullptr);
// Stores an installation id that LoadSettings had to make, so that every run
// without a window sends the same one; writes nothing when it is stored, nor
// over a stored one that cannot be read.
bool KeepInstallationId(const QString &id, QString *errorText = nullptr);

// The stored key that holds a name's value ("FTP" for server ... interval);
// empty for an unknown name.
QString StoredKeyOfSetting(const QString &name);
// The names whose values a stored key holds; none for "Speed".
QStringList SettingsInKey(const QString &key);
// For the command line and the service's log: a stored key that could not
// be read, with the names it holds, and what to do.
QString UnreadableSettingText(const QString &key);
