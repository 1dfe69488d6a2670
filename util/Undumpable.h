// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps the passwords in the process's memory out of core dumps and away
// from other processes of the same user (a debugger attaching, reading
// /proc/PID/mem), as ssh-agent does. Programs it starts are not affected.
// False where the system offers no way or refused. One implementation per
// platform.
bool MakeProcessUndumpable();
