// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestCertificates.h"

#include "ScriptProcess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

QString TestCertificates::create()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    const QString problem = ScriptProcess::run(
        {QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/makecerts.py"), m_dir.path()}, 20000);
    if (!problem.isEmpty())
        return QStringLiteral("makecerts.py failed (is python3-cryptography installed?): ") +
               problem;
    return {};
}

QString TestCertificates::caFile() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

QString TestCertificates::path(Kind kind, const char *suffix) const
{
    static const char *const names[] = {"signed", "self-signed", "other-self-signed", "wrong-name",
                                        "hostile"};
    return m_dir.filePath(QLatin1String(names[kind]) + QLatin1String(suffix));
}

QString TestCertificates::certFile(Kind kind) const
{
    return path(kind, ".pem");
}

QString TestCertificates::keyFile(Kind kind) const
{
    return path(kind, ".key");
}

QString TestCertificates::fingerprint(const QString &certFile)
{
    QFile file(certFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = file.readAll();
    const QByteArray begin = "-----BEGIN CERTIFICATE-----";
    const qsizetype from = pem.indexOf(begin);
    const qsizetype to = pem.indexOf("-----END CERTIFICATE-----", from);
    if (from < 0 || to < 0)
        return {};
    const QByteArray der =
        QByteArray::fromBase64(pem.mid(from + begin.size(), to - from - begin.size()));
    return QString::fromLatin1(
        QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString TestCertificates::subject(const QString &certFile)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("x509"), QStringLiteral("-in"), certFile,
                   QStringLiteral("-noout"), QStringLiteral("-subject"), QStringLiteral("-nameopt"),
                   QStringLiteral("oneline")});
    if (!openssl.waitForFinished(10000) || openssl.exitCode() != 0)
        return {};
    QString line = QString::fromUtf8(openssl.readAllStandardOutput()).trimmed();
    const QString prefix = QStringLiteral("subject=");
    return line.startsWith(prefix) ? line.mid(prefix.size()) : line;
}

AuthorityInEnvironment::AuthorityInEnvironment(const TestCertificates &certs)
    : m_before(qgetenv("SSL_CERT_FILE"))
{
    qputenv("SSL_CERT_FILE", QFile::encodeName(certs.caFile()));
}

AuthorityInEnvironment::~AuthorityInEnvironment()
{
    qputenv("SSL_CERT_FILE", m_before);
}
