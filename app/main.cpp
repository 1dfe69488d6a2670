// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "Commands.h"
#include "DesktopModule.h"
#include "InterfaceLanguage.h"
#include "NoDesktop.h"
#include "SystemInfo.h"
#include "Undumpable.h"
#include "UploadChild.h"
#include "version.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Window, service and commands all come to hold passwords: none of them
    // may end up in a core dump or be read by another process of the user.
    MakeProcessUndumpable();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (ParseCommandLine(arguments).mode == RunMode::Desktop) {
        EndWithoutDisplayQuietly();
        return RunDesktop(argc, argv);
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Homeflag"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillsoft Software"));
    // German on a German system, English everywhere else, as the window.
    const InterfaceLanguage language(DesktopLanguage());
    // The service's upload, in the same language as its other texts.
    if (arguments == QStringList{QString::fromLatin1(kUploadChildArgument)})
        return RunUploadChild();
    // Read again for its texts, now in the interface's language.
    const Invocation invocation = ParseCommandLine(arguments);
    switch (invocation.mode) {
    case RunMode::Help:
        std::fputs(qPrintable(HelpText()), stdout);
        return 0;
    case RunMode::Version:
        std::printf("Homeflag %d.%d.%d\n", kVersionMajor, kVersionMinor, kVersionRevision);
        return 0;
    case RunMode::UsageError:
        std::fprintf(stderr, "homeflag: %s\n%s\n", qPrintable(invocation.error),
                     qPrintable(QCoreApplication::translate("main", "Hilfe: homeflag --help")));
        return 2;
    case RunMode::Headless:
        return RunHeadless();
    case RunMode::Publish:
        return RunPublish(invocation.trust, invocation.trustFingerprint);
    case RunMode::ConfigShow:
        return RunConfigShow();
    case RunMode::ConfigSet:
        return RunConfigSet(invocation.name, invocation.value);
    case RunMode::DnsList:
        return RunDnsList();
    case RunMode::DnsAdd:
        return RunDnsAdd(invocation.name, invocation.dns);
    case RunMode::DnsRemove:
        return RunDnsRemove(invocation.name);
    case RunMode::DnsTest:
        return RunDnsTest(invocation.name);
    case RunMode::History:
        return RunHistory(invocation.json, invocation.count);
    case RunMode::Status:
        return RunStatus(invocation.json);
    case RunMode::Desktop:
        break;
    }
    return 2;
}
