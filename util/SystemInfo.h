// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The operating system's version numbers; one implementation per platform.
struct SystemVersion
{
    int major = 0;
    int minor = 0;
    int build = 0;
};

SystemVersion QuerySystemVersion();
