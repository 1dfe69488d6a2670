// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"
#include "Commands.h"
#include "DesktopModule.h"
#include "version.h"

#include <QCoreApplication>
#include <QLocale>

#include <cstdio>

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Invocation invocation = ParseCommandLine(arguments);
    const QString version = QStringLiteral("Homeflag %1.%2.%3")
                                .arg(kVersionMajor)
                                .arg(kVersionMinor)
                                .arg(kVersionRevision);
    switch (invocation.mode) {
    case RunMode::Desktop:
        return RunDesktop(argc, argv);
    case RunMode::Help:
        std::fputs(qPrintable(HelpText()), stdout);
        return 0;
    case RunMode::Version:
        std::puts(qPrintable(version));
        return 0;
    case RunMode::UsageError:
        std::fprintf(stderr, "homeflag: %s\nHilfe: homeflag --help\n",
                     qPrintable(invocation.error));
        return 2;
    default:
        break;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Homeflag"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillsoft Software"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    switch (invocation.mode) {
    case RunMode::Headless:
        return RunHeadless();
    case RunMode::Publish:
        return RunPublish(invocation.trust);
    case RunMode::ConfigShow:
        return RunConfigShow();
    case RunMode::ConfigSet:
        return RunConfigSet(invocation.name, invocation.value);
    default:
        return 2;
    }
}
