// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The texts' context for the translation.
struct CommandLineText
{
    // The context given here is "CommandLine", not the struct's own name, so translators find
    // these texts under that context.
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
};

// Every other field keeps its default from Invocation (json and trust false, count 20, strings
// empty); only the mode is set.
Invocation Run(RunMode mode)
{
    Invocation run;
    run.mode = mode;
    return run;
}

// The one path for usage errors: mode UsageError, with the reason already translated, ready to be
// shown as it is.
Invocation Wrong(const QString &why)
{
    Invocation wrong = Run(RunMode::UsageError);
    wrong.error = why;
    return wrong;
}

// Qt's own options, which QApplication takes from the command line; those in
// the second list take the next argument as their value unless written with '='.
const QStringList kQtFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount")};
// Matched against the name between the single dash and any '=', so "-style=fusion" and "-style
// fusion" are both Qt's. The second form also uses up the next argument.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"), QStringLiteral("plugin"),
    QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
    QStringLiteral("session"),       QStringLiteral("style"),
    QStringLiteral("stylesheet"),    QStringLiteral("display"),
    QStringLiteral("geometry")};

// Blanks around the word are trimmed and case is ignored, so " /autostart " and "-AUTOSTART" both
// count.
bool IsAutostart(const QString &argument)
{
    const QString word = argument.trimmed();
    return word.compare(QLatin1String("/AUTOSTART"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("--autostart"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("-autostart"), Qt::CaseInsensitive) == 0;
}

// The window's arguments: nothing, or the autostart word and words that are
// not options, each with Qt's own options anywhere (a session manager
// restarts the window with -session). Any other option with one dash is
// ours or a mistake.
bool DesktopArguments(const QStringList &arguments)
{
    // Collects every argument that is not one of Qt's own options or the value of one.
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Only single-dash words are checked against Qt's lists. "--style" stays in rest and later
        // reaches the parser as an unknown option.
        if (argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--"))) {
            // "-platform=xcb" gives "platform", and "-reverse" gives "reverse".
            const QString name = argument.mid(1).section(QLatin1Char('='), 0, 0);
            if (kQtFlags.contains(name))
                continue;
            if (kQtOptionsWithValue.contains(name)) {
                // Without '=', the next argument is the value and is skipped as well. For
                // ["-session", "abc", "/AUTOSTART"], rest ends as ["/AUTOSTART"]. A value option
                // in last place moves i past the end, which simply ends the loop.
                if (!argument.contains(QLatin1Char('=')))
                    ++i;
                continue;
            }
        }
        rest << argument;
    }
    // Nothing but Qt's options, or no arguments at all: the plain window start.
    if (rest.isEmpty())
        return true;
    // Anything else must start with the autostart word. "publish" fails this test, so
    // ParseCommandLine goes on to its parser.
    if (!IsAutostart(rest.first()))
        return false;
    // Plain words after autostart are let through. An option after it, such as "--autostart
    // --json", sends the line to the parser, which then rejects --autostart as not alone.
    for (const QString &word : rest.mid(1)) {
        if (word.startsWith(QLatin1Char('-')))
            return false;
    }
    return true;
}

} // namespace

Invocation ParseCommandLine(const QStringList &arguments)
{
    // A default Invocation, whose mode is Desktop.
    if (DesktopArguments(arguments))
        return {};

    // "--trust=FINGERPRINT": the flag, with the fingerprint the user compared.
    QStringList words = arguments;
    // A bare "--trust" leaves this empty, which is how publish tells the two forms apart.
    QString trustFingerprint;
    for (QString &word : words) {
        // "--trust=AB:CD" gives "AB:CD", since mid(8) skips the eight characters of "--trust=".
        // The word is then rewritten as plain "--trust", because the trust option takes no value
        // and the parser would reject one. If the option is given twice, the last fingerprint is
        // kept.
        if (word.startsWith(QLatin1String("--trust="))) {
            trustFingerprint = word.mid(8);
            // "--trust=" with nothing after it is an error, never taken as a bare --trust.
            if (trustFingerprint.isEmpty())
                return Wrong(CommandLineText::tr("--trust= ohne Fingerabdruck."));
            word = QStringLiteral("--trust");
        }
    }

    QCommandLineParser parser;
    // "-headless" is read as "--headless", not as the letters h, e, a and so on. One-letter names
    // such as -n, -h and -v still match by name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        QStringList{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption headless(QStringLiteral("headless"));
    const QCommandLineOption trust(QStringLiteral("trust"));
    const QCommandLineOption autostart(QStringLiteral("autostart"));
    // The third argument is the value name. Being non-empty, it makes the option take a value
    // ("--records both" or "--records=both"). The description stays empty because HelpText is
    // written by hand.
    const QCommandLineOption records(QStringLiteral("records"), QString(), QStringLiteral("r"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("u"));
    const QCommandLineOption server(QStringLiteral("server"), QString(), QStringLiteral("s"));
    const QCommandLineOption secret(QStringLiteral("secret"), QString(), QStringLiteral("s"));
    const QCommandLineOption allowCreate(QStringLiteral("allow-create"));
    const QCommandLineOption bothInMyip(QStringLiteral("both-in-myip"));
    const QCommandLineOption json(QStringLiteral("json"));
    // "-n 5" and "-n=5" both set the count. The value is only read as a number further down.
    const QCommandLineOption count(QStringLiteral("n"), QString(), QStringLiteral("N"));
    // Kept as a list so that one loop can reject every one of them outside "dns add".
    const QList<QCommandLineOption> dnsOptions{records, user,        server,
                                               secret,  allowCreate, bothInMyip};
    parser.addOptions({help, version, headless, trust, autostart});
    parser.addOptions(dnsOptions);
    parser.addOptions({json, count});
    // "config set password -" must keep its "-" as a value.
    if (!parser.parse(QStringList{QStringLiteral("homeflag")} + words)) {
        // An unknown option is reported by the first of its names. Other failures, such as
        // "--records" with no value after it, use the parser's own text.
        if (!parser.unknownOptionNames().isEmpty())
            return Wrong(CommandLineText::tr("Unbekannte Option: %1")
                             .arg(parser.unknownOptionNames().first()));
        return Wrong(parser.errorText());
    }
    // From here words holds only the positional words. Options may stand anywhere, so "--trust
    // publish" equals "publish --trust".
    words = parser.positionalArguments();
    // Help is checked before version, so "--help --version" shows the help. A parse error above
    // still comes first.
    if (parser.isSet(help))
        return Run(RunMode::Help);
    if (parser.isSet(version))
        return Run(RunMode::Version);
    // Empty when there is no positional word.
    const QString command = words.value(0);
    // The window's start goes alone; with anything else it is wrong usage.
    if (parser.isSet(autostart))
        return Wrong(CommandLineText::tr("--autostart steht allein."));
    if (parser.isSet(headless)) {
        // Only positional words and --trust are tested alongside --headless here.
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
    // From here on, --trust with any command other than publish is wrong.
    if (parser.isSet(trust))
        return Wrong(CommandLineText::tr("--trust gilt nur für publish."));
    if (command == QLatin1String("history") || command == QLatin1String("status")) {
        const bool history = command == QLatin1String("history");
        if (words.size() > 1)
            return Wrong(CommandLineText::tr("%1 erwartet keine weiteren Angaben.").arg(command));
        Invocation shown = Run(history ? RunMode::History : RunMode::Status);
        shown.json = parser.isSet(json);
        if (parser.isSet(count)) {
            bool number = false;
            // The count is read even for status, so "status -n abc" is reported as "-n only for
            // history" rather than as a bad number. For history, "-n 0" and "-n abc" (number
            // false) are both rejected.
            shown.count = parser.value(count).toInt(&number);
            if (!history)
                return Wrong(CommandLineText::tr("-n gilt nur für history."));
            if (!number || shown.count < 1)
                return Wrong(CommandLineText::tr("-n erwartet eine Zahl ab 1."));
        }
        return shown;
    }
    // Checked before the dns and config branches, so "dns list --json" is a usage error.
    if (parser.isSet(json) || parser.isSet(count))
        return Wrong(CommandLineText::tr("--json und -n gelten nur für history und status."));
    // True only for "dns add". words.value(1) gives an empty string when the word is missing.
    const bool addCommand =
        command == QLatin1String("dns") && words.value(1) == QLatin1String("add");
    for (const QCommandLineOption &option : dnsOptions) {
        // Reports the option by its long name: "-r a dns list" names "--records".
        if (parser.isSet(option) && !addCommand)
            return Wrong(
                CommandLineText::tr("--%1 gilt nur für dns add.").arg(option.names().first()));
    }
    if (command == QLatin1String("dns")) {
        const QString action = words.value(1);
        Invocation dns;
        // Each action wants an exact number of words; "dns list extra" falls through to the usage
        // text.
        if (action == QLatin1String("list") && words.size() == 2)
            return Run(RunMode::DnsList);
        // The provider and the name go on untouched; the dns add command trims and checks them.
        if (action == QLatin1String("add") && words.size() == 4) {
            dns = Run(RunMode::DnsAdd);
            dns.dns.provider = words[2];
            dns.name = words[3];
            dns.dns.records = parser.value(records);
            dns.dns.user = parser.value(user);
            dns.dns.server = parser.value(server);
            dns.dns.allowCreate = parser.isSet(allowCreate);
            dns.dns.bothInMyip = parser.isSet(bothInMyip);
            if (parser.isSet(secret)) {
                // A secret among the arguments would stand in the process list.
                if (parser.value(secret) != QLatin1String("-"))
                    return Wrong(CommandLineText::tr("--secret nimmt nur \"-\": Passwort oder "
                                                     "Token kommen von der Standardeingabe."));
                dns.dns.secretFromInput = true;
            }
            // "--records=" is rejected here; whether the value is a, aaaa or both is checked by
            // the command.
            if (parser.isSet(records) && dns.dns.records.isEmpty())
                return Wrong(CommandLineText::tr("--records ist a, aaaa oder both."));
            return dns;
        }
        // remove and test share one shape: the action and a single name.
        if ((action == QLatin1String("remove") || action == QLatin1String("test")) &&
            words.size() == 3) {
            dns = Run(action == QLatin1String("remove") ? RunMode::DnsRemove : RunMode::DnsTest);
            dns.name = words[2];
            return dns;
        }
        return Wrong(CommandLineText::tr(
            "Aufruf: homeflag dns list | dns add ANBIETER NAME [Optionen] | dns remove NAME | "
            "dns test NAME"));
    }
    if (command == QLatin1String("config")) {
        const QString action = words.value(1);
        if (action == QLatin1String("show") && words.size() == 2)
            return Run(RunMode::ConfigShow);
        // A value of "-" stays as given here, marking that it is to be read from standard input.
        if (action == QLatin1String("set") && words.size() == 4) {
            Invocation set = Run(RunMode::ConfigSet);
            set.name = words[2];
            set.value = words[3];
            return set;
        }
        return Wrong(
            CommandLineText::tr("Aufruf: homeflag config show | homeflag config set NAME WERT"));
    }
    // No positional word and none of the option-only cases above matched.
    if (command.isEmpty())
        return Wrong(CommandLineText::tr("Es fehlt ein Befehl."));
    return Wrong(CommandLineText::tr("Unbekannter Befehl: %1").arg(command));
}

// Only the file name of the first word is compared, so "/usr/bin/homeflag" counts and any other
// name gives nothing. A Homeflag line that does not parse yields UsageError, not nothing.
std::optional<RunMode> HomeflagRunMode(const QStringList &commandLine)
{
    if (commandLine.isEmpty() ||
        QFileInfo(commandLine.first()).fileName() != QLatin1String("homeflag"))
        return std::nullopt;
    return ParseCommandLine(commandLine.mid(1)).mode;
}

// A single translatable text. The option and command names in it must be kept in step with
// ParseCommandLine by hand.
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
        "                                 jede Meldung als Zeile auf stderr, datiert (im "
        "Journal:\n"
        "                                 mit Priorität statt Datum);\n"
        "                                 endet mit SIGTERM, SIGINT oder SIGHUP\n"
        "  homeflag publish [--trust]     einmal veröffentlichen wie \"Man. Update\", dann "
        "enden;\n"
        "                                 Ergebnis 0: Seite hochgeladen, 1: nicht "
        "(Grund auf stderr)\n"
        "  homeflag history [--json] [-n N]\n"
        "                                 die letzten N Veröffentlichungen (20), neueste "
        "zuerst\n"
        "  homeflag status [--json]       Adressen, letzte Veröffentlichung, Prüfung der "
        "Seite;\n"
        "                                 Ergebnis 0: in Ordnung, 1: fehlgeschlagen, nicht "
        "geprüft\n"
        "                                 oder älter, als das Intervall erlaubt\n"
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
        "  invite-smtp (Postausgangsserver, z. B. smtps://mail.example.org),\n"
        "  notifications (1 | 0), hook (Programm und Argumente, nach jeder "
        "Veröffentlichung),\n"
        "  page-url (öffentliche Adresse der Seite, zur Prüfung nach dem Upload),\n"
        "  doh-url (DNS-over-HTTPS-Resolver zur Prüfung der DNS-Namen; leer: keine)\n"
        "  active schaltet das automatische Veröffentlichen des Dienstes "
        "(--headless); das Fenster\n"
        "  beginnt wie bisher mit \"Publisher aktiv\" aus, außer beim Autostart.\n"
        "  config set ist nicht möglich, solange Homeflag (Fenster oder Dienst) läuft.\n"
        "\n"
        "DNS-Namen (Dynamic DNS):\n"
        "  homeflag dns list              die DNS-Namen mit ihrem letzten Ergebnis\n"
        "  homeflag dns add ANBIETER NAME [--records a|aaaa|both] [--user BENUTZER]\n"
        "                   [--server URL] [--secret -] [--allow-create] [--both-in-myip]\n"
        "                                 einen Namen eintragen oder ersetzen; --secret - liest\n"
        "                                 Passwort oder Token von stdin\n"
        "  homeflag dns remove NAME       einen Namen austragen\n"
        "  homeflag dns test NAME         jetzt ein Update senden und die Antwort zeigen;\n"
        "                                 Ergebnis 0: angenommen, 1: nicht\n"
        "  ANBIETER: dyndns2 (eigener Server, mit --server https://...), noip, dedyn, dynv6,\n"
        "  strato, ddnss, selfhost, allinkl, inwx, dyn, cloudflare, duckdns.\n"
        "  --allow-create: Cloudflare legt einen fehlenden Eintrag an; --both-in-myip: der\n"
        "  eigene DynDNS2-Server bekommt beide Adressen in myip=.\n"
        "  dns add, remove und test sind nicht möglich, solange Homeflag läuft.\n"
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
