// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

HttpServer::HttpServer() : HttpServer(Reply{}) {}

HttpServer::HttpServer(const Reply &reply) : m_initial(reply) {}

HttpServer::~HttpServer()
{
    // ScriptProcess::stop() asks the server to end first and kills it only if it does not.
    m_process.stop();
}

void HttpServer::useTls(const QString &certFile, const QString &keyFile)
{
    // Only stored here; start() passes them to the script, and url() switches to https when
    // m_certFile is not empty.
    m_certFile = certFile;
    m_keyFile = keyFile;
}

QString HttpServer::start()
{
    if (!m_state.isValid())
        return QStringLiteral("no temporary folder");
    // Every start writes the reply given to the constructor, so reply.json then holds m_initial
    // whatever setReply() stored before.
    if (!setReply(m_initial))
        return QStringLiteral("the reply file could not be written");
    QStringList args{QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/httpserver.py"),
                     QStringLiteral("--reply"), m_state.filePath(QStringLiteral("reply.json")),
                     QStringLiteral("--log"), m_state.filePath(QStringLiteral("requests.log"))};
    if (!m_certFile.isEmpty())
        args << QStringLiteral("--cert") << m_certFile << QStringLiteral("--key") << m_keyFile;
    if (m_ipv6)
        args << QStringLiteral("--ipv6");
    return m_process.start(args, m_port, QStringLiteral("the HTTP server ended before it listened"),
                           QStringLiteral("the HTTP server did not report its port"));
}

QUrl HttpServer::url(const QString &path) const
{
    return QUrl((m_certFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https")) +
                (m_ipv6 ? QStringLiteral("://[::1]:") : QStringLiteral("://127.0.0.1:")) +
                QString::number(m_port) + path);
}

bool HttpServer::setReply(const Reply &reply)
{
    QJsonArray headers;
    for (const auto &[name, value] : reply.headers)
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromLatin1(value)});
    // The body travels as base64 because a JSON string cannot hold arbitrary bytes.
    const QJsonObject description{
        {QStringLiteral("status"), reply.status},
        {QStringLiteral("body"), QString::fromLatin1(reply.body.toBase64())},
        {QStringLiteral("delay"), reply.delay},
        {QStringLiteral("length"), reply.sendLength},
        {QStringLiteral("headers"), headers},
    };
    // Replaced in one step, so the server never reads half a file.
    QSaveFile file(m_state.filePath(QStringLiteral("reply.json")));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(description).toJson(QJsonDocument::Compact)) >= 0 &&
           file.commit();
}

QStringList HttpServer::requests() const
{
    QFile log(m_state.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // Targets arrive as raw bytes, percent escapes and all.
    return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList HttpServer::hosts() const
{
    // Host headers are logged in a second file beside requests.log. Without that file the list is
    // empty.
    QFile log(m_state.filePath(QStringLiteral("requests.log.host")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
