// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerTrust.h"

#include "Printable.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QtEndian>

namespace {

QString Problem(const QList<QSslError> &errors)
{
    QStringList reasons;
    for (const QSslError &error : errors) {
        QString reason;
        switch (error.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
            reason = QCoreApplication::translate("ServerTrust", "selbst signiert");
            break;
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
            reason = QCoreApplication::translate("ServerTrust",
                                                 "von einer unbekannten Stelle ausgestellt");
            break;
        case QSslError::HostNameMismatch:
            reason =
                QCoreApplication::translate("ServerTrust", "für einen anderen Namen ausgestellt");
            break;
        case QSslError::CertificateExpired:
            reason = QCoreApplication::translate("ServerTrust", "abgelaufen");
            break;
        case QSslError::CertificateNotYetValid:
            reason = QCoreApplication::translate("ServerTrust", "noch nicht gültig");
            break;
        case QSslError::CertificateRevoked:
            reason = QCoreApplication::translate("ServerTrust", "zurückgezogen");
            break;
        default:
            reason = QCoreApplication::translate("ServerTrust", "nicht überprüfbar");
            break;
        }
        if (!reasons.contains(reason))
            reasons << reason;
    }
    return reasons.join(QStringLiteral(", "));
}

// Reads one FTP reply (all its lines) and returns its code, 0 on failure.
int ReadReply(QSslSocket &socket, const QDeadlineTimer &deadline)
{
    for (;;) {
        while (!socket.canReadLine()) {
            if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
                return 0;
        }
        const QByteArray line = socket.readLine();
        // "220-" goes on, "220 " ends the reply.
        if (line.size() >= 4 && line[3] == ' ')
            return line.left(3).toInt();
    }
}

uint32_t ReadUint32(const QByteArray &data, qsizetype at)
{
    return qFromBigEndian<uint32_t>(reinterpret_cast<const uchar *>(data.constData() + at));
}

} // namespace

QString CaFileFromEnvironment()
{
    for (const char *name : {"SSL_CERT_FILE", "CURL_CA_BUNDLE"}) {
        const QString file = qEnvironmentVariable(name);
        if (!file.isEmpty())
            return file;
    }
    return {};
}

ServerCertificate ProbeCertificate(const ServerAddress &address, std::chrono::milliseconds limit)
{
    ServerCertificate out;
    const QDeadlineTimer deadline(limit);
    QSslSocket socket;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (const QString caFile = CaFileFromEnvironment(); !caFile.isEmpty())
        config.setCaCertificates(QSslCertificate::fromPath(caFile));
    // The errors are judged below; the handshake only has to finish.
    config.setPeerVerifyMode(QSslSocket::QueryPeer);
    socket.setSslConfiguration(config);
    socket.setPeerVerifyName(address.host);
    const auto port = static_cast<quint16>(address.port);

    if (address.protocol == FileProtocol::FtpImplicitTls) {
        socket.connectToHostEncrypted(address.host, port, address.host);
    } else {
        socket.connectToHost(address.host, port);
        if (!socket.waitForConnected(int(deadline.remainingTime())) ||
            ReadReply(socket, deadline) != 220) {
            out.error = QCoreApplication::translate("ServerTrust", "keine Antwort");
            return out;
        }
        socket.write("AUTH TLS\r\n");
        if (ReadReply(socket, deadline) != 234) {
            out.error = QCoreApplication::translate("ServerTrust", "AUTH TLS abgelehnt");
            return out;
        }
        socket.startClientEncryption();
    }
    if (!socket.waitForEncrypted(int(deadline.remainingTime()))) {
        out.error = QCoreApplication::translate("ServerTrust", "keine verschlüsselte Verbindung");
        return out;
    }
    const QSslCertificate certificate = socket.peerCertificate();
    // The whole subject, as a person compares it with the provider's data.
    QStringList subject;
    for (const auto &[field, name] : {std::pair{QSslCertificate::CommonName, "CN"},
                                      std::pair{QSslCertificate::Organization, "O"},
                                      std::pair{QSslCertificate::OrganizationalUnitName, "OU"},
                                      std::pair{QSslCertificate::LocalityName, "L"},
                                      std::pair{QSslCertificate::CountryName, "C"}}) {
        for (const QString &value : certificate.subjectInfo(field))
            subject << QLatin1String(name) + QLatin1Char('=') + value;
    }
    out.subject = ServerText(subject.join(QStringLiteral(", ")));
    out.fingerprint =
        QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    out.pin = QStringLiteral("sha256//") +
              QString::fromLatin1(QCryptographicHash::hash(certificate.publicKey().toDer(),
                                                           QCryptographicHash::Sha256)
                                      .toBase64());
    out.problem = Problem(socket.sslHandshakeErrors());
    socket.abort();
    return out;
}

QString SshKeyType(const QByteArray &blob)
{
    if (blob.size() < 4)
        return {};
    const uint32_t length = ReadUint32(blob, 0);
    if (length > uint32_t(blob.size() - 4))
        return {};
    return QString::fromLatin1(blob.mid(4, length));
}

QString SshFingerprint(const QByteArray &blob)
{
    QByteArray digest = QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64();
    while (digest.endsWith('='))
        digest.chop(1);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest);
}

QByteArray KnownHostsLine(const ServerAddress &address, const QByteArray &blob)
{
    // In lower case, as ssh writes names.
    const QByteArray name = address.host.toLower().toLatin1();
    const QByteArray host =
        address.port == 22 ? name : "[" + name + "]:" + QByteArray::number(address.port);
    return host + ' ' + SshKeyType(blob).toLatin1() + ' ' + blob.toBase64() + '\n';
}
