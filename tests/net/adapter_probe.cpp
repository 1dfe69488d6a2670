// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the adapter list and the chosen public address, one per line; then
// runs each argument as a shell command and prints both again, so a test can
// see that changes are noticed.
#include "Adapters.h"
#include "DynIpMod.h"

#include <cstdio>
#include <cstdlib>

namespace {

void Print()
{
    std::printf("%s\n%s\n", qPrintable(AdapterAddresses().join(QLatin1Char(','))),
                qPrintable(GetLocalPublicIp()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    Print();
    if (argc < 2)
        return 0;
    for (int i = 1; i < argc; ++i) {
        if (std::system(argv[i]) != 0)
            return 1;
    }
    Print();
    return 0;
}
