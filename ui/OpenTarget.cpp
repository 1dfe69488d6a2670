// SPDX-License-Identifier: GPL-3.0-or-later
#include "OpenTarget.h"

#include "KQSAMMLUNG.h"
#include "Launcher.h"
#include "MessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Carriage returns separate the paragraphs, as in the program's other boxes.
const QString kCr(QChar(13));

// Qt and most desktops hand pages and mail on through xdg-open.
QString How()
{
    // Appended to each of the three messages below.
    return QCoreApplication::translate("OpenTarget", " (über xdg-open aus dem Paket xdg-utils).");
}

} // namespace

// A target starting with '/' is taken as the local help file, one starting with "mailto:" (in any
// case) as a mail, and anything else as a page.
QString NotOpenedText(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QCoreApplication::translate(
                   "OpenTarget",
                   "Die Online-Hilfe kann nicht angezeigt werden: Auf diesem System ist kein "
                   "Browser eingerichtet") +
               How() + kCr + kCr +
               QCoreApplication::translate("OpenTarget", "Sie finden die Hilfe in der Datei") +
               kCr + target;
    if (target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
        // For "mailto:x?subject=y" the URL's path is x, which names the recipient, and the subject
        // is y.
        const QUrl url(target);
        QString text =
            QCoreApplication::translate(
                "OpenTarget", "Die E-Mail an %1 kann nicht angelegt werden: Auf diesem System ist "
                              "kein E-Mail-Programm eingerichtet")
                .arg(url.path()) +
            How();
        // Fully decoded, so escaped characters in the subject are shown as plain characters.
        const QString subject =
            QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
        // The subject paragraph is added only when the mail has one.
        if (!subject.isEmpty())
            text += kCr + kCr + QCoreApplication::translate("OpenTarget", "Betreff: ") + subject;
        return text;
    }
    return QCoreApplication::translate(
               "OpenTarget",
               "Die Seite %1 kann nicht geöffnet werden: Auf diesem System ist kein Browser "
               "eingerichtet")
               .arg(target) +
           How();
}

void TellNotOpened(QWidget *parent, const QString &target)
{
    MessageBox::Show(parent, NotOpenedText(target), MsgIcon::Exclamation, MsgButtons::Ok);
}

// Returns ShellOpen's result; on failure the box is shown first, then false is returned.
bool OpenOrTell(QWidget *parent, const QString &target, int16_t showMode)
{
    if (ShellOpen(target, showMode))
        return true;
    TellNotOpened(parent, target);
    return false;
}

void UseQtOpenerAsFallback()
{
    // Without a GUI application the fallback reports failure and opens nothing.
    SetLaunchFallback([](const QString &target) {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return false;
        // Paths starting with '/' become file URLs and the rest are parsed strictly; an invalid
        // URL returns false without calling openUrl.
        const QUrl url = target.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(target)
                                                             : QUrl(target, QUrl::StrictMode);
        return url.isValid() && QDesktopServices::openUrl(url);
    });
}
