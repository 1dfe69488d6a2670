// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayBackend.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QtEndian>

#include <functional>

// Qt's own StatusNotifierItem is chosen once per process, at the first tray
// icon, and only when a tray is there at that moment; a panel that starts
// after the program would never get the icon. This item follows the tray's
// watcher for the whole run instead.

namespace {

// The watcher's bus name also serves as its D-Bus interface name, in the signal subscriptions,
// RegisterStatusNotifierItem and the property Get.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// One picture of the icon: ARGB32 pixels in network byte order.
struct SniImage
{
    // Width and height in pixels; pixels then holds width * height * 4 bytes.
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using SniImages = QList<SniImage>;

// The tool tip as a host reads it: icon name, pictures, title and text, in this order.
struct SniToolTip
{
    QString iconName;
    SniImages images;
    QString title;
    QString text;
};

// Marshals a picture as the structure (iiay); the order of the fields must be the same here and in
// operator>>.
QDBusArgument &operator<<(QDBusArgument &argument, const SniImage &image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniImage &image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}

// The tool tip goes out as (sa(iiay)ss), the pictures as an array of the structure above.
QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &tip)
{
    argument.beginStructure();
    argument << tip.iconName << tip.images << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &tip)
{
    argument.beginStructure();
    argument >> tip.iconName >> tip.images >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

// QIcon may hand back a size other than the one asked for, and each resulting size is kept once,
// so an icon whose four requests all come back 16 by 16 gives a single picture.
SniImages ToSniImages(const QIcon &icon)
{
    SniImages images;
    QList<QSize> done;
    for (const int side : {16, 22, 32, 48}) {
        QImage image = icon.pixmap(QSize(side, side)).toImage();
        if (image.isNull() || done.contains(image.size()))
            continue;
        done << image.size();
        // Unpremultiplied ARGB32 holds each pixel as one quint32 0xAARRGGBB; written big-endian,
        // its bytes come out as A, R, G, B.
        image = image.convertToFormat(QImage::Format_ARGB32);
        SniImage sni{image.width(), image.height(), QByteArray()};
        // Widened before multiplying so a large picture cannot overflow int.
        sni.pixels.resize(qsizetype(image.width()) * image.height() * 4);
        auto *out = reinterpret_cast<uchar *>(sni.pixels.data());
        for (int y = 0; y < image.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x, out += 4)
                qToBigEndian<quint32>(line[x], out);
        }
        images << sni;
    }
    return images;
}

} // namespace

// The macro must stand at global scope, so the anonymous namespace is closed around it.
Q_DECLARE_METATYPE(SniImage)
Q_DECLARE_METATYPE(SniToolTip)

namespace {

// The object a tray host reads and calls (org.kde.StatusNotifierItem).
class SniItem : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconThemePath READ NoName)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QString IconName READ NoName)
    Q_PROPERTY(SniImages IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ NoName)
    Q_PROPERTY(SniImages OverlayIconPixmap READ NoImages)
    Q_PROPERTY(QString AttentionIconName READ NoName)
    Q_PROPERTY(SniImages AttentionIconPixmap READ NoImages)
    Q_PROPERTY(QString AttentionMovieName READ NoName)
    Q_PROPERTY(SniToolTip ToolTip READ ToolTip)

public:
    // Set by StatusNotifierTray; calls from the host before then are dropped by the checks in
    // Deliver and ContextMenu.
    std::function<void(QSystemTrayIcon::ActivationReason)> onActivated;
    std::function<void(const QPoint &)> onMenu;

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return QStringLiteral("homeflag"); }
    QString Title() const { return QStringLiteral("Homeflag"); }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    // One empty reader for all the name properties, so a host draws IconPixmap and has no overlay
    // or attention picture.
    QString NoName() const { return {}; }
    // No exported menu: the host asks for it with ContextMenu, and the
    // program shows its own where the host says.
    QDBusObjectPath Menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }
    // False, so a host sends Activate on a left click instead of opening a menu itself.
    bool ItemIsMenu() const { return false; }
    SniImages IconPixmap() const { return m_images; }
    SniImages NoImages() const { return {}; }
    // The first line as the title, the rest (the addresses, the last result) below it.
    SniToolTip ToolTip() const
    {
        // A tip "A\nB\nC" gives the title "A" and the text "B\nC"; a one-line tip leaves the text
        // empty.
        return {QString(),
                {},
                m_tip.section(QLatin1Char('\n'), 0, 0),
                m_tip.section(QLatin1Char('\n'), 1)};
    }

    void SetLook(const QIcon &icon, const QString &tip)
    {
        // The cache key spares a new conversion when the same icon comes again; NewIcon and
        // NewToolTip, exported as D-Bus signals, tell the host to read the property again, and are
        // sent only on a real change.
        if (icon.cacheKey() != m_iconKey) {
            m_iconKey = icon.cacheKey();
            m_images = ToSniImages(icon);
            emit NewIcon();
        }
        if (tip != m_tip) {
            m_tip = tip;
            emit NewToolTip();
        }
    }

public slots:
    // Left click, middle click and right click of the host.
    void Activate(int, int) { Deliver(QSystemTrayIcon::Trigger); }
    void SecondaryActivate(int, int) { Deliver(QSystemTrayIcon::MiddleClick); }
    // x and y are the screen position the host gives for the menu.
    void ContextMenu(int x, int y)
    {
        if (onMenu)
            onMenu(QPoint(x, y));
    }
    // Exported so a host's scroll call finds the method; scrolling does nothing.
    void Scroll(int, const QString &) {}

signals:
    void NewIcon();
    void NewToolTip();

private:
    void Deliver(QSystemTrayIcon::ActivationReason reason)
    {
        if (onActivated)
            onActivated(reason);
    }

    // The cache key of the icon last converted into m_images.
    qint64 m_iconKey = 0;
    SniImages m_images;
    QString m_tip;
};

class StatusNotifierTray : public TrayBackend
{
    Q_OBJECT

public:
    StatusNotifierTray();
    ~StatusNotifierTray() override { Hide(); }

    bool Available() const override { return m_available; }
    void Show(const QIcon &icon, const QString &tip) override;
    void Hide() override;

private slots:
    void HostRegistered();
    void AskForHost();

private:
    void WatcherOwnerChanged(const QString &owner);
    void Update();
    void RegisterWithWatcher();
    QDBusMessage WatcherCall(const QString &interface, const QString &method) const;

    QDBusConnection m_bus{QString()}; // replaced only where a session bus is
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
    SniItem m_item;
    QString m_service;
    // Unique bus name of the watcher's owner; empty while no watcher runs.
    QString m_watcherOwner;
    // Counts owner changes; each asynchronous reply captures the count at its call and is dropped
    // if the owner changed in between.
    int m_ownerChanges = 0;
    bool m_hostRegistered = false;
    // Caches what Update last reported, so AvailableChanged is emitted only on a change.
    bool m_available = false;
    // True while the object is exported and the service name is held on the bus.
    bool m_shown = false;
};

// The service name carries the process id, e.g. pid 4321 gives org.kde.StatusNotifierItem-4321-1,
// so two running copies never ask for the same name.
StatusNotifierTray::StatusNotifierTray()
    : m_service(
          QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid()))
{
    m_item.onActivated = [this](QSystemTrayIcon::ActivationReason reason) {
        emit Activated(reason);
    };
    m_item.onMenu = [this](const QPoint &at) { emit MenuRequested(at); };
    // Without the variable Qt might try to launch a bus of its own; and
    // without a bus, QtDBus is not even started (it runs a thread).
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    m_bus = QDBusConnection::sessionBus();
    if (!m_bus.isConnected())
        return; // never a tray of this kind
    // The custom types are registered before anything is exported or read, so QtDBus can marshal
    // the properties.
    qDBusRegisterMetaType<SniImage>();
    qDBusRegisterMetaType<SniImages>();
    qDBusRegisterMetaType<SniToolTip>();

    // Owner changes cover a watcher that appears, one that vanishes (empty new owner) and one
    // replaced by another process.
    m_watcher = std::make_unique<QDBusServiceWatcher>(kWatcherService, m_bus,
                                                      QDBusServiceWatcher::WatchForOwnerChange);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) {
                WatcherOwnerChanged(owner);
            });
    m_bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                  QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(HostRegistered()));
    // An unregistered host leads to asking again, as another host may still be registered with the
    // watcher.
    m_bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                  QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(AskForHost()));

    // The watcher that is there already; asked without waiting, since a
    // session bus can be slow at log-on.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << kWatcherService;
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, changes = m_ownerChanges](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QString> reply = *call;
                // A reply that comes after the service watcher already reported an owner is stale
                // and dropped; with no watcher the call fails, the reply is invalid, and the tray
                // stays unavailable.
                if (changes == m_ownerChanges && reply.isValid())
                    WatcherOwnerChanged(reply.value());
            });
}

QDBusMessage StatusNotifierTray::WatcherCall(const QString &interface, const QString &method) const
{
    return QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, interface, method);
}

void StatusNotifierTray::WatcherOwnerChanged(const QString &owner)
{
    // The count goes up first, so replies to calls made for the old owner are ignored.
    ++m_ownerChanges;
    m_watcherOwner = owner;
    // Whether the new watcher has a host is unknown until AskForHost's reply, so the tray counts
    // as unavailable meanwhile.
    m_hostRegistered = false;
    Update();
    // An empty owner means the watcher went; nothing is asked, and the tray is now unavailable.
    if (owner.isEmpty())
        return;
    AskForHost();
    if (m_shown)
        RegisterWithWatcher(); // a restarted watcher knows no items
}

void StatusNotifierTray::HostRegistered()
{
    m_hostRegistered = true;
    Update();
}

void StatusNotifierTray::AskForHost()
{
    if (m_watcherOwner.isEmpty())
        return;
    QDBusMessage ask =
        WatcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Properties.Get takes the interface name and the property name.
    ask << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    auto *call = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, changes = m_ownerChanges](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (changes != m_ownerChanges)
                    return; // about a watcher that has gone
                // A failed call counts as no host.
                m_hostRegistered = reply.isValid() && reply.value().variant().toBool();
                Update();
            });
}

void StatusNotifierTray::Update()
{
    const bool available = !m_watcherOwner.isEmpty() && m_hostRegistered;
    if (available == m_available)
        return;
    m_available = available;
    emit AvailableChanged();
}

void StatusNotifierTray::Show(const QIcon &icon, const QString &tip)
{
    // The look is updated on every call, also while the item is already shown; export and
    // registration happen only once.
    m_item.SetLook(icon, tip);
    if (m_shown || !m_bus.isConnected())
        return;
    // The object is exported before the name is claimed, so a host that calls in right after
    // registration finds it.
    if (!m_bus.registerObject(kItemPath, &m_item,
                              QDBusConnection::ExportAllProperties |
                                  QDBusConnection::ExportAllSlots |
                                  QDBusConnection::ExportAllSignals))
        return;
    if (!m_bus.registerService(m_service)) {
        // Undoes the export, so a later Show can try both steps again.
        m_bus.unregisterObject(kItemPath);
        return;
    }
    m_shown = true;
    // With no watcher yet, the registration is made when one appears, in WatcherOwnerChanged.
    RegisterWithWatcher();
}

void StatusNotifierTray::Hide()
{
    if (!m_shown)
        return;
    // The watcher drops the item when its name goes.
    m_bus.unregisterService(m_service);
    m_bus.unregisterObject(kItemPath);
    m_shown = false;
}

void StatusNotifierTray::RegisterWithWatcher()
{
    if (m_watcherOwner.isEmpty())
        return;
    QDBusMessage call = WatcherCall(kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_service;
    m_bus.asyncCall(call);
}

} // namespace

std::unique_ptr<TrayBackend> MakeStatusNotifierTray()
{
    return std::make_unique<StatusNotifierTray>();
}

#include "TraySni.moc"
