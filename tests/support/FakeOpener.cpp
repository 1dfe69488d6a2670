// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeOpener.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

FakeOpener::FakeOpener(bool installed)
{
    // std::optional keeps an unset variable apart from one set to an empty value, so the
    // destructor can restore each case exactly.
    for (const char *name : {"PATH", "BROWSER", "DEFAULT_BROWSER"}) {
        m_saved.append({name, qEnvironmentVariableIsSet(name)
                                  ? std::optional<QByteArray>(qgetenv(name))
                                  : std::nullopt});
    }
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    QDir(m_dir.path()).mkpath(QStringLiteral("calls"));
    if (installed) {
        // Shell built-ins only: PATH holds nothing else. The ".done" file
        // tells that the call's record is complete.
        const QString calls = m_dir.filePath(QStringLiteral("calls"));
        QFile script(m_dir.filePath(QStringLiteral("bin/xdg-open")));
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "f='" +
                     QFile::encodeName(calls) +
                     "'/$$\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$f\"\n"
                     ": > \"$f.done\"\n");
        script.close();
        // Owner read, write and execute, so the shell can run it.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }
    // PATH holds only bin. Without installed, bin stays empty, so no xdg-open is found at all.
    qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("bin"))));
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
}

FakeOpener::~FakeOpener()
{
    // Values that were set are put back; variables that were unset are removed again.
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QStringList FakeOpener::calls(int count, int timeoutMs) const
{
    const QDir dir(m_dir.filePath(QStringLiteral("calls")));
    const auto done = [&dir] {
        // QDir::Time lists the newest first, and Reversed turns that into oldest first, which is
        // the order of the calls.
        return dir.entryList({QStringLiteral("*.done")}, QDir::Files, QDir::Time | QDir::Reversed);
    };
    QDeadlineTimer deadline(timeoutMs);
    // qWait keeps the event loop running while polling every 20 ms. After the deadline, whatever
    // calls exist are returned, even fewer than count.
    while (done().size() < count && !deadline.hasExpired())
        QTest::qWait(20);
    QStringList result;
    for (const QString &marker : done()) {
        // chopped(5) drops ".done" and leaves the record's name, the shell's pid.
        QFile record(dir.filePath(marker.chopped(5)));
        record.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(record.readAll());
        // One trailing newline is dropped, then the arguments are joined. Example: "a\nb\n" gives
        // "a | b".
        result << text.chopped(text.endsWith(QLatin1Char('\n')) ? 1 : 0)
                      .replace(QLatin1Char('\n'), QStringLiteral(" | "));
    }
    return result;
}
