// SPDX-License-Identifier: GPL-3.0-or-later
#include "NI_Public.h"

#include "NI_Private.h"
#include "TrayBackend.h"

#include <QCoreApplication>
#include <QIcon>

#include <memory>

namespace {

// Room for the state, the addresses and the last result; Windows' own limit
// is 127 characters.
constexpr int kTipLength = 127;

// The icon and the trays it may live in; it is shown in the first tray of
// the list that is there.
struct Tray
{
    std::vector<std::unique_ptr<TrayBackend>> backends;
    TrayBackend *shownIn = nullptr;
    bool added = false;
    QIcon icon;
    QString tip;
    std::optional<bool> availableOverride;
    bool reportedAvailable = false;
};

Tray &TheTray()
{
    static Tray tray;
    return tray;
}

bool AnyBackendAvailable()
{
    for (const auto &backend : TheTray().backends) {
        if (backend->Available())
            return true;
    }
    return false;
}

// Tells the window when the answer of TrayAvailable() has changed.
void ReportAvailability()
{
    Tray &tray = TheTray();
    const bool available = TrayAvailable();
    if (available == tray.reportedAvailable)
        return;
    tray.reportedAvailable = available;
    TrayAvailabilityChanged();
}

// Moves the icon into the best tray there is, or out of all.
void PlaceIcon()
{
    Tray &tray = TheTray();
    TrayBackend *best = nullptr;
    for (const auto &backend : tray.backends) {
        if (tray.added && backend->Available()) {
            best = backend.get();
            break;
        }
    }
    if (best != tray.shownIn && tray.shownIn)
        tray.shownIn->Hide();
    tray.shownIn = best;
    if (best)
        best->Show(tray.icon, TrayTip(tray.tip));
}

void DropBackends()
{
    Tray &tray = TheTray();
    if (tray.shownIn)
        tray.shownIn->Hide();
    tray.shownIn = nullptr;
    tray.backends.clear();
}

// Made at the first use and kept for the run: the backends watch for trays
// that come later.
void StartBackends()
{
    Tray &tray = TheTray();
    if (!tray.backends.empty() || !QCoreApplication::instance())
        return;
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        // D-Bus and X11 objects must go while the application still exists.
        qAddPostRoutine(&DropBackends);
        cleanupRegistered = true;
    }
    tray.backends = MakeTrayBackends();
    for (const auto &backend : tray.backends) {
        QObject::connect(backend.get(), &TrayBackend::AvailableChanged, [] {
            PlaceIcon();
            ReportAvailability();
        });
        QObject::connect(backend.get(), &TrayBackend::Activated, &TrayWindowProc);
        QObject::connect(backend.get(), &TrayBackend::MenuRequested, &TrayMenuProc);
    }
    tray.reportedAvailable = TrayAvailable();
}

} // namespace

QString TrayTip(const QString &tip)
{
    return tip.left(kTipLength);
}

bool TrayAvailable()
{
    StartBackends();
    return TheTray().availableOverride.value_or(AnyBackendAvailable());
}

void SetTrayAvailableOverride(std::optional<bool> available)
{
    StartBackends();
    TheTray().availableOverride = available;
    ReportAvailability();
}

std::optional<QString> TrayIconTip()
{
    const Tray &tray = TheTray();
    return tray.added ? std::optional<QString>(TrayTip(tray.tip)) : std::nullopt;
}

void AddTrayIcon(int, const QIcon &icon, const QString &tip)
{
    StartBackends();
    Tray &tray = TheTray();
    tray.added = true;
    tray.icon = icon;
    tray.tip = tip;
    PlaceIcon();
}

void ModifyTrayIcon(int, const QIcon &icon, const QString &tip)
{
    Tray &tray = TheTray();
    if (!tray.added)
        return;
    tray.icon = icon;
    tray.tip = tip;
    if (tray.shownIn)
        tray.shownIn->Show(icon, TrayTip(tip));
}

void DeleteTrayIcon(int)
{
    Tray &tray = TheTray();
    tray.added = false;
    PlaceIcon();
}
