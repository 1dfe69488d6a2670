// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoDesktop.h"

#include "InterfaceLanguage.h"
#include "SystemInfo.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

// No application object yet, so no installed translator: looked up directly.
QString Translated(const char *context, const char *german)
{
    if (SpeaksGerman(DesktopLanguage()))
        return QString::fromUtf8(german);
    QTranslator english;
    if (english.load(QStringLiteral("homeflag_en"), QStringLiteral(":/i18n"))) {
        const QString text = english.translate(context, german);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(german);
}

QtMessageHandler g_previous = nullptr;
QStringList g_held; // Qt's display warnings, until the start went on or failed

void StartupHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg && IsNoDisplayMessage(message)) {
        std::fprintf(stderr, "homeflag: %s\n", qPrintable(NoDisplayText()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (qstrncmp(context.category, "qt.qpa", 6) == 0 && type != QtFatalMsg) {
        g_held.append(qFormatLogMessage(type, context, message));
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
}

// Called once the application object is made: its display is there.
void StartupDone()
{
    if (!g_previous)
        return;
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
    for (const QString &line : std::as_const(g_held))
        std::fprintf(stderr, "%s\n", qPrintable(line));
    g_held.clear();
}

} // namespace

void EndWithoutDisplayQuietly()
{
    g_previous = qInstallMessageHandler(StartupHandler);
    qAddPreRoutine(StartupDone);
}

bool IsNoDisplayMessage(const QString &message)
{
    return message.contains(QLatin1String("platform plugin"), Qt::CaseInsensitive);
}

QString NoDisplayText()
{
    return Translated(
        "main",
        QT_TRANSLATE_NOOP("main", "Kein Desktop gefunden: Homeflag kann sein Fenster ohne "
                                  "erreichbare Anzeige (DISPLAY oder WAYLAND_DISPLAY) nicht "
                                  "öffnen. Ohne Fenster läuft es mit \"homeflag --headless\", "
                                  "als Dienst mit \"systemctl --user enable --now homeflag\"; "
                                  "\"homeflag --help\" nennt die Befehle."));
}

QString DesktopMissingText()
{
    return Translated(
        "main",
        QT_TRANSLATE_NOOP("main", "Der Desktop-Teil von Homeflag ist nicht installiert: das "
                                  "Fenster kommt mit dem Paket homeflag-desktop (\"sudo apt "
                                  "install homeflag-desktop\"). Ohne Fenster läuft Homeflag mit "
                                  "\"homeflag --headless\"; \"homeflag --help\" nennt die "
                                  "Befehle."));
}
