// SPDX-License-Identifier: GPL-3.0-or-later
#include "Hook.h"

#include <QCoreApplication>

namespace {

struct HookText
{
    Q_DECLARE_TR_FUNCTIONS(Hook)
};

// Enough for the first line; the rest is not kept.
constexpr qsizetype kErrorBytes = 4096;

} // namespace

QStringList HookCommand(const QString &setting)
{
    return QProcess::splitCommand(setting.trimmed());
}

QProcessEnvironment HookEnvironment(const QProcessEnvironment &base, PublicationEvent event,
                                    const PublicationRecord &record)
{
    QProcessEnvironment environment = base;
    for (const QString &name : base.keys()) {
        if (name.startsWith(QLatin1String("HOMEFLAG_")))
            environment.remove(name);
    }
    environment.insert(QStringLiteral("HOMEFLAG_EVENT"), EventWord(event));
    environment.insert(QStringLiteral("HOMEFLAG_IP"), record.ipv4);
    environment.insert(QStringLiteral("HOMEFLAG_IP6"), record.ipv6);
    environment.insert(QStringLiteral("HOMEFLAG_RESULT"), record.status);
    return environment;
}

HookRun::HookRun(QObject *parent) : QObject(parent)
{
    m_limit.setSingleShot(true);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardInputFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray more = m_process.readAllStandardError();
        m_errors += more.left(kErrorBytes - m_errors.size());
    });
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        m_errors += m_process.readAllStandardError().left(kErrorBytes - m_errors.size());
        if (m_killed)
            end(-1, HookText::tr("nach %1 Sekunden beendet").arg(m_limit.interval() / 1000));
        else
            end(status == QProcess::NormalExit ? code : -1, firstErrorLine());
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(-1, HookText::tr("nicht gestartet: %1").arg(m_process.errorString()));
    });
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_killed = true;
        m_process.kill(); // finished follows
    });
}

void HookRun::start(const QStringList &command, const QProcessEnvironment &environment,
                    std::chrono::milliseconds limit)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(command.value(0));
    m_process.setArguments(command.mid(1));
    m_limit.start(limit);
    m_process.start();
}

QString HookRun::firstErrorLine()
{
    return QString::fromLocal8Bit(m_errors).section(QLatin1Char('\n'), 0, 0).trimmed();
}

void HookRun::end(int exitCode, const QString &errorLine)
{
    if (m_ended)
        return;
    m_ended = true;
    m_limit.stop();
    emit finished(exitCode, errorLine);
    deleteLater();
}
