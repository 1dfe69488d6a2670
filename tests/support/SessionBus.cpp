// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionBus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>

#include <csignal>
#include <optional>
#include <unistd.h>

namespace {

// Stops a process and everything it started (it leads a process group).
void StopGroup(QProcess &process)
{
    // Returning early also keeps processId() 0 away from ::kill, where -0 would signal the tests'
    // own group.
    if (process.state() == QProcess::NotRunning)
        return;
    // A negative pid names a process group; the child's pid is its group id because the child
    // modifier calls setpgid(0, 0).
    const auto group = -static_cast<pid_t>(process.processId());
    ::kill(group, SIGTERM);
    // SIGTERM first with 3 s to end, then SIGKILL with another 3 s.
    if (!process.waitForFinished(3000)) {
        ::kill(group, SIGKILL);
        process.waitForFinished(3000);
    }
}

// The rest of the first line that starts with prefix, within the time.
std::optional<QString> WaitForLine(QProcess &process, const QByteArray &prefix, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // Lines already buffered are checked before any wait, so a line that came in with an
        // earlier read is not missed. Lines without the prefix are read and dropped.
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            // With prefix "ADDRESS " the line "ADDRESS abc" gives "abc"; a line of just the prefix
            // gives an empty but present string.
            if (line.startsWith(prefix))
                return QString::fromUtf8(line.mid(prefix.size()).trimmed());
        }
        // Checked only after the buffered lines, so the last lines of a process that has already
        // ended are still seen.
        if (process.state() == QProcess::NotRunning)
            return std::nullopt;
        // At least 1 ms, so the wait is never -1, which waitForReadyRead takes as no time limit.
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return std::nullopt;
}

} // namespace

SessionBus::SessionBus() = default;

SessionBus::~SessionBus()
{
    // The watcher goes first, while the bus it uses still exists.
    StopGroup(m_watcher);
    // The session ends with its child; the bus daemon goes with it.
    if (m_session.state() != QProcess::NotRunning) {
        // Closing stdin lets cat reach end of file, so the exec'd shell ends and with it
        // dbus-run-session.
        m_session.closeWriteChannel();
        // StopGroup is only the fallback when the session has not ended within 3 s.
        if (!m_session.waitForFinished(3000))
            StopGroup(m_session);
    }
}

QString SessionBus::MissingPrograms()
{
    QStringList missing;
    for (const QString &program :
         {QStringLiteral("dbus-run-session"), QStringLiteral("dbus-daemon")}) {
        // findExecutable searches PATH; when neither is found the result is "dbus-run-session,
        // dbus-daemon".
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    }
    return missing.join(QStringLiteral(", "));
}

QString SessionBus::start()
{
    if (const QString missing = MissingPrograms(); !missing.isEmpty())
        return QStringLiteral("not installed: ") + missing;
    // QTemporaryDir reports here when it could not create its folder.
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    // No service of the machine may be started on this bus.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both data paths point at a folder in the temporary directory, so the daemon finds no service
    // files of the machine or the user.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), m_dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    // Removed so nothing started in the session can fall back to the user's own bus.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_session.setProcessEnvironment(env);
    // Runs in the child before exec: a new process group, so StopGroup reaches dbus-run-session,
    // the daemon and the shell together.
    m_session.setChildProcessModifier([] { ::setpgid(0, 0); });
    // The shell prints the address and then lives until its input closes.
    m_session.start(
        QStringLiteral("dbus-run-session"),
        {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("echo \"ADDRESS $DBUS_SESSION_BUS_ADDRESS\"; exec cat >/dev/null")});
    if (!m_session.waitForStarted(5000))
        return QStringLiteral("dbus-run-session did not start: ") + m_session.errorString();
    // An empty address covers a timeout, an early end and an "ADDRESS " line with nothing after
    // it.
    m_address = WaitForLine(m_session, "ADDRESS ", 10000).value_or(QString());
    return m_address.isEmpty() ? QStringLiteral("the session bus did not come up") : QString();
}

QString SessionBus::startTrayWatcher()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    m_watcher.setProcessEnvironment(env);
    // Only stderr is forwarded; stdout stays in the pipe for WaitForLine and registeredItems().
    m_watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_watcher.setChildProcessModifier([] { ::setpgid(0, 0); });
    // Debian's interpreter: an earlier python3 on PATH may lack the modules.
    m_watcher.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(HOMEFLAG_TEST_SUPPORT_DIR "/sniwatcher.py")});
    if (!m_watcher.waitForStarted(5000))
        return QStringLiteral("python3 did not start: ") + m_watcher.errorString();
    // Only the presence of the line counts; whatever follows "WATCHING" is ignored.
    if (WaitForLine(m_watcher, "WATCHING", 10000))
        return {};
    // Tells an ended watcher apart from one still running that printed no "WATCHING" within 10 s.
    return m_watcher.state() == QProcess::NotRunning
               ? QStringLiteral("the watcher ended (are python3-dbus and python3-gi installed?)")
               : QStringLiteral("the watcher did not take its name");
}

QStringList SessionBus::registeredItems()
{
    // A zero wait pulls in whatever the watcher has written since the last call, without blocking.
    if (m_watcher.state() != QProcess::NotRunning)
        m_watcher.waitForReadyRead(0);
    // Only complete lines are taken; a partial line stays buffered for the next call.
    while (m_watcher.canReadLine()) {
        const QByteArray line = m_watcher.readLine().trimmed();
        // 11 is the length of "REGISTERED "; items add up in m_items across calls, duplicates
        // included.
        if (line.startsWith("REGISTERED "))
            m_items << QString::fromUtf8(line.mid(11));
    }
    return m_items;
}
