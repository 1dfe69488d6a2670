// SPDX-License-Identifier: GPL-3.0-or-later
#include "KQSAMMLUNG.h"

#include "KQSAMMLUNG2DIVFU.h"

#include <QDir>
#include <QTemporaryFile>

QString GetTempFolder()
{
    // Empty when $TMPDIR names no folder; "/" would be the wrong answer then.
    const QString path = QDir::tempPath();
    return path.isEmpty() ? QString() : WithTrailingBackslash(path);
}

QString CreateTempFile(const QString &folder, const QString &prefix, int32_t unique,
                       QString *errorText)
{
    const QString dir = folder.isEmpty() ? GetTempFolder() : WithTrailingBackslash(folder);
    if (dir.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("kein temporärer Ordner vorhanden (TMPDIR prüfen)");
        return {};
    }
    const QString start = prefix.isEmpty() ? QStringLiteral("KQ") : prefix;
    if (unique != 0)
        return dir + start + HexPadded(unique & 0xFFFF, 4) + QStringLiteral(".tmp");

    // QTemporaryFile creates the name exclusively with mode 0600, like mkstemp.
    QTemporaryFile file(dir + start + QStringLiteral("XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (errorText)
            *errorText = file.errorString();
        return {};
    }
    return file.fileName();
}
