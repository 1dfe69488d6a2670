// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the adapter list and the chosen public address, one per line; then
// runs each argument as a shell command and prints both again, so a test can
// see that changes are noticed. With -6: each IPv6 address as the kernel
// describes it, one per line, then "= " and the chosen one.
#include "Adapters.h"
#include "DynIpMod.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Print()
{
    std::printf("%s\n%s\n", qPrintable(AdapterAddresses().join(QLatin1Char(','))),
                qPrintable(GetLocalPublicIp()));
    std::fflush(stdout);
}

void Print6()
{
    for (const AdapterAddress6 &entry : AdapterAddresses6()) {
        QString line = entry.address.toString() +
                       (entry.interfaceUp ? QStringLiteral(" up") : QStringLiteral(" down"));
        if (entry.temporary)
            line += QStringLiteral(" temporary");
        if (entry.deprecated)
            line += QStringLiteral(" deprecated");
        if (entry.tentative)
            line += QStringLiteral(" tentative");
        line += entry.preferredSeconds == AdapterAddress6::kForever
                    ? QStringLiteral(" pref=forever")
                    : QStringLiteral(" pref=%1").arg(entry.preferredSeconds);
        std::printf("%s\n", qPrintable(line));
    }
    std::printf("= %s\n", qPrintable(GetLocalPublicIp6()));
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "-6") == 0) {
        Print6();
        return 0;
    }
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
