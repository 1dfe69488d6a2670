// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileDialog.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QScreen>

QSize FileDialogSize(const QSize &hint, int charWidth, const QSize &available)
{
    // About 20 characters for the folders, 50 for the name, 10, 12 and 18
    // for size, type and date.
    const QSize wanted(qMax(hint.width(), 110 * charWidth), qMax(hint.height(), 40 * charWidth));
    return wanted.boundedTo(available);
}

QStringList FileDialog::s_next;
FileDialog::Request FileDialog::s_last;

QString FileDialog::OpenExisting(QWidget *parent, const Request &request)
{
    s_last = request;
    if (!s_next.isEmpty())
        return s_next.takeFirst();

    QFileDialog dialog(parent, request.title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The description stays as written; Qt takes the patterns from the last
    // parentheses. "*.*" means every file, also one without a dot.
    QStringList filters;
    for (const auto &[description, pattern] : request.filters)
        filters << description + QStringLiteral(" (") +
                       (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern) +
                       QLatin1Char(')');
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    if (request.selectedFilter >= 1 && request.selectedFilter <= filters.size())
        dialog.selectNameFilter(filters[request.selectedFilter - 1]);
    if (!request.presetFile.isEmpty())
        dialog.selectFile(request.presetFile);
    else
        dialog.setDirectory(request.initialFolder);
    const QScreen *screen = parent ? parent->screen() : dialog.screen();
    dialog.resize(FileDialogSize(dialog.sizeHint(), dialog.fontMetrics().averageCharWidth(),
                                 screen ? screen->availableSize() : QSize(1024, 768)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
