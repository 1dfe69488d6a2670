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

const QString kCr(QChar(13));
// Qt and most desktops hand pages and mail on through xdg-open.
const QString kHow = QStringLiteral(" (über xdg-open aus dem Paket xdg-utils).");

} // namespace

QString NotOpenedText(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QStringLiteral("Die Online-Hilfe kann nicht angezeigt werden: Auf diesem System ist "
                              "kein Browser eingerichtet") +
               kHow + kCr + kCr + QStringLiteral("Sie finden die Hilfe in der Datei") + kCr +
               target;
    if (target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
        const QUrl url(target);
        QString text = QStringLiteral("Die E-Mail an ") + url.path() +
                       QStringLiteral(" kann nicht angelegt werden: Auf diesem System ist kein "
                                      "E-Mail-Programm eingerichtet") +
                       kHow;
        const QString subject =
            QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
        if (!subject.isEmpty())
            text += kCr + kCr + QStringLiteral("Betreff: ") + subject;
        return text;
    }
    return QStringLiteral("Die Seite ") + target +
           QStringLiteral(" kann nicht geöffnet werden: Auf diesem System ist kein Browser "
                          "eingerichtet") +
           kHow;
}

void TellNotOpened(QWidget *parent, const QString &target)
{
    MessageBox::Show(parent, NotOpenedText(target), MsgIcon::Exclamation, MsgButtons::Ok);
}

bool OpenOrTell(QWidget *parent, const QString &target, int16_t showMode)
{
    if (ShellOpen(target, showMode))
        return true;
    TellNotOpened(parent, target);
    return false;
}

void UseQtOpenerAsFallback()
{
    SetLaunchFallback([](const QString &target) {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return false;
        const QUrl url = target.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(target)
                                                             : QUrl(target, QUrl::StrictMode);
        return url.isValid() && QDesktopServices::openUrl(url);
    });
}
