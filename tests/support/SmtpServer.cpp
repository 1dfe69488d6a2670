// SPDX-License-Identifier: GPL-3.0-or-later
#include "SmtpServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

SmtpServer::SmtpServer(const Options &options) : m_options(options) {}

SmtpServer::~SmtpServer()
{
    // Stopped in the body, before any member is destroyed, so the server ends while its log folder
    // still exists.
    m_process.stop();
}

QString SmtpServer::start()
{
    if (!m_state.isValid())
        return QStringLiteral("no temporary folder");
    // Indexed by int(mode), so the order must match the enum: StartTls 0, Implicit 1, None 2;
    // Silent never reaches the index.
    static const char *const modes[] = {"starttls", "implicit", "none"};
    // The server writes its log into the temporary folder, where Log() reads it back.
    QStringList args{QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/smtpserver.py"),
                     QStringLiteral("--log"),
                     m_state.filePath(QStringLiteral("log.jsonl")),
                     QStringLiteral("--user"),
                     m_options.user,
                     QStringLiteral("--password"),
                     m_options.password};
    if (m_options.mode == Mode::Silent)
        args << QStringLiteral("--silent");
    else
        args << QStringLiteral("--tls") << QLatin1String(modes[int(m_options.mode)]);
    // The key is passed only together with a certificate; an empty keyFile then goes through as an
    // empty argument.
    if (!m_options.certFile.isEmpty())
        args << QStringLiteral("--cert") << m_options.certFile << QStringLiteral("--key")
             << m_options.keyFile;
    if (!m_options.mechanism.isEmpty())
        args << QStringLiteral("--mechanism") << m_options.mechanism;
    for (const QString &refused : m_options.refused)
        args << QStringLiteral("--refuse") << refused;
    // On success m_port holds the port the script printed; url() and port() use it.
    return m_process.start(
        args, m_port,
        QStringLiteral("the SMTP server ended before it listened (is python3-aiosmtpd installed?)"),
        QStringLiteral("the SMTP server did not report its port"));
}

QString SmtpServer::url() const
{
    return (m_options.mode == Mode::Implicit ? QStringLiteral("smtps://127.0.0.1:")
                                             : QStringLiteral("smtp://127.0.0.1:")) +
           QString::number(m_port);
}

QList<QJsonObject> SmtpServer::Log() const
{
    QFile log(m_state.filePath(QStringLiteral("log.jsonl")));
    // Before the server has written anything there is no file and the log is empty.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<QJsonObject> entries;
    // One JSON object per line; the empty piece after the final newline is skipped, and a line
    // that is not an object gives an empty QJsonObject.
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.isEmpty())
            entries << QJsonDocument::fromJson(line).object();
    }
    return entries;
}

QStringList SmtpServer::commands() const
{
    QStringList out;
    for (const QJsonObject &entry : Log()) {
        // Entries without "command" are skipped. "MAIL" with arg "FROM:<a@b>" gives "MAIL
        // FROM:<a@b>"; "QUIT" without arg gives "QUIT " and trimmed() drops the blank.
        if (entry.contains(QStringLiteral("command")))
            out << (entry[QStringLiteral("command")].toString() + QLatin1Char(' ') +
                    entry[QStringLiteral("arg")].toString())
                       .trimmed();
    }
    return out;
}

QList<SmtpServer::Mail> SmtpServer::mails() const
{
    QList<Mail> out;
    for (const QJsonObject &entry : Log()) {
        const QJsonObject mail = entry[QStringLiteral("mail")].toObject();
        // Entries without a "mail" object are the command entries and are skipped here.
        if (mail.isEmpty())
            continue;
        QStringList to;
        for (const QJsonValue &r : mail[QStringLiteral("to")].toArray())
            to << r.toString();
        // The message body is stored as base64 in the log and decoded back to its bytes; a missing
        // "login" gives an empty string.
        out << Mail{mail[QStringLiteral("from")].toString(), to,
                    QByteArray::fromBase64(mail[QStringLiteral("data")].toString().toLatin1()),
                    mail[QStringLiteral("login")].toString()};
    }
    return out;
}
