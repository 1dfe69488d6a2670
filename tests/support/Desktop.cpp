// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include "StopProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <functional>

namespace {

// Polls until ready() holds, the process ended or the time is up.
bool WaitFor(const std::function<bool()> &ready, const QProcess &process, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (ready())
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        QThread::msleep(50);
    }
    return ready();
}

} // namespace

Desktop::Desktop() = default;

Desktop::~Desktop()
{
    StopProcess(m_tray);
    StopProcess(m_wm);
    StopProcess(m_xvfb);
}

QString Desktop::MissingPrograms(const Options &options)
{
    QStringList needed{QStringLiteral("Xvfb"), QStringLiteral("xdpyinfo"),
                       QStringLiteral("xdotool"), QStringLiteral("xwininfo"),
                       QStringLiteral("xprop")};
    if (options.windowManager)
        needed << QStringLiteral("openbox");
    if (options.tray)
        needed << QStringLiteral("trayer");
    QStringList missing;
    for (const QString &program : needed) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    }
    return missing.join(QStringLiteral(", "));
}

QString Desktop::startProcess(QProcess &process, const QString &program,
                              const QStringList &arguments)
{
    process.setProcessEnvironment(environment());
    process.setStandardOutputFile(m_dir.filePath(program + QStringLiteral(".log")));
    process.setStandardErrorFile(m_dir.filePath(program + QStringLiteral(".log")),
                                 QIODevice::Append);
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return program + QStringLiteral(" did not start: ") + process.errorString();
    return {};
}

QString Desktop::start(const Options &options)
{
    const QString missing = MissingPrograms(options);
    if (!missing.isEmpty())
        return QStringLiteral("not installed: ") + missing;
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");

    // The first display number that no other server holds.
    const QString screen =
        QStringLiteral("%1x%2x24").arg(options.screen.width()).arg(options.screen.height());
    for (int n = 90; n < 190 && m_display.isEmpty(); ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
            QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        m_display = QStringLiteral(":%1").arg(n);
        const QString error = startProcess(
            m_xvfb, QStringLiteral("Xvfb"),
            {m_display, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
             // Without it the server resets when the probe below
             // leaves, and the next client may find it closed.
             QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"), screen});
        if (!error.isEmpty())
            return error;
        // The lock file names the server that holds the display: an answer
        // from another one that took the number first does not count.
        const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(n);
        const bool up = WaitFor(
            [this, &lock] {
                QFile file(lock);
                return file.open(QIODevice::ReadOnly) &&
                       file.readAll().trimmed().toLongLong() == m_xvfb.processId() &&
                       !run(QStringLiteral("xdpyinfo"), {}, 2000).isEmpty();
            },
            m_xvfb);
        if (!up) { // another server took the number first
            StopProcess(m_xvfb);
            m_display.clear();
        }
    }
    if (m_display.isEmpty())
        return QStringLiteral("Xvfb found no free display");

    if (options.windowManager) {
        if (const QString error = startProcess(m_wm, QStringLiteral("openbox"), {});
            !error.isEmpty())
            return error;
        const bool managing = WaitFor(
            [this] {
                return run(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"));
            },
            m_wm);
        if (!managing) {
            QFile log(m_dir.filePath(QStringLiteral("openbox.log")));
            log.open(QIODevice::ReadOnly);
            return QStringLiteral("openbox did not take the screen: ") +
                   QString::fromLocal8Bit(log.readAll().right(400));
        }
    }
    return options.tray ? startTray() : QString();
}

QString Desktop::startTray()
{
    if (const QString error = startProcess(
            m_tray, QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
             QStringLiteral("--height"), QStringLiteral("24")});
        !error.isEmpty())
        return error;
    // trayer owns the tray selection once its panel window exists.
    const bool up = WaitFor(
        [this] {
            return !run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--class"),
                         QStringLiteral("trayer")})
                        .isEmpty();
        },
        m_tray);
    return up ? QString() : QStringLiteral("trayer did not come up");
}

void Desktop::stopTray()
{
    StopProcess(m_tray);
}

QProcessEnvironment Desktop::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_display);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

QString Desktop::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

quint64 Desktop::visibleWindow(const QString &titlePattern) const
{
    const QString ids =
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), titlePattern});
    return ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).toULongLong();
}

QRect Desktop::frameGeometry(quint64 window) const
{
    const auto info = [this](const QString &id, const QStringList &options = {}) {
        return run(QStringLiteral("xwininfo"), options + QStringList{QStringLiteral("-id"), id});
    };
    const auto number = [](const QString &text, const QString &label) {
        const QRegularExpression line(label + QStringLiteral(":\\s*(-?\\d+)"));
        return line.match(text).captured(1).toInt();
    };
    // The window manager reparents a managed window into its frame.
    const QString tree = info(QString::number(window), {QStringLiteral("-tree")});
    const QString parent = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)"))
                               .match(tree)
                               .captured(1);
    const QString root =
        QRegularExpression(QStringLiteral("Root window id: (0x[0-9a-f]+)")).match(tree).captured(1);
    const QString frame =
        info(parent.isEmpty() || parent == root ? QString::number(window) : parent);
    if (frame.isEmpty())
        return {};
    return {number(frame, QStringLiteral("Absolute upper-left X")),
            number(frame, QStringLiteral("Absolute upper-left Y")),
            number(frame, QStringLiteral("Width")), number(frame, QStringLiteral("Height"))};
}
