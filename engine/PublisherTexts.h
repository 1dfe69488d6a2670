// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTime>

struct PublicationSettings;

struct FtpTrust;
enum class StateImage;
enum class LineVerdict;

// The publisher's texts for the status line, its message boxes and its
// questions, all translated in the context "Publisher".

// The time of day in the user's format, without a time zone.
QString TimeOfDayText(const QTime &time);
// The learned addresses as the status line names them: each one that is
// there, IPv4 first.
QString LearnedAddressText(const QString &address, const QString &address6);

// The question that offers a remote name for the wrapper file.
QString RemoteNameQuestion(const QString &name);

// The questions about a server that is not trusted, and the advice for a
// host key that changed.
// The fingerprint comes before anything the server chose.
QString CertificateQuestion(const FtpTrust &trust);
QString HostKeyQuestion(const FtpTrust &trust);
QString ChangedKeyAdvice(const QString &knownHostsFile);

// What the manual update says while a publication runs.
QString AlreadyRunningText();
// A due publication while publishing is off.
QString NotActiveText();
// The message box about incomplete login data, and the status text after it.
QString IncompleteLoginText();
// Why a configuration is incomplete: the login's text while the server or
// the user name is missing, else the empty field by its name in the window.
QString IncompleteText(const PublicationSettings &settings);
QString CheckLoginText();
// No address of that kind could be learned, with the likely reasons for
// that kind of access to the internet.
QString NoAddressText(bool ipv6, bool lanAccess);
// The message box about a wrapper file that is not there.
QString WrapperMissingText();
// The steps of a publication; addresses as LearnedAddressText names them.
QString StartingUploadText(const QString &addresses);
QString UploadedText(const QString &addresses);
// A page that takes a while: the share of it sent so far.
QString UploadProgressText(const QString &addresses, int percent);
// The user cancelled the running publication.
QString CancelledText();
QString UploadProblemText(const QString &problem);
QString MailProblemText(const QString &problem);
// The steps of a publication of DNS names alone, and the names' share of
// the status line after the page's or the address.
QString StartingDnsText(const QString &addresses);
QString CurrentAddressText(const QString &addresses);
QString NamesResultText(const QString &names);
// Why the line has no public IPv4 address of its own, for the status line
// and the state display's tip: router as the router said it, seen as an
// IP-report service saw it (empty: not asked). Empty for a line that has one.
QString LineWarningText(LineVerdict verdict, const QString &router, const QString &seen);
// What to do about it, for the tip.
QString NoPublicIPv4Advice();
// The watcher saw no address at all.
QString OfflineText();
// The tip of the state display.
QString StateTip(StateImage image);
