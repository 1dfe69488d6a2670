// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

// Opens a web address (with or without scheme), a mailto: address or a file
// in the user's default program and returns at once. Show mode 3 asks for a
// maximised window, 0 and 1 for a normal one; desktop programs decide that on
// this platform, so it is only a wish. False when nothing on the system could
// take the target; whether the program then shows it is not known.
bool ShellOpen(const QString &target, int16_t showMode);
// Tests replace what ShellOpen does, so that no browser opens.
void SetShellOpenHook(std::function<bool(const QString &target, int16_t showMode)> hook);

// The maker's site and support address, and the mail provider's site:
// reserved example hosts until the project has its own.
inline const QString kMakerHost = QStringLiteral("www.quillsoft.example");
inline const QString kMagazineHost = QStringLiteral("www.zeitfolio.example");
inline const QString kSupportAddress = QStringLiteral("support@quillsoft.example");
inline const QString kCentermailHost = QStringLiteral("www.centermail.example");

bool OpenMakerWebSite();
bool OpenMagazineWebSite();
// The magazine's banner stands in the banner place for the first 60 days
// after the program file was made, the maker's from the 61st day on.
bool ShowMakerBanner(const QDate &fileDate, const QDate &today);
