// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The historic module name, kept for the layers that include it: one header per subject.
#include "AppSettings.h"
#include "Files.h"
#include "LeftoverLock.h"
#include "PlacementRules.h"
#include "ShellOpen.h"
#include "Versions.h"

// The former name, for a caller outside util/: this platform's version is its kernel's.
inline QString WindowsVersionStr()
{
    return KernelVersionText();
}
