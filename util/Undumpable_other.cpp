// SPDX-License-Identifier: GPL-3.0-or-later
#include "Undumpable.h"

// No way known here yet. A core size limit of 0 would be inherited by every
// program started from here, so it is no substitute.
bool MakeProcessUndumpable()
{
    return false;
}
