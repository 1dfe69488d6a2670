// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Appends bytes to a file (made with mode 0600 where missing) in one write
// and waits until they are on the disk: a crash leaves the file as it was or
// with the whole record, at worst a last record cut short, never one in the
// middle. False with a German reason.
bool AppendToFile(const QString &path, const QByteArray &bytes, QString *reason);
