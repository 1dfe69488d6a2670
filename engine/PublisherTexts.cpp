// SPDX-License-Identifier: GPL-3.0-or-later
#include "PublisherTexts.h"

#include "AddressSource.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "Printable.h"
#include "ProductName.h"
#include "PublicationSettings.h"
#include "SimpleFtpMod.h"

#include <QCoreApplication>
#include <QLocale>

// The addresses arrive already joined, as LearnedAddressText builds them. Like every text in this
// file, it is translated under the "Publisher" context.
QString StartingUploadText(const QString &addresses)
{
    return QCoreApplication::translate("Publisher",
                                       "Die aktuelle IP lautet %1 ... starte FTP-Upload ...")
        .arg(addresses);
}

QString MailProblemText(const QString &problem)
{
    return QCoreApplication::translate("Publisher", "Fehler beim Email-Versand: %1").arg(problem);
}

// Builds the question in one of two forms. A trust entry that already holds a fingerprint means
// the certificate changed, so both fingerprints are shown side by side. Otherwise the certificate
// is untrusted for the first time. Lines are separated by carriage returns (character 13), and a
// doubled one leaves a blank line.
QString CertificateQuestion(const FtpTrust &trust)
{
    const QChar cr(13);
    // The subject and reason come from the server's side and go through ServerText before they
    // appear in the question.
    const QString subject = ServerText(trust.subject);
    const QString reason = ServerText(trust.reason);
    // A non-empty oldFingerprint alone selects the changed-certificate warning; the fingerprint
    // itself is inserted unchanged.
    if (!trust.oldFingerprint.isEmpty())
        return QCoreApplication::translate(
                   "Publisher", "WARNUNG: Das Zertifikat des Servers %1 hat sich GEÄNDERT.")
                   .arg(trust.server) +
               cr + cr + QCoreApplication::translate("Publisher", "Neuer SHA-256-Fingerabdruck:") +
               cr + trust.fingerprint + cr +
               QCoreApplication::translate("Publisher", "Bisher vertrauter Fingerabdruck:") + cr +
               trust.oldFingerprint + cr + cr +
               QCoreApplication::translate("Publisher", "Ausgestellt für: %1").arg(subject) + cr +
               QCoreApplication::translate("Publisher", "Grund: %1").arg(reason) + cr + cr +
               QCoreApplication::translate(
                   "Publisher",
                   "Ein anderer Server könnte sich als Ihrer ausgeben. Vertrauen Sie dem neuen "
                   "Zertifikat nur, wenn Ihr Anbieter es erneuert hat und genau diesen "
                   "Fingerabdruck nennt. Soll Homeflag künftig diesem neuen Zertifikat "
                   "vertrauen?");
    return QCoreApplication::translate("Publisher",
                                       "Das Zertifikat des Servers %1 ist nicht vertrauenswürdig.")
               .arg(trust.server) +
           cr + cr + QCoreApplication::translate("Publisher", "SHA-256-Fingerabdruck:") + cr +
           trust.fingerprint + cr + cr +
           QCoreApplication::translate("Publisher", "Ausgestellt für: %1").arg(subject) + cr +
           QCoreApplication::translate("Publisher", "Grund: %1").arg(reason) + cr + cr +
           QCoreApplication::translate(
               "Publisher", "Vergleichen Sie den Fingerabdruck mit dem, den Ihr Anbieter nennt. "
                            "Soll Homeflag genau diesem Zertifikat für diesen Server künftig "
                            "vertrauen?");
}

// Asks about an SFTP server whose key is not yet known. It shows the fingerprint and the key's
// description from trust.subject, also passed through ServerText, and asks whether to store the
// key.
QString HostKeyQuestion(const FtpTrust &trust)
{
    const QChar cr(13);
    return QCoreApplication::translate("Publisher", "Der SFTP-Server %1 ist noch unbekannt.")
               .arg(trust.server) +
           cr + cr +
           QCoreApplication::translate("Publisher", "Fingerabdruck: %1").arg(trust.fingerprint) +
           cr +
           QCoreApplication::translate("Publisher", "Schlüssel: %1")
               .arg(ServerText(trust.subject)) +
           cr + cr +
           QCoreApplication::translate(
               "Publisher",
               "Vergleichen Sie den Fingerabdruck mit dem, den Ihr Anbieter nennt. "
               "Soll der Schlüssel gespeichert und dem Server künftig vertraut werden?");
}

// Names the file holding the server's line that the user must delete. After that, a manual update
// asks about the new key again through HostKeyQuestion.
QString ChangedKeyAdvice(const QString &knownHostsFile)
{
    return QCoreApplication::translate(
               "Publisher",
               "Hat Ihr Anbieter den Schlüssel wirklich geändert, löschen Sie die Zeile dieses "
               "Servers "
               "aus der Datei %1 und bestätigen Sie den neuen Schlüssel mit \"Man. Update\".")
        .arg(knownHostsFile);
}

// Takes the system's long time format and removes every 't', Qt's time-zone letter, then trims the
// leftover space. For example, "HH:mm:ss t" becomes "HH:mm:ss", so the status line shows no zone.
QString TimeOfDayText(const QTime &time)
{
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale::system().toString(time, format.trimmed());
}

QString LearnedAddressText(const QString &address, const QString &address6)
{
    if (address.isEmpty() || address6.isEmpty())
        return address + address6;
    return QCoreApplication::translate("Publisher", "%1 und %2").arg(address, address6);
}

// The backslash-n sequences stay literal in this string and reach FormatTemplate together with the
// wrapper file's name as its single argument.
QString RemoteNameQuestion(const QString &name)
{
    return FormatTemplate(QCoreApplication::translate(
                              "Publisher", "Soll der Name der lokalen Wrapper-Datei (%1)\\nfür die "
                                           "hochzuladende Datei übernommen werden?\\n\\n(Achten "
                                           "Sie bitte auf Gross-/Kleinschreibung)"),
                          {name});
}

QString AlreadyRunningText()
{
    return QCoreApplication::translate("Publisher",
                                       "Es läuft bereits ein IP-Update ... bitte warten");
}

QString NotActiveText()
{
    return QCoreApplication::translate("Publisher",
                                       "Automatisches IP-Publishing ist NICHT aktiviert");
}

QString IncompleteLoginText()
{
    return QCoreApplication::translate("Publisher",
                                       "Die Angaben über den Server, Ihre Kennung oder das "
                                       "Passwort sind nicht vollständig - bitte überprüfen.");
}

// A missing server or user name gives the login text. Otherwise the wrapper file is checked before
// the remote name, and the first empty one is named. The caller must already know something is
// incomplete: with both filled, the remote-name field is still named.
QString IncompleteText(const PublicationSettings &settings)
{
    if (settings.serverName.isEmpty() || settings.userName.isEmpty())
        return IncompleteLoginText();
    const QString field = settings.wrapperFile.isEmpty()
                              ? QCoreApplication::translate("Publisher", "Lokale Wrapper-Datei")
                              : QCoreApplication::translate("Publisher", "Name auf FTP-Server");
    return QCoreApplication::translate("Publisher", "Das Feld \"%1\" ist leer - bitte ausfüllen.")
        .arg(field);
}

QString CheckLoginText()
{
    return QCoreApplication::translate("Publisher", "Bitte Login-Angaben prüfen!");
}

// Picks one of four texts from two flags, the IPv6 step versus IPv4 and LAN mode versus the
// adapters. IPv6 is tested first, so an IPv6 failure in LAN mode points to the IPv6 services, not
// the IPv4 server.
QString NoAddressText(bool ipv6, bool lanAccess)
{
    if (ipv6 && lanAccess)
        return QCoreApplication::translate(
            "Publisher", "Die aktuelle IPv6-Adresse konnte nicht ermittelt werden "
                         "(Hat Ihr Anschluss IPv6? Ggf. sind die IPv6-IP-Server "
                         "nicht erreichbar.)");
    if (ipv6)
        return QCoreApplication::translate(
            "Publisher", "Die aktuelle IPv6-Adresse konnte nicht ermittelt werden "
                         "(Hat der PC eine öffentliche IPv6-Adresse? Sind Sie "
                         "online?)");
    if (lanAccess)
        return QCoreApplication::translate(
            "Publisher", "Die aktuelle IP konnte nicht ermittelt werden (Ggf. ist "
                         "der Quillsoft-IP-Server down. Sind Sie online?)");
    return QCoreApplication::translate("Publisher",
                                       "Die aktuelle IP konnte nicht ermittelt werden (Ist der "
                                       "PC bereits ins Internet EINGEWÄHLT? Sind Sie online?)");
}

// Used when the local wrapper file is not found; the upload is then not attempted.
QString WrapperMissingText()
{
    return QCoreApplication::translate(
        "Publisher", "Angegebene Wrapper-Datei nicht gefunden, daher kein Upload möglich.");
}

QString UploadedText(const QString &addresses)
{
    return QCoreApplication::translate("Publisher",
                                       "Die aktuelle IP lautet %1, IP-Daten hochgeladen")
        .arg(addresses);
}

// Two chained arg calls: the addresses fill %1 first, then the percentage fills %2.
QString UploadProgressText(const QString &addresses, int percent)
{
    return QCoreApplication::translate("Publisher",
                                       "Die aktuelle IP lautet %1 ... FTP-Upload %2 % ...")
        .arg(addresses)
        .arg(percent);
}

// Shown after a user's cancel; a cancel by the engine alone does not set it.
QString CancelledText()
{
    return QCoreApplication::translate("Publisher", "Veröffentlichung abgebrochen");
}

QString StartingDnsText(const QString &addresses)
{
    return QCoreApplication::translate("Publisher",
                                       "Die aktuelle IP lautet %1 ... aktualisiere DNS-Namen ...")
        .arg(addresses);
}

QString CurrentAddressText(const QString &addresses)
{
    return QCoreApplication::translate("Publisher", "Die aktuelle IP lautet %1").arg(addresses);
}

// Starts with a comma because it is appended to another status text, such as CurrentAddressText or
// UploadedText.
QString NamesResultText(const QString &names)
{
    return QCoreApplication::translate("Publisher", ", DNS: %1").arg(names);
}

QString UploadProblemText(const QString &problem)
{
    return QCoreApplication::translate("Publisher", "FTP-Upload-Problem: %1").arg(problem);
}

// A fixed word, deliberately left untranslated.
QString OfflineText()
{
    return QStringLiteral("Offline");
}

// StateImage values start at 1 (Inactive), so subtracting one indexes the three words in enum
// order. For example, Updating (3) picks index 2, "IP im Update". The word then goes into
// parentheses after the product name.
QString StateTip(StateImage image)
{
    const QString word =
        ChooseText(int(image) - 1, {QCoreApplication::translate("Publisher", "deaktiviert"),
                                    QCoreApplication::translate("Publisher", "aktiviert"),
                                    QCoreApplication::translate("Publisher", "IP im Update")});
    return FormatTemplate(QStringLiteral("%1 (%2)"), {kProductName, word});
}

// Own breaks to the final return, so the status line and the tip get an empty warning. Shared
// names the router's shared address. PrivateRouter names only the router's address when no outside
// address was seen, and both addresses otherwise.
QString LineWarningText(LineVerdict verdict, const QString &router, const QString &seen)
{
    switch (verdict) {
    case LineVerdict::Own:
        break;
    case LineVerdict::Shared:
        return QCoreApplication::translate(
                   "Publisher",
                   "Kein eigenes öffentliches IPv4: Der Router hat die geteilte Adresse %1 "
                   "(Carrier-grade NAT, DS-Lite); über IPv4 erreichen Besucher diesen PC nicht")
            .arg(router);
    case LineVerdict::PrivateRouter:
        if (seen.isEmpty())
            return QCoreApplication::translate(
                       "Publisher",
                       "Kein eigenes öffentliches IPv4: Der Router hat die private Adresse %1 "
                       "(doppeltes NAT); über IPv4 erreichen Besucher diesen PC nicht")
                .arg(router);
        return QCoreApplication::translate(
                   "Publisher",
                   "Kein eigenes öffentliches IPv4: Der Router hat %1, das Internet sieht %2 "
                   "(doppeltes NAT); über IPv4 erreichen Besucher diesen PC nicht")
            .arg(router, seen);
    }
    return {};
}

// %IP6% is not an arg placeholder. No arg call follows, so it reaches the user literally, naming
// the wrapper's IPv6 token.
QString NoPublicIPv4Advice()
{
    return QCoreApplication::translate("Publisher",
                                       "Abhilfe: %IP6% im Wrapper (IPv6) oder beim Anbieter eine "
                                       "öffentliche IPv4-Adresse erfragen");
}
