// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The permission bits of a file on the server, from what servers report.

// From an MLST fact line ("type=file;UNIX.mode=0644; name"; the fact's name
// in any case, the value in octal, also written "0o644").
std::optional<int> ModeFromFacts(const QString &line);
// From an ls-style line ("-rw-r--r-- 1 user group 5 Dec 13 01:00 name") of a
// regular file: nothing for folders, links and lines of another form.
std::optional<int> ModeFromListLine(const QString &line);
// The line among an ls-style listing whose file name is name, exactly.
std::optional<QString> ListLineFor(const QStringList &lines, const QString &name);
// Four octal digits, as SITE CHMOD and chmod take them.
QString OctalMode(int mode);

// What the first step of a session learned about the page on the server.
struct PageFacts
{
    enum Existence
    {
        Unknown,
        Missing,
        Present,
    } existence = Unknown;
    std::optional<int> mode;
};

// How the page goes up. Renaming a copy over the page gives it the copy's
// permission bits: only where the page's bits are known and can be given to
// the copy, or where there is no page yet.
enum class UploadMethod
{
    RenameNew,      // no page yet: a copy renamed into place
    RenameWithMode, // the copy gets the page's bits, then is renamed over it
    InPlace,        // the page overwritten, as a plain upload does
};

UploadMethod ChooseUploadMethod(const PageFacts &facts);

// What an upload learned about the page and its server that the next upload
// of the same page in this run takes as known, so that it asks less.
struct PageMemory
{
    // The page's bits, where the last upload gave them to a copy renamed over
    // it: the next one stores its copy with them without asking.
    std::optional<int> mode;
    // Whether the server's MLST names the bits only after OPTS MLST.
    std::optional<bool> mlstNeedsOptions;
};

// Bits kept this long are asked for again, so that a change made on the
// server by other means is taken within a day.
inline constexpr std::chrono::hours kKeptModeFor{24};

// What is still known of memory kept for this long.
PageMemory KnownAfter(const PageMemory &memory, std::chrono::seconds age);
