// SPDX-License-Identifier: GPL-3.0-or-later
#include "UploadTexts.h"

#include "CurlTransfer.h"
#include "SimpleFtpMod.h"

#include <QCoreApplication>

namespace {

QString CertificateText(const FtpTrust &trust)
{
    if (!trust.oldFingerprint.isEmpty())
        return QCoreApplication::translate(
                   "FtpUpload",
                   "WARNUNG: Das Zertifikat des Servers %1 hat sich geändert (bisher %2, jetzt "
                   "%3). Nichts hochgeladen; der Server könnte ein anderer sein")
            .arg(trust.server, trust.oldFingerprint, trust.fingerprint);
    return QCoreApplication::translate(
               "FtpUpload", "Das Zertifikat des Servers %1 ist nicht vertrauenswürdig (%2)")
        .arg(trust.server, trust.reason);
}

QString HostKeyText(const FtpTrust &trust)
{
    if (trust.kind == FtpTrust::RevokedHostKey)
        return QCoreApplication::translate(
                   "FtpUpload", "Der Schlüssel des SFTP-Servers %1 (%2 %3) ist widerrufen "
                                "(@revoked in %4). Nichts hochgeladen")
            .arg(trust.server, trust.subject, trust.fingerprint, trust.knownHostsFile);
    if (trust.kind == FtpTrust::ChangedHostKey && trust.oldSubject != trust.subject)
        return QCoreApplication::translate(
                   "FtpUpload",
                   "WARNUNG: Der Schlüssel des SFTP-Servers %1 ist von anderer Art als der "
                   "bekannte (bisher %2 %3, jetzt %4 %5). Nichts hochgeladen; der Server könnte "
                   "ein anderer sein")
            .arg(trust.server, trust.oldSubject, trust.oldFingerprint, trust.subject,
                 trust.fingerprint);
    if (trust.kind == FtpTrust::ChangedHostKey)
        return QCoreApplication::translate(
                   "FtpUpload",
                   "WARNUNG: Der Schlüssel des SFTP-Servers %1 hat sich geändert (bisher %2, jetzt "
                   "%3). Nichts hochgeladen; der Server könnte ein anderer sein")
            .arg(trust.server, trust.oldFingerprint, trust.fingerprint);
    return QCoreApplication::translate(
               "FtpUpload", "Der Schlüssel des SFTP-Servers %1 ist unbekannt (%2 %3); bitte "
                            "einmal mit \"Man. Update\" bestätigen")
        .arg(trust.server, trust.subject, trust.fingerprint);
}

} // namespace

QString FtpTrustText(const FtpTrust &trust)
{
    switch (trust.kind) {
    case FtpTrust::Certificate:
        return CertificateText(trust);
    case FtpTrust::HostKey:
    case FtpTrust::ChangedHostKey:
    case FtpTrust::RevokedHostKey:
        return HostKeyText(trust);
    case FtpTrust::None:
        break;
    }
    return {};
}

QString FtpErrorMessage(int32_t code, const QString &operation, const QString &serverReply)
{
    // A full disk is told by the server's reply, whatever the library made of it.
    if (serverReply.startsWith(QLatin1String("452")) ||
        serverReply.startsWith(QLatin1String("552")))
        return QCoreApplication::translate("FtpUpload", "Kein Speicherplatz mehr auf dem Server");
    // On an encrypted session a 522 answers a data connection whose TLS
    // failed; the library reports it like a refused STOR.
    if (serverReply.startsWith(QLatin1String("522")))
        return QCoreApplication::translate(
            "FtpUpload", "Der Server hat die verschlüsselte Datenverbindung abgelehnt");
    switch (code) {
    case CURLE_URL_MALFORMAT:
        if (operation == kOpPut)
            return QCoreApplication::translate(
                "FtpUpload", "Ungültiger Name auf dem Server: Er muss eine Datei benennen "
                             "(etwa ip.html oder web/ip.html) und darf nicht auf / enden");
        return QCoreApplication::translate(
            "FtpUpload", "Ungültiger Servername (erlaubt sind ein Name oder eine Adresse, "
                         "wahlweise mit :Port und mit ftp://, ftpes://, ftps:// oder "
                         "sftp:// davor)");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QCoreApplication::translate("FtpUpload", "Zugriff verweigert");
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return QCoreApplication::translate(
            "FtpUpload", "Der Server konnte keine Datenverbindung zu diesem PC aufbauen "
                         "(aktives FTP hinter einem Router? Dann \"Passives FTP\" ankreuzen)");
    case CURLE_QUOTE_ERROR:
        return operation == kOpDir
                   ? QCoreApplication::translate(
                         "FtpUpload", "Verzeichnis auf dem Server nicht gefunden oder nicht "
                                      "zugänglich")
                   : QCoreApplication::translate("FtpUpload",
                                                 "Der Server hat einen Befehl abgelehnt");
    case CURLE_UPLOAD_FAILED:
        return QCoreApplication::translate(
            "FtpUpload", "Der Server hat das Speichern abgelehnt (Zugriff verweigert)");
    case CURLE_READ_ERROR:
        return QCoreApplication::translate("FtpUpload",
                                           "Die Seitendatei konnte nicht gelesen werden");
    case CURLE_LOGIN_DENIED:
        return QCoreApplication::translate(
            "FtpUpload", "Anmeldung abgelehnt (Benutzername oder Passwort falsch)");
    case CURLE_BAD_FUNCTION_ARGUMENT:
        return QCoreApplication::translate(
            "FtpUpload", "Zeilenumbruch in Name, Verzeichnis oder Passwort nicht erlaubt");
    default:
        return TransferErrorMessage(code);
    }
}

QString WinInetErrorText(int32_t code, const QString &operation, const QString &serverReply)
{
    QString message = FtpErrorMessage(code, operation, serverReply);
    if (message.isEmpty())
        message = LibraryMessage(code);
    QString text = operation + QStringLiteral(" error code: ") + QString::number(code) +
                   QStringLiteral(" Message: ") + message;
    if (!serverReply.isEmpty())
        text += QStringLiteral("\r\n") + serverReply;
    return text;
}

QString StalledTransferText(const QString &operation, std::chrono::milliseconds stall)
{
    return operation + QStringLiteral(" error code: ") + QString::number(CURLE_OPERATION_TIMEDOUT) +
           QStringLiteral(" Message: ") +
           QCoreApplication::translate("FtpUpload",
                                       "Zeitüberschreitung: seit %1 s kamen keine Daten mehr an")
               .arg((stall.count() + 999) / 1000);
}

QString UncheckedCertificateReason()
{
    return QCoreApplication::translate("FtpUpload", "nicht überprüfbar");
}

QString UncheckableServerText(const QString &server, const QString &reason)
{
    return QCoreApplication::translate("FtpUpload",
                                       "Der Server %1 konnte nicht überprüft werden (%2)")
        .arg(server, reason);
}
