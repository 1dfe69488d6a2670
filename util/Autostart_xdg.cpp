// SPDX-License-Identifier: GPL-3.0-or-later
#include "Autostart.h"
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// A quoted argument of an Exec line: inside quotes ", `, $ and \ take a
// backslash, and the file format doubles every backslash once more.
QString ExecQuoted(const QString &argument)
{
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString AutostartEntryPath(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

bool HasAutostartEntry(const QString &name)
{
    const QString path = AutostartEntryPath(name);
    if (!FileExists(path))
        return false;
    // A desktop may switch an entry off instead of deleting it.
    int32_t error = 0;
    bool inEntry = false;
    for (const QByteArray &raw : ReadWholeFile(path, &error).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && line.startsWith("Hidden") && line.mid(6).trimmed().startsWith('=') &&
                 line.mid(line.indexOf('=') + 1).trimmed() == "true")
            return false;
    }
    return error == 0;
}

bool SetAutostartEntry(const QString &name, const QString &program, const QString &arguments)
{
    const QString path = AutostartEntryPath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Comment=Veröffentlicht die aktuelle IP-Adresse\n"
                                        "Exec=%2 %3\n"
                                        "Icon=homeflag\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(name, ExecQuoted(program), arguments);
    return WriteWholeFile(path, text.toUtf8(), 0);
}

void RemoveAutostartEntry(const QString &name)
{
    QFile::remove(AutostartEntryPath(name));
}
