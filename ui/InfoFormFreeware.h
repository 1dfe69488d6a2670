// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;

// The About text: three paragraphs, lines broken by single carriage returns.
QString AboutText(const QString &version, int currentYear);
// The address that asks the maker's site for a newer version, lower case.
QString UpdateQuery();
// The support mail with its subject, not URL-encoded; the subject names the
// system and its release as the system reports them.
QString SupportMail();

// The About dialog: modeless, without owner; it deletes itself when closed,
// so every "Info" opens a fresh one.
class InfoFormFreeware : public QDialog
{
    Q_OBJECT

public:
    InfoFormFreeware();

    // 0 look for a new version, 1 write to support, 2 close.
    std::array<QPushButton *, 3> Btn{};
    QLabel *Label = nullptr;
    QLabel *Image1 = nullptr;

private:
    void Btn_Click(int index);
};
