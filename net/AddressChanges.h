// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// True when the adapters' IPv4 addresses or states may differ from what they
// were at the previous call; always true on the first call and where the
// platform cannot tell. One implementation per platform.
bool AdapterAddressesMayHaveChanged();
