// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The texts' context for the translation.
struct CommandLineText
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

Invocation Run(RunMode mode)
{
    Invocation run;
    run.mode = mode;
    return run;
}

Invocation Wrong(const QString &why)
{
    Invocation wrong = Run(RunMode::UsageError);
    wrong.error = why;
    return wrong;
}

bool DesktopArguments(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return true;
    const QString first = arguments.first().trimmed();
    if (first.compare(QLatin1String("/AUTOSTART"), Qt::CaseInsensitive) == 0 ||
        first.compare(QLatin1String("--autostart"), Qt::CaseInsensitive) == 0)
        return true;
    // Qt's own options (-platform, -session, -style ...) are the window's;
    // -h and -v are ours.
    return first.startsWith(QLatin1Char('-')) && !first.startsWith(QLatin1String("--")) &&
           first != QLatin1String("-h") && first != QLatin1String("-v") &&
           first != QLatin1String("-?");
}

} // namespace

Invocation ParseCommandLine(const QStringList &arguments)
{
    if (DesktopArguments(arguments))
        return {};

    // "--trust=FINGERPRINT": the flag, with the fingerprint the user compared.
    QStringList words = arguments;
    QString trustFingerprint;
    for (QString &word : words) {
        if (word.startsWith(QLatin1String("--trust="))) {
            trustFingerprint = word.mid(8);
            if (trustFingerprint.isEmpty())
                return Wrong(CommandLineText::tr("--trust= ohne Fingerabdruck."));
            word = QStringLiteral("--trust");
        }
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption headless(QStringLiteral("headless"));
    const QCommandLineOption trust(QStringLiteral("trust"));
    parser.addOptions({help, version, headless, trust});
    // "config set password -" must keep its "-" as a value.
    if (!parser.parse(QStringList{QStringLiteral("homeflag")} + words)) {
        if (!parser.unknownOptionNames().isEmpty())
            return Wrong(CommandLineText::tr("Unbekannte Option: %1")
                             .arg(parser.unknownOptionNames().first()));
        return Wrong(parser.errorText());
    }
    words = parser.positionalArguments();
    if (parser.isSet(help))
        return Run(RunMode::Help);
    if (parser.isSet(version))
        return Run(RunMode::Version);
    const QString command = words.value(0);
    if (parser.isSet(headless)) {
        if (!words.isEmpty() || parser.isSet(trust))
            return Wrong(CommandLineText::tr("--headless steht allein."));
        return Run(RunMode::Headless);
    }
    if (command == QLatin1String("publish")) {
        if (words.size() > 1)
            return Wrong(CommandLineText::tr("publish erwartet keine weiteren Angaben."));
        Invocation publish = Run(RunMode::Publish);
        publish.trust = parser.isSet(trust);
        publish.trustFingerprint = trustFingerprint;
        return publish;
    }
    if (parser.isSet(trust))
        return Wrong(CommandLineText::tr("--trust gilt nur für publish."));
    if (command == QLatin1String("config")) {
        const QString action = words.value(1);
        if (action == QLatin1String("show") && words.size() == 2)
            return Run(RunMode::ConfigShow);
        if (action == QLatin1String("set") && words.size() == 4) {
            Invocation set = Run(RunMode::ConfigSet);
            set.name = words[2];
            set.value = words[3];
            return set;
        }
        return Wrong(
            CommandLineText::tr("Aufruf: homeflag config show | homeflag config set NAME WERT"));
    }
    if (command.isEmpty())
        return Wrong(CommandLineText::tr("Es fehlt ein Befehl."));
    return Wrong(CommandLineText::tr("Unbekannter Befehl: %1").arg(command));
}

std::optional<RunMode> HomeflagRunMode(const QStringList &commandLine)
{
    if (commandLine.isEmpty() ||
        QFileInfo(commandLine.first()).fileName() != QLatin1String("homeflag"))
        return std::nullopt;
    return ParseCommandLine(commandLine.mid(1)).mode;
}

QString HelpText()
{
    return CommandLineText::tr(
        "Homeflag veröffentlicht die öffentliche IP-Adresse dieses Rechners als Seite auf "
        "Ihrem Webspace.\n"
        "\n"
        "Aufruf:\n"
        "  homeflag                       mit Fenster und Symbol im Infobereich\n"
        "  homeflag --autostart           ebenso, versteckt und mit \"Publisher aktiv\"\n"
        "                                 (auch /AUTOSTART)\n"
        "  homeflag --headless            ohne Fenster, als Dienst: veröffentlicht wie "
        "eingestellt,\n"
        "                                 jede Meldung als Zeile mit Datum und Uhrzeit auf "
        "stderr;\n"
        "                                 endet mit SIGTERM, SIGINT oder SIGHUP\n"
        "  homeflag publish [--trust]     einmal veröffentlichen wie \"Man. Update\", dann "
        "enden;\n"
        "                                 Ergebnis 0: Seite hochgeladen, 1: nicht "
        "(Grund auf stderr)\n"
        "  homeflag config show           alle Einstellungen (Passwörter als ********)\n"
        "  homeflag config set NAME WERT  eine Einstellung ändern; WERT - liest ihn von "
        "stdin\n"
        "  homeflag --help | --version\n"
        "\n"
        "Namen für config:\n"
        "  server, directory, user, password, wrapper, remote-name, interval (1-9999 "
        "Minuten),\n"
        "  access (lan | dialin), update (timer | dialin), passive, active, invite "
        "(1 | 0),\n"
        "  invite-sender, invite-password, invite-recipients, invite-message,\n"
        "  invite-smtp (Postausgangsserver, z. B. smtps://mail.example.org)\n"
        "  active schaltet das automatische Veröffentlichen des Dienstes "
        "(--headless); das Fenster\n"
        "  beginnt wie bisher mit \"Publisher aktiv\" aus, außer beim Autostart.\n"
        "  config set ist nicht möglich, solange Homeflag (Fenster oder Dienst) läuft.\n"
        "\n"
        "Unbekannte Server: Ein Zertifikat (ftpes://, ftps://) oder ein SFTP-Schlüssel, "
        "dem Homeflag\n"
        "noch nicht vertraut, wird abgelehnt; publish nennt den Fingerabdruck. Stimmt er "
        "mit dem\n"
        "Ihres Anbieters überein, vertraut \"homeflag publish --trust=FINGERABDRUCK\" genau\n"
        "diesem Zertifikat oder Schlüssel künftig. \"--trust\" allein vertraut nur einem "
        "Server,\n"
        "dem Homeflag zum ersten Mal begegnet, nie einem geänderten Zertifikat.\n"
        "\n"
        "Ergebnis 2: falscher Aufruf.\n");
}
