// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "IniText.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The user's temporary folder ($TMPDIR or /tmp), ending in '/'; empty when
// that folder does not exist.
QString GetTempFolder();

// Creates a new empty file, readable by its owner only, whose name starts with
// prefix ("KQ" when empty) in folder (the temporary folder when empty).
// A non-zero unique number only names the file (prefix + 4 hex digits +
// ".tmp") without creating it. Returns the full path, or empty with an error.
QString CreateTempFile(const QString &folder, const QString &prefix, int32_t unique,
                       QString *errorText = nullptr);

// Opens a web address (with or without scheme), a mailto: address or a file
// in the user's default program and returns at once. Show mode 3 asks for a
// maximised window, 0 and 1 for a normal one; desktop programs decide that on
// this platform, so it is only a wish. False when nothing on the system could
// take the target; whether the program then shows it is not known.
bool ShellOpen(const QString &target, int16_t showMode);
bool OpenMakerWebSite();
bool OpenMagazineWebSite();

// The system's version packed as major << 24 | minor << 16 | build (low 16
// bits); on Linux the kernel's version. PackVersion fails for major >= 128.
std::optional<int32_t> PackVersion(int major, int minor, int build);
int32_t GetWindowsVersion();
QString VersionText(int32_t packed);
QString WindowsVersionStr();
// The system as it names itself, with its release: "Linux 6.1.0-28-amd64".
QString SystemNameAndRelease();

// The program's settings: $XDG_CONFIG_HOME/Quillsoft Software/Homeflag.conf
// (default ~/.config), where QSettings(NativeFormat, UserScope, "Quillsoft
// Software", "Homeflag") keeps it, in its INI format, every key in the
// section "Homeflag". Values are plain texts; numbers are stored as their
// decimal text. A key present with an empty text reads as the empty text.
// A save changes the lines of its own keys only: every other line, whoever
// wrote it, stays byte for byte. The file is readable by its owner only
// (0600) from its first save on and is replaced atomically; a symbolic link
// stays a link to the file it names (see SettingsFile.h).
QString AppSettingsPath();
struct AppSettingsContent
{
    QString problem;                 // why the file cannot be read, in German; empty when it can
    QHash<QString, IniValue> values; // the section's keys; none while unreadable
};
// One reading of the file, for several values that belong together.
AppSettingsContent ReadAppSettings();
// Why the settings file cannot be read, as a German text for the user; empty
// when it can be read or does not exist yet. Unreadable, it reads as empty.
QString AppSettingsReadProblem();
// Several values with one write of the file. False with a German reason in
// *errorText when they were not stored. A file that exists but cannot be read
// is never replaced: the values it holds would be lost.
bool SaveAppSettings(const QList<QPair<QString, QString>> &values, QString *errorText = nullptr);
bool SaveAppSetting(const QString &key, const QString &value, QString *errorText = nullptr);
bool SaveAppSetting(const QString &key, int value, QString *errorText = nullptr);
// Takes a key out of the file, under the same rules; true when it is not there
// (any more).
bool RemoveAppSetting(const QString &key);
QString GetAppSetting(const QString &key, const QString &defaultValue);
QString GetAppSetting(const QString &key, int defaultValue);
// Makes an existing settings file its owner's alone, as a save leaves it
// (ProtectSettingsFile): at the start of every run that may write it.
void ProtectAppSettings();

// A lock file (QLockFile) left behind by a killed process. Qt waits up to 30 s
// for one whose process id is in use again (in a sandbox often by this very
// process), and forever for one with an id that runs or with no owner at
// all. Worth an attempt to take it over: one this machine's process wrote,
// and one without an owner once its writer had the time to fill it in. The
// take-over itself fails while a living process still holds the file.
bool LeftoverLockWorthTaking(bool namesOwner, bool sameMachine, qint64 ageMs);
// Removes such a lock file where it is worth it and nobody holds it.
void TakeOverLeftoverLock(const QString &lockPath);

// Tests replace what ShellOpen does, so that no browser opens.
void SetShellOpenHook(std::function<bool(const QString &target, int16_t showMode)> hook);

// The maker's site and support address, and the mail provider's site:
// reserved example hosts until the project has its own.
inline const QString kMakerHost = QStringLiteral("www.quillsoft.example");
inline const QString kMagazineHost = QStringLiteral("www.zeitfolio.example");
inline const QString kSupportAddress = QStringLiteral("support@quillsoft.example");
inline const QString kCentermailHost = QStringLiteral("www.centermail.example");

// Window placement, in twips (15 per device-independent pixel).
constexpr int kTwipsPerPixel = 15;
// Whether windows on the Qt platform of that name may place themselves;
// under Wayland the compositor alone does, and a window does not learn where
// it is. Where they may not, the stored place is neither used nor rewritten.
bool PlatformPlacesWindows(const QString &platformName);
// (screen - window), rounded, halved towards zero: a coordinate of a centred window.
int32_t CenteredCoordinate(int32_t screenTwips, int32_t windowTwips);
// A stored top-left corner is used when it lies on the screen.
bool StoredPositionUsable(int32_t top, int32_t left, int32_t screenHeight, int32_t screenWidth);
// The top-left corner (x left, y top) for a window's frame: the stored one
// where it lies on the screen, else centred in the screen's free area (the
// part that no panel covers). A window larger than that area keeps its
// top-left corner, and so its title bar, inside it.
QPoint WindowPlace(int32_t top, int32_t left, const QSize &screenTwips, const QRect &areaTwips,
                   const QSize &frameTwips);
// The top-left corner for a dialog centred over its owner, moved into the
// free area where it would stick out; one larger than the area keeps its
// title bar inside. Any one unit for all three.
QPoint PlaceOver(const QRect &owner, const QSize &dialog, const QRect &area);

// The magazine's banner stands in the banner place for the first 60 days
// after the program file was made, the maker's from the 61st day on.
bool ShowMakerBanner(const QDate &fileDate, const QDate &today);

// The first help start page that exists below folder (ending in '/'):
// index.htm, index.html, hilfe.htm, hilfe.html, then the same in hilfe/.
QString FindHelpIndex(const QString &folder);
