// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The ways the program runs, chosen by its command line.
enum class RunMode
{
    Desktop,    // the window; "/AUTOSTART", "--autostart", "-autostart", Qt's own options
    Headless,   // --headless: the publisher without a window, as a service
    Publish,    // publish: one publication, then the end
    ConfigShow, // config show
    ConfigSet,  // config set NAME VALUE
    DnsList,    // dns list
    DnsAdd,     // dns add PROVIDER NAME [options]
    DnsRemove,  // dns remove NAME
    DnsTest,    // dns test NAME
    History,    // history [--json] [-n N]
    Status,     // status [--json]
    Help,
    Version,
    UsageError
};

struct Invocation
{
    RunMode mode = RunMode::Desktop;
    QString name;  // config set
    QString value; // config set; "-" reads it from standard input
    bool trust = false;
    QString error;            // UsageError: what was wrong, in the interface's language
    QString trustFingerprint; // --trust=FINGERPRINT: only the server with this one
    bool json = false;        // history, status: JSON instead of lines
    int count = 20;           // history: the newest entries shown
    // dns add: what was given, checked by the command (name holds the DNS
    // name for dns add, remove and test).
    struct DnsOptions
    {
        QString provider;
        QString records; // empty: not given
        QString user;
        QString server;
        bool secretFromInput = false; // --secret -
        bool allowCreate = false;
        bool bothInMyip = false;
    } dns;
};

// Decides from the arguments (without the program's name). The window gets
// no argument, "/AUTOSTART" in any case and blanks, "--autostart" and Qt's
// own options (-platform, -session, -style ...). Any other option with one
// dash is the long option of that name (-headless, -help, -version,
// -autostart) or wrong usage, never the window's.
Invocation ParseCommandLine(const QStringList &arguments);
// The text of --help, in the interface's language.
QString HelpText();
// How a Homeflag process runs, from its command line (the program, then its
// arguments); nothing for another program.
std::optional<RunMode> HomeflagRunMode(const QStringList &commandLine);
