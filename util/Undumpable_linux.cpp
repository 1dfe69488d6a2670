// SPDX-License-Identifier: GPL-3.0-or-later
#include "Undumpable.h"

#include <sys/prctl.h>

bool MakeProcessUndumpable()
{
    // Reset by the kernel at every exec, so a started browser stays dumpable.
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}
