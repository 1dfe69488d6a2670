// SPDX-License-Identifier: GPL-3.0-or-later
#include "Files.h"

#include "SettingsFile.h"

#include "TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

QString GetTempFolder()
{
    // Empty when $TMPDIR names no folder; "/" would be the wrong answer then.
    const QString path = QDir::tempPath();
    return path.isEmpty() ? QString() : WithTrailingSeparator(path);
}

// With a non-zero unique nothing is created: folder empty, prefix empty and unique 0x12345 keep
// the low 16 bits and give the temporary folder plus "KQ2345.tmp". With unique 0 a new file is
// made and kept.
QString CreateTempFile(const QString &folder, const QString &prefix, int32_t unique,
                       QString *errorText)
{
    const QString dir = folder.isEmpty() ? GetTempFolder() : WithTrailingSeparator(folder);
    if (dir.isEmpty()) {
        if (errorText)
            *errorText = QCoreApplication::translate(
                "Settings", "kein temporärer Ordner vorhanden (TMPDIR prüfen)");
        return {};
    }
    const QString start = prefix.isEmpty() ? QStringLiteral("KQ") : prefix;
    if (unique != 0)
        return dir + start + HexPadded(unique & 0xFFFF, 4) + QStringLiteral(".tmp");

    // QTemporaryFile creates the name exclusively with mode 0600, like mkstemp.
    QTemporaryFile file(dir + start + QStringLiteral("XXXXXX"));
    // Without this the QTemporaryFile destructor would delete the file at return, and the returned
    // path would name nothing.
    file.setAutoRemove(false);
    if (!file.open()) {
        if (errorText)
            *errorText = file.errorString();
        return {};
    }
    return file.fileName();
}

QString WithTrailingSeparator(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QString AppFolder()
{
    return WithTrailingSeparator(QCoreApplication::applicationDirPath());
}

QString AppExePath()
{
    return QCoreApplication::applicationFilePath();
}

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// The error number is the QFileDevice::FileError value, so it is never 0 when set.
QByteArray ReadWholeFile(const QString &path, int32_t *errorNumber, QString *errorText)
{
    if (!FileExists(path))
        return {};
    QFile file(path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (errorNumber)
            *errorNumber = static_cast<int32_t>(file.error());
        if (errorText)
            *errorText = file.errorString();
        // A failed open returns empty; a failure during readAll returns whatever had been read
        // before it.
        return file.isOpen() ? content : QByteArray();
    }
    return content;
}

bool WriteWholeFile(const QString &path, const QByteArray &content, int32_t mode,
                    QString *errorText)
{
    // Any non-zero mode fails before the file is touched.
    if (mode != 0) {
        if (errorText)
            *errorText = QStringLiteral("unsupported write mode %1").arg(mode);
        return false;
    }
    // A read-only file is replaced like any other: make it writable first.
    const QFileInfo info(path);
    if (info.isFile() && !info.isWritable())
        QFile::setPermissions(path, info.permissions() | QFileDevice::WriteOwner);

    QSaveFile file(path);
    // QSaveFile writes to a temporary file and only commit renames it over path, so a failed or
    // short write leaves the old file whole. cancelWriting after the error text is taken discards
    // the temporary.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    if (errorText)
        *errorText = file.errorString();
    file.cancelWriting();
    return false;
}

bool WriteAll(QFileDevice &file, const QByteArray &data, QString *errorText)
{
    qint64 written = 0;
    // Continues after a partial write. A write of 0 or -1 ends the loop, so it cannot spin, and
    // the size check below then fails.
    while (written < data.size()) {
        const qint64 now = file.write(data.constData() + written, data.size() - written);
        if (now <= 0)
            break;
        written += now;
    }
    // The flush makes buffered bytes reach the device, so a write error shows up here rather than
    // at close.
    if (written == data.size() && file.flush())
        return true;
    if (errorText) {
        // Qt reports ENOSPC, and only that, as a resource error of a write.
        *errorText = file.error() == QFileDevice::ResourceError
                         ? DiskFullText(QFileInfo(file.fileName()).absolutePath())
                         : file.errorString();
    }
    return false;
}

QString DiskFullText(const QString &folder)
{
    return QCoreApplication::translate("Files", "der Datenträger ist voll (%1)").arg(folder);
}

QString FindHelpIndex(const QString &folder)
{
    // Eight candidates, the folder itself before hilfe/. For folder "/opt/app/",
    // "/opt/app/index.htm" is tried first and "/opt/app/hilfe/hilfe.html" last. The folder must
    // end in '/' because the parts are only concatenated.
    for (const QString &sub : {QString(), QStringLiteral("hilfe/")}) {
        for (const QString &name : {QStringLiteral("index"), QStringLiteral("hilfe")}) {
            for (const QString &extension : {QStringLiteral(".htm"), QStringLiteral(".html")}) {
                const QString path = folder + sub + name + extension;
                if (FileExists(path))
                    return path;
            }
        }
    }
    return {};
}

// An existing folder counts as success and keeps its permissions. A new one is made with all
// missing parents, and only the innermost folder is then limited to its owner.
bool MakeOwnFolderFor(const QString &filePath, QString *reason)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (QFileInfo::exists(folder))
        return true;
    // The folder holds only our own state: nobody else needs to look in.
    if (!QDir().mkpath(folder)) {
        if (reason)
            *reason = FolderWriteProblem(folder);
        return false;
    }
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}
