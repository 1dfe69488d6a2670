// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsStub.h"

#include "ScriptServer.h"
#include "StopProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

DnsStub::DnsStub(const QString &certFile, const QString &keyFile)
    : m_certFile(certFile), m_keyFile(keyFile)
{
}

DnsStub::~DnsStub()
{
    StopProcess(m_process);
}

bool DnsStub::setScript(const QJsonObject &script)
{
    // Replaced in one step, so the stub never reads half a file.
    QSaveFile file(m_state.filePath(QStringLiteral("script.json")));
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(script).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
}

QString DnsStub::start()
{
    if (!m_state.isValid())
        return QStringLiteral("no temporary folder");
    if (!QFile::exists(m_state.filePath(QStringLiteral("script.json"))) && !setScript({}))
        return QStringLiteral("the script could not be written");
    return StartScriptServer(
        m_process,
        {QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/dnsstub.py"), QStringLiteral("--script"),
         m_state.filePath(QStringLiteral("script.json")), QStringLiteral("--log"),
         m_state.filePath(QStringLiteral("requests.log")), QStringLiteral("--cert"), m_certFile,
         QStringLiteral("--key"), m_keyFile},
        m_port, QStringLiteral("the DNS stub ended before it listened"),
        QStringLiteral("the DNS stub did not report its port"));
}

QUrl DnsStub::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path));
}

QList<DnsStub::Request> DnsStub::requests() const
{
    QFile log(m_state.filePath(QStringLiteral("requests.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<Request> requests;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QJsonObject json = QJsonDocument::fromJson(line).object();
        if (json.isEmpty())
            continue;
        requests << Request{json.value(QStringLiteral("method")).toString(),
                            json.value(QStringLiteral("target")).toString(),
                            json.value(QStringLiteral("authorization")).toString(),
                            json.value(QStringLiteral("agent")).toString(),
                            json.value(QStringLiteral("type")).toString(),
                            json.value(QStringLiteral("body")).toString()};
    }
    return requests;
}

QJsonArray DnsStub::records() const
{
    QFile file(m_state.filePath(QStringLiteral("records.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}
