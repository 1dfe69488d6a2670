// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// The chooser's size at its opening: its own hint, widened to show the
// folders beside the name, size, type and date columns of a file list in a
// font whose average character is charWidth wide; never beyond the screen.
QSize FileDialogSize(const QSize &hint, int charWidth, const QSize &available);

// A modal open-file dialog for an existing file. Tests queue the next result
// (and read the last request) instead of showing anything.
class FileDialog
{
public:
    struct Request
    {
        QString title;
        QList<QPair<QString, QString>> filters; // description, pattern
        int selectedFilter = 1;                 // 1-based
        QString initialFolder;                  // used when presetFile is empty
        QString presetFile;
    };

    // The chosen file's full path, or empty when the user cancelled.
    static QString OpenExisting(QWidget *parent, const Request &request);

    static void SetNextResult(const QString &path) { s_next.append(path); }
    static Request LastRequest() { return s_last; }

private:
    static QStringList s_next;
    static Request s_last;
};
