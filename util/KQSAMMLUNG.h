// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>

// The user's temporary folder ($TMPDIR or /tmp), ending in '/'; empty when
// that folder does not exist.
QString GetTempFolder();

// Creates a new empty file, readable by its owner only, whose name starts with
// prefix ("KQ" when empty) in folder (the temporary folder when empty).
// A non-zero unique number only names the file (prefix + 4 hex digits +
// ".tmp") without creating it. Returns the full path, or empty with an error.
QString CreateTempFile(const QString &folder, const QString &prefix, int32_t unique,
                       QString *errorText = nullptr);
