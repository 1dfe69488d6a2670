// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayBackend.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <cstdlib>
#include <xcb/xcb.h>

// The XEmbed tray of an X11 screen is whoever owns the selection
// _NET_SYSTEM_TRAY_S<screen>; a new owner announces itself with a MANAGER
// message to the root window (which Qt already listens to), and the tray is
// gone when that window is destroyed. QSystemTrayIcon docks and draws the
// icon. It is made only while this tray is the one in use, that is while no
// StatusNotifierItem tray is there: at its first icon Qt decides for good
// whether to become a StatusNotifierItem itself, and would then show a second
// icon beside ours.

namespace {

xcb_atom_t Atom(xcb_connection_t *connection, const QByteArray &name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData());
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

class XEmbedTray : public TrayBackend, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    XEmbedTray();
    ~XEmbedTray() override;

    bool Available() const override { return m_owner != XCB_WINDOW_NONE; }
    void Show(const QIcon &icon, const QString &tip) override;
    void Hide() override { m_icon.reset(); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override;

private:
    void LookForTray();

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    xcb_atom_t m_manager = XCB_ATOM_NONE;
    xcb_window_t m_owner = XCB_WINDOW_NONE;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

XEmbedTray::XEmbedTray()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return; // Wayland and the rest: never a tray of this kind
    m_connection = x11->connection();
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(qgetenv("DISPLAY").constData(), &host, &display, &screen))
        std::free(host);
    m_selection = Atom(m_connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
    m_manager = Atom(m_connection, "MANAGER");
    qApp->installNativeEventFilter(this);
    LookForTray();
}

XEmbedTray::~XEmbedTray()
{
    if (m_connection && qApp)
        qApp->removeNativeEventFilter(this);
}

void XEmbedTray::LookForTray()
{
    xcb_window_t owner = XCB_WINDOW_NONE;
    const xcb_get_selection_owner_cookie_t cookie =
        xcb_get_selection_owner(m_connection, m_selection);
    if (xcb_get_selection_owner_reply_t *reply =
            xcb_get_selection_owner_reply(m_connection, cookie, nullptr)) {
        owner = reply->owner;
        std::free(reply);
    }
    if (owner != XCB_WINDOW_NONE && owner != m_owner) {
        // To learn of the tray's end; a tray that ended meanwhile fails here.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (xcb_generic_error_t *error = xcb_request_check(
                m_connection, xcb_change_window_attributes_checked(m_connection, owner,
                                                                   XCB_CW_EVENT_MASK, &mask))) {
            std::free(error);
            owner = XCB_WINDOW_NONE;
        }
    }
    const bool was = Available();
    m_owner = owner;
    if (Available() != was)
        emit AvailableChanged();
}

bool XEmbedTray::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    bool changed = false;
    switch (event->response_type & 0x7f) {
    case XCB_CLIENT_MESSAGE: {
        const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
        changed = client->type == m_manager && client->format == 32 &&
                  client->data.data32[1] == m_selection;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        changed = m_owner != XCB_WINDOW_NONE &&
                  reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window == m_owner;
        break;
    default:
        break;
    }
    // Asked later: no round trips to the server inside Qt's event handling.
    if (changed)
        QMetaObject::invokeMethod(this, &XEmbedTray::LookForTray, Qt::QueuedConnection);
    return false;
}

void XEmbedTray::Show(const QIcon &icon, const QString &tip)
{
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>(icon);
        connect(m_icon.get(), &QSystemTrayIcon::activated, this, &TrayBackend::Activated);
    }
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
}

} // namespace

std::unique_ptr<TrayBackend> MakeXEmbedTray()
{
    return std::make_unique<XEmbedTray>();
}

#include "TrayXEmbed.moc"
