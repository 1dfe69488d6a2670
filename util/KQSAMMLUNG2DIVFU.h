// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The historic module name, kept for the layers that include it: one header per subject.
#include "Files.h"
#include "TextHelpers.h"
#include "Versions.h"
