// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayBackend.h"

namespace {

// Qt's own icon in the notification area. The taskbar is always there; when
// Explorer restarts, Qt puts the icon back itself.
class QtTray : public TrayBackend
{
public:
    QtTray() { connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayBackend::Activated); }

    bool Available() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void Show(const QIcon &icon, const QString &tip) override
    {
        m_icon.setIcon(icon);
        m_icon.setToolTip(tip);
        m_icon.show();
    }

    void Hide() override { m_icon.hide(); }

private:
    QSystemTrayIcon m_icon;
};

} // namespace

std::vector<std::unique_ptr<TrayBackend>> MakeTrayBackends()
{
    std::vector<std::unique_ptr<TrayBackend>> backends;
    backends.push_back(std::make_unique<QtTray>());
    return backends;
}
