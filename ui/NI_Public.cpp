// SPDX-License-Identifier: GPL-3.0-or-later
#include "NI_Public.h"

#include "NI_Private.h"

#include <QIcon>
#include <QSystemTrayIcon>

#include <memory>

namespace {

constexpr int kTipLength = 63;

std::unique_ptr<QSystemTrayIcon> &Icon()
{
    static std::unique_ptr<QSystemTrayIcon> icon;
    return icon;
}

std::optional<bool> &AvailableOverride()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

QString TrayTip(const QString &tip)
{
    return tip.left(kTipLength);
}

bool TrayAvailable()
{
    return AvailableOverride().value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void SetTrayAvailableOverride(std::optional<bool> available)
{
    AvailableOverride() = available;
}

QSystemTrayIcon *TrayIcon()
{
    return Icon().get();
}

void AddTrayIcon(int, const QIcon &icon, const QString &tip)
{
    Icon() = std::make_unique<QSystemTrayIcon>(icon);
    Icon()->setToolTip(TrayTip(tip));
    QObject::connect(Icon().get(), &QSystemTrayIcon::activated, &TrayWindowProc);
    Icon()->show();
}

void ModifyTrayIcon(int, const QIcon &icon, const QString &tip)
{
    if (!Icon())
        return;
    Icon()->setIcon(icon);
    Icon()->setToolTip(TrayTip(tip));
}

void DeleteTrayIcon(int)
{
    if (Icon())
        Icon()->hide();
    Icon().reset();
}
