// SPDX-License-Identifier: GPL-3.0-or-later
#include "DohStub.h"

#include "ScriptServer.h"
#include "StopProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

DohStub::DohStub(const QString &certFile, const QString &keyFile)
    : m_certFile(certFile), m_keyFile(keyFile)
{
}

DohStub::~DohStub()
{
    // The process is stopped in the body, before the members are destroyed and m_state removes the
    // table and the query log that the script still has open.
    StopProcess(m_process);
}

bool DohStub::setTable(const QJsonObject &table)
{
    // Replaced in one step, so the stub never reads half a file.
    QSaveFile file(m_state.filePath(QStringLiteral("table.json")));
    // QSaveFile writes to a temporary file and renames it over table.json only in commit(). The &&
    // chain stops at the first failing step (open, a write returning -1, or commit), and that
    // failure gives false.
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(table).toJson(QJsonDocument::Compact)) >= 0 && file.commit();
}

QString DohStub::start()
{
    if (!m_state.isValid())
        return QStringLiteral("no temporary folder");
    // An empty table is written only when none exists yet, so a table set before start() is kept,
    // and the script always finds a file to read.
    if (!QFile::exists(m_state.filePath(QStringLiteral("table.json"))) && !setTable({}))
        return QStringLiteral("the table could not be written");
    // The table and the log both live in m_state, so they are removed with the object.
    return StartScriptServer(
        m_process,
        {QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/dohstub.py"), QStringLiteral("--table"),
         m_state.filePath(QStringLiteral("table.json")), QStringLiteral("--log"),
         m_state.filePath(QStringLiteral("queries.log")), QStringLiteral("--cert"), m_certFile,
         QStringLiteral("--key"), m_keyFile},
        m_port, QStringLiteral("the DoH stub ended before it listened"),
        QStringLiteral("the DoH stub did not report its port"));
}

QUrl DohStub::url() const
{
    // m_port stays 0 until a start succeeds, so before that the URL carries port 0.
    return QUrl(QStringLiteral("https://127.0.0.1:%1/dns-query").arg(m_port));
}

QList<DohStub::Query> DohStub::queries() const
{
    QFile log(m_state.filePath(QStringLiteral("queries.log")));
    // With no log file yet (no query has arrived) the list is empty.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<Query> queries;
    // Each line holds one JSON object. The empty piece after the last '\n', and any line that is
    // not an object (or is "{}"), parse to an empty object and are skipped.
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QJsonObject json = QJsonDocument::fromJson(line).object();
        if (json.isEmpty())
            continue;
        // A key missing from a line gives an empty string for that field.
        queries << Query{json.value(QStringLiteral("method")).toString(),
                         json.value(QStringLiteral("type")).toString(),
                         json.value(QStringLiteral("name")).toString(),
                         json.value(QStringLiteral("qtype")).toString()};
    }
    return queries;
}
