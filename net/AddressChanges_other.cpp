// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressChanges.h"

// No change notification here: every listing reads the adapters afresh.
bool AdapterAddressesMayHaveChanged()
{
    return true;
}
