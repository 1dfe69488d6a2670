// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayPolicy.h"

#include "PublisherTexts.h"

#include <QCoreApplication>
#include <QRegularExpression>

WindowMove NextWindowMove(TrayMoment moment, bool trayAvailable, bool waiting, WindowView view)
{
    switch (moment) {
    case TrayMoment::HiddenStart:
        // At log-on the panel often starts after the autostart programs.
        return trayAvailable ? WindowMove::Hide : WindowMove::Wait;
    case TrayMoment::HideRequest:
    case TrayMoment::WaitOver:
        // Without a tray the window is minimised instead of hidden, so it stays reachable.
        return trayAvailable ? WindowMove::Hide : WindowMove::Minimise;
    case TrayMoment::TrayChanged:
        // With a tray, a waiting or minimised window goes into it and a normal one stays; without
        // one, only a window hidden outside the wait is minimised, as a waiting window stays
        // hidden until WaitOver.
        if (trayAvailable)
            return waiting || view == WindowView::Minimised ? WindowMove::Hide : WindowMove::Keep;
        return !waiting && view == WindowView::Hidden ? WindowMove::Minimise : WindowMove::Keep;
    }
    return WindowMove::Keep;
}

int TrayWaitMs(const QString &setting)
{
    constexpr int kDefaultSeconds = 30;
    constexpr int kMostSeconds = 300;
    bool number = false;
    // "45" gives 45000, " 600 " gives 300000, while "", "abc" or "-5" give the default 30000.
    const int seconds = setting.trimmed().toInt(&number);
    if (!number || seconds < 0)
        return kDefaultSeconds * 1000;
    return qMin(seconds, kMostSeconds) * 1000;
}

QString AddressesInStatus(const QString &status)
{
    // The sentence is built with an unprintable marker in place of the addresses, so the text
    // before the marker is its fixed prefix in the current language.
    const QString marker(QChar(1));
    const QString prefix = CurrentAddressText(marker).section(marker, 0, 0);
    if (prefix.isEmpty() || !status.startsWith(prefix))
        return {};
    // The addresses end where the sentence goes on: ", …", " ...", " [time]".
    static const QRegularExpression end(QStringLiteral(",| \\.\\.\\.| \\["));
    const QString rest = status.mid(prefix.size());
    const qsizetype cut = rest.indexOf(end);
    return (cut < 0 ? rest : rest.left(cut)).trimmed();
}

QString TrayTipText(const QString &state, const QString &addresses, const QString &lastResult)
{
    QStringList lines{state};
    // The IP line is left out when the last result already contains the addresses.
    if (!addresses.isEmpty() && !lastResult.contains(addresses))
        lines << QCoreApplication::translate("Main", "IP: %1").arg(addresses);
    if (!lastResult.isEmpty())
        lines << lastResult;
    return lines.join(QLatin1Char('\n'));
}
