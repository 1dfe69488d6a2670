// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressSourceChoice.h"
#include "DnsName.h"
#include "SettingKeys.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// Scrambles a text (scramble != 0) or unscrambles it (scramble == 0).
// Scrambled: one group of four upper-case hex digits per character, then the
// four hex digits of a random 16-bit key. Each group carries the character's
// Windows-1252 code, masked by the key, between two random nibbles.
// Unscrambling never fails: whatever does not fit reads as 0.
QString ScrambleText(const QString &text, int16_t scramble);
// Unscrambles a well-formed text only: empty, or groups of four hex digits
// (either case), the last group the key. Nothing for any other text, which
// no save wrote: a damaged value that must not be taken for an empty one.
std::optional<QString> UnscrambleChecked(const QString &text);

// Why a text cannot be stored as typed, in German for the user; empty when
// it can. The stored fields are joined by TABs and hold the characters of
// Windows-1252 only, and every upload refuses a line break or a NUL; only a
// text of several lines (the invitation message) keeps its line breaks (LF).
// One rule for the window and the command line.
QString StoredTextProblem(const QString &text, bool severalLines = false);

// The public DNS-over-HTTPS resolver the names are looked up at unless the
// user names another: Cloudflare's, which passes no part of the asker's
// address on to the names' servers (no EDNS Client Subnet).
inline const QString kDefaultDohUrl = QStringLiteral("https://cloudflare-dns.com/dns-query");

// The stored configuration, copied into and out of the main window.
struct StoredSettings
{
    std::array<QString, 7>
        ftp; // server, remote dir, user, password, wrapper file, remote name, interval minutes
    std::array<QString, 4> invite; // sender address, mail password, recipients, message
    QString inviteSmtp;            // the outgoing mail server; empty: the notification service
    int inviteChecked = 0;         // check state 0/1
    int accessType = 0;            // 0 dial-in, 1 LAN
    int updateType = 0;            // 0 watch, 1 timer
    int passive = 0;               // check state 0/1
    AddressSourceChoice addressSource = AddressSourceChoice::Auto; // behind a router
    QString installationId;
    int32_t intervalSeconds = 60;
    // Why the stored file could not be read (the values above are then the
    // defaults); empty when it was read or does not exist yet.
    QString readProblem;
    // The DNS names (SaveDnsNames), secrets included, in the order of their
    // names. baseUrl is the server the user named, else DnsBaseUrl.
    QList<DnsName> dnsNames;
    // The stored keys ("FTP", "Passiv" ...) whose values could not be
    // decoded; their values above are the defaults. The saves below never
    // write them, so that the file keeps their text as it is.
    QStringList unreadable;
    // The advanced settings (SaveAdvancedSettings).
    bool notifications = true;
    QString hook;    // a program and its arguments, no shell
    QString pageUrl; // where the page can be fetched from the internet
    QString dohUrl = kDefaultDohUrl; // where the names are looked up; empty: not at all
};

// A DNS name as typed, in the form it is stored and sent: blanks and a
// final dot dropped, lower case, an international name in its ASCII form
// ("xn--..."); empty when it is no DNS name.
QString NormalizedDnsHostname(const QString &typed);
// Why a typed name is no full DNS name (labels of letters, digits and
// hyphens, at least two), in German; empty when it is one.
QString DnsHostnameProblem(const QString &typed);
// The records a name keeps as the command line and the settings file spell
// them: "a", "aaaa" or "both".
QString DnsRecordsWord(const DnsName &name);
// Sets keepA and keepAAAA from such a word; false for another word.
bool SetDnsRecords(DnsName &name, const QString &word);
// The stored key of a DNS name ("DnsName_heim.dedyn.io"); the name a key
// stands for, empty for a key of something else.
QString DnsNameKey(const QString &hostname);
QString HostnameOfDnsKey(const QString &key);

// The update interval's range in minutes, one rule for the window's box,
// "config set interval" and LoadSettings.
constexpr int32_t kIntervalMinutesMin = 1;
constexpr int32_t kIntervalMinutesMax = 9999;
// The minutes a typed or stored interval gives (as TextToInt32 reads it);
// nothing when it is no number or out of the range.
std::optional<int32_t> IntervalMinutesFrom(const QString &text);

// Reads the stored configuration, repairing what is missing or out of range:
// a new installation id when none is valid, an interval outside the range
// as 1 minute.
StoredSettings LoadSettings();
// Stores "FTP", "Speed", "Invite", "AccessType", "UpdateType" and "Passiv",
// those in s.unreadable left out. False with the reason in *errorText when
// the file was not written.
bool SaveMainSettings(const StoredSettings &s, QString *errorText = nullptr);
// Stores "Notifications", "Hook", "PageUrl" and "DohUrl".
bool SaveAdvancedSettings(const StoredSettings &s, QString *errorText = nullptr);
// Why a page URL cannot be checked, in German; empty when it can (or is empty).
QString PageUrlProblem(const QString &url);
// Why a resolver URL cannot be used, in German; empty when it can (or is
// empty, which switches the lookup off).
QString DohUrlProblem(const QString &url);
// Stores "InviteData" only.
bool SaveInviteSettings(const std::array<QString, 4> &invite, QString *errorText = nullptr);
// Stores "InviteData" and "InviteSmtp", the outgoing mail server, both
// scrambled, in one write.
bool SaveInviteSettings(const std::array<QString, 4> &invite, const QString &smtpServer,
                        QString *errorText = nullptr);
// The same from s.invite and s.inviteSmtp, those in s.unreadable left out.
bool SaveInviteSettingsFrom(const StoredSettings &s, QString *errorText = nullptr);
// Stores s.dnsNames, each with its secret in the secret store where it can
// be used, and takes out the entries (and secrets) of the names no longer
// among them; entries in s.unreadable stay as they are. Writes nothing
// while there is no name and none stored.
bool SaveDnsNames(const StoredSettings &s, QString *errorText = nullptr);
