// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

struct FtpTrust;

// The operations an error text names. They are the calls of the Windows
// library the program was first written for; the help and the users' notes
// know the errors by them.
inline const QString kOpOpen = QStringLiteral("InternetOpen");
inline const QString kOpConnect = QStringLiteral("InternetConnect");
inline const QString kOpDir = QStringLiteral("FtpSetCurrentDirectory");
inline const QString kOpPut = QStringLiteral("FtpPutFile");

// operation + " error code: " + code + " Message: " + the message, then CR LF
// and the server's reply when the server answered with an error. The codes a
// user meets get a German message; rare ones keep the library's text.
QString WinInetErrorText(int32_t code, const QString &operation, const QString &serverReply = {});
// What the user is told about a server that was not trusted, after
// "FTP-Upload-Problem: "; empty for FtpTrust::None.
QString FtpTrustText(const FtpTrust &trust);
// The error text of a page that stopped moving for the stall limit, in the
// form of WinInetErrorText.
QString StalledTransferText(const QString &operation, std::chrono::milliseconds stall);
// The German message for a code, or empty where the library's text is kept.
QString FtpErrorMessage(int32_t code, const QString &operation, const QString &serverReply);

// Why a certificate counts as untrusted when its check named no reason.
QString UncheckedCertificateReason();
// A server whose certificate could not even be fetched: there is nothing to
// show the user or to pin, so nobody is asked.
QString UncheckableServerText(const QString &server, const QString &reason);
