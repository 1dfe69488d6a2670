// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>
#include <vector>

// One kind of tray the icon can live in. A tray may come after the program
// and go again; the icon is shown in it only while it is there.
class TrayBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether such a tray is there now.
    virtual bool Available() const = 0;
    // Shows the icon, or changes the one shown; called only while Available().
    virtual void Show(const QIcon &icon, const QString &tip) = 0;
    // Takes the icon away; harmless when none is shown.
    virtual void Hide() = 0;

signals:
    void AvailableChanged();
    // A mouse event on the icon.
    void Activated(QSystemTrayIcon::ActivationReason reason);
    // The tray asks for the icon's menu at this place of the screen (a tray
    // that reports only the press sends Activated(Context) instead).
    void MenuRequested(const QPoint &at);
};

// The trays of this platform, the preferred first (TrayBackend_<platform>.cpp).
std::vector<std::unique_ptr<TrayBackend>> MakeTrayBackends();

// A StatusNotifierItem for a tray on the D-Bus session bus (TraySni.cpp).
std::unique_ptr<TrayBackend> MakeStatusNotifierTray();
// An icon in an XEmbed tray of the X11 screen (TrayXEmbed.cpp).
std::unique_ptr<TrayBackend> MakeXEmbedTray();
