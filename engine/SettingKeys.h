// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Every key of the settings file (util/AppSettings), each spelt here once.
// The keys are the file's format, read back by every later version: none is
// ever renamed, and a new one is added here.

// The main window's settings (SaveMainSettings).
// Server, remote folder, user, password, wrapper file, remote name and
// interval in minutes, joined by TABs, scrambled.
inline const QString kFtpKey = QStringLiteral("FTP");
// The installation id, scrambled.
inline const QString kSpeedKey = QStringLiteral("Speed");
// Invitations by mail, 0 or 1.
inline const QString kInviteKey = QStringLiteral("Invite");
// 0 dial-in, 1 LAN or DSL.
inline const QString kAccessTypeKey = QStringLiteral("AccessType");
// 0 once after each dial-in, 1 by the timer.
inline const QString kUpdateTypeKey = QStringLiteral("UpdateType");
// Passive FTP, 0 or 1.
inline const QString kPassiveKey = QStringLiteral("Passiv");

// The invitation's settings (SaveInviteSettings), both scrambled.
// Sender, mail password, recipients and message, joined by TABs.
inline const QString kInviteDataKey = QStringLiteral("InviteData");
// The outgoing mail server; empty for the notification service.
inline const QString kInviteSmtpKey = QStringLiteral("InviteSmtp");

// The DNS names (SaveDnsNames): one key per name, the prefix followed by
// the name in lower case ("DnsName_heim.dedyn.io"). Its value is readable:
// "provider=dedyn;records=both;user=heim", then "server=URL" where the user
// named the server, "secret=" (scrambled) where the secret store is not
// used, "allow-create=1" and "both-in-myip=1" where set; '%' and ';' in a
// value as %25 and %3B.
inline const QString kDnsNameKeyPrefix = QStringLiteral("DnsName_");

// Where the address comes from behind a router: "auto", "router" or
// "services" (engine/AddressSource); missing, "auto". Written by "config set".
inline const QString kAddressSourceKey = QStringLiteral("AddressSource");
// The advanced settings (SaveAdvancedSettings), readable: desktop
// notifications 0 or 1 (missing: on), the program run after each
// publication with its arguments, the page's public URL to check it at, the
// DNS-over-HTTPS resolver the DNS names are looked up at (missing: the
// public default, empty: no lookup).
inline const QString kNotificationsKey = QStringLiteral("Notifications");
inline const QString kHookKey = QStringLiteral("Hook");
inline const QString kPageUrlKey = QStringLiteral("PageUrl");
inline const QString kDohUrlKey = QStringLiteral("DohUrl");

// "Publisher aktiv" of the run without a window, 0 or 1 (StoredPublisherActive).
inline const QString kActiveKey = QStringLiteral("Aktiv");

// The window's place in twips (ui/WindowPlacement).
inline const QString kTopKey = QStringLiteral("_Top");
inline const QString kLeftKey = QStringLiteral("_Left");

// Written by the program as it goes (engine/TrustedServers): the
// certificates the user accepted, one line per server, and the temporary
// copies that may still be on servers, one line per file.
inline const QString kTrustedCertificatesKey = QStringLiteral("TrustedCertificates");
inline const QString kLeftoverFilesKey = QStringLiteral("LeftoverFiles");
// The router's UPnP service that gave the address last, "type control-URL",
// asked directly next time (engine/AddressSource).
inline const QString kRouterServiceKey = QStringLiteral("RouterService");

// Only read, never written: set by hand (users and tests).
// How long a hidden start waits for the tray, in seconds (TrayWaitMs).
inline const QString kTrayWaitSecondsKey = QStringLiteral("TrayWaitSeconds");
// The services asked instead of the built-in ones (engine/ServiceEndpoints).
inline const QString kIpReportUrlKey = QStringLiteral("IpReportUrl");
inline const QString kIpReport6UrlKey = QStringLiteral("IpReport6Url");
inline const QString kInviteUrlKey = QStringLiteral("InviteUrl");
// A DNS provider's base URL instead of its public one, the prefix followed
// by the provider's id ("DnsUrl_cloudflare", DnsBaseUrl).
inline const QString kDnsUrlKeyPrefix = QStringLiteral("DnsUrl_");

// The two passwords' names in the desktop's secret store (service
// "Homeflag"). Where that store is used, the password fields of the stored
// kFtpKey and kInviteDataKey texts stay empty.
inline const QString kFtpPasswordSecret = QStringLiteral("FTP-Passwort");
inline const QString kMailPasswordSecret = QStringLiteral("Centermail-Passwort");
// A DNS name's password or token: the prefix followed by the name in lower
// case. Where the store has it, the name's entry has no "secret=".
inline const QString kDnsSecretPrefix = QStringLiteral("DNS-");
