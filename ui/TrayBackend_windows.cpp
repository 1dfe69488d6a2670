// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayBackend.h"
#include "TrayIcon_windows.h"

namespace {

QSystemTrayIcon *g_shown = nullptr;

// Qt's own icon in the notification area. The taskbar is always there; when
// Explorer restarts, Qt puts the icon back itself.
class QtTray : public TrayBackend
{
public:
    QtTray() { connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayBackend::Activated); }
    ~QtTray() override { Hide(); }

    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void Show(const QIcon &icon, const QString &tip) override
    {
        m_icon.setIcon(icon);
        m_icon.setToolTip(tip);
        m_icon.show();
        g_shown = &m_icon;
    }

    void Hide() override
    {
        if (g_shown == &m_icon)
            g_shown = nullptr;
        m_icon.hide();
    }

private:
    QSystemTrayIcon m_icon;
};

} // namespace

QSystemTrayIcon *ShownTrayIcon()
{
    return g_shown;
}

std::vector<std::unique_ptr<TrayBackend>> MakeTrayBackends()
{
    std::vector<std::unique_ptr<TrayBackend>> backends;
    backends.push_back(std::make_unique<QtTray>());
    return backends;
}
