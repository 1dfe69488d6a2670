// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the adapter list and the chosen public address, one per line.
#include "Adapters.h"
#include "DynIpMod.h"

#include <cstdio>

int main()
{
    std::printf("%s\n%s\n", qPrintable(AdapterAddresses().join(QLatin1Char(','))),
                qPrintable(GetLocalPublicIp()));
    return 0;
}
