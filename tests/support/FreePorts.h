// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Ports on 127.0.0.1 that nothing is bound to right now, for servers that
// cannot pick a free one themselves. Another process may take one before the
// server binds it; the fixtures start again on others then.

// 0 when none could be found.
quint16 FreePort();
// The first of count consecutive free ports in 20000..32767, below Linux's
// range for the local ports of outgoing connections; 0 when none was found.
quint16 FreePortRange(int count);
