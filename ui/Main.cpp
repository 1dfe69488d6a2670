// SPDX-License-Identifier: GPL-3.0-or-later
#include "Main.h"

#include "Autostart.h"
#include "FileDialog.h"
#include "InfoFormFreeware.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "Language.h"
#include "MailInviteDlg.h"
#include "MessageBox.h"
#include "NI_Private.h"
#include "NI_Public.h"
#include "OpenTarget.h"
#include "PasswordBox.h"
#include "Picture.h"
#include "ServerName.h"
#include "Settings.h"
#include "StatusLine.h"
#include "TextGuard.h"
#include "Twips.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

namespace {

// Loaded once per window: every new QIcon brings new pixmaps, and Qt's
// pixmap cache keeps the scaled copies of each until it holds 10 MB.
std::array<QIcon, 3> StateIcons()
{
    return {QIcon(QStringLiteral(":/homeflag/state-inactive.png")),
            QIcon(QStringLiteral(":/homeflag/state-active.png")),
            QIcon(QStringLiteral(":/homeflag/state-updating.png"))};
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/homeflag/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

// A clickable picture with a tip and a hand pointer.
class ClickLabel : public QLabel
{
public:
    ClickLabel(QWidget *parent, std::function<void()> onClick)
        : QLabel(parent), m_onClick(std::move(onClick))
    {
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// The stored keys that could not be read, each with what it holds.
QString UnreadableEntries(const QStringList &keys)
{
    QStringList entries;
    for (const QString &key : keys) {
        QString holds;
        if (key == QLatin1String("FTP"))
            holds = Main::tr("Server, Verzeichnis, Benutzername, Passwort, Wrapper-Datei, Name auf "
                             "dem FTP-Server, Minuten");
        else if (key == QLatin1String("InviteData"))
            holds = Main::tr("Absender, Passwort, Empfänger und Nachricht der Einladungen");
        else if (key == QLatin1String("InviteSmtp"))
            holds = Main::tr("Postausgangsserver der Einladungen");
        else if (key == QLatin1String("Speed"))
            holds = Main::tr("Kennung dieser Installation");
        else if (key == QLatin1String("Invite"))
            holds = Main::tr("Einladungen per Email");
        else if (key == QLatin1String("AccessType"))
            holds = Main::tr("Internetzugang");
        else if (key == QLatin1String("UpdateType"))
            holds = Main::tr("IP-Update");
        else if (key == QLatin1String("Passiv"))
            holds = Main::tr("Passives FTP");
        else
            holds = Main::tr("Publisher aktiv des Dienstes");
        entries.append(QStringLiteral("%1 (%2)").arg(key, holds));
    }
    return entries.join(QStringLiteral(", "));
}

} // namespace

Main::Main(QWidget *parent)
    : QWidget(parent), m_inet(new InetCtrl(this)), m_publisher(new Publisher(*this, *m_inet, this)),
      Tick(*m_publisher), m_stateIcons(StateIcons())
{
    UseQtOpenerAsFallback();
    BuildControls();
    SetTabOrder();
    m_trayWait.setSingleShot(true);
    connect(&m_trayWait, &QTimer::timeout, this, [this] { FollowTray(TrayMoment::WaitOver); });
}

Main::~Main()
{
    UnhookTrayWindow(); // the tray's events must not reach a window that is gone
    // The engine goes first: it still reads the controls and uses the client.
    delete m_publisher;
}

void Main::BuildControls()
{
    // Fixed size, so no maximise button; minimising stays, as hiding the
    // window minimises it where the desktop has no tray.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon());
    QFont small = font();
    small.setPointSize(8); // the layout was drawn for an 8-point dialog font
    setFont(small);
    setFixedSize(Twips(0, 0, 8100, 6720).size());

    Image3 = new QLabel(this);
    ShowPicture(Image3, QStringLiteral("side"), Twips(120, 120, 1935, 5595), Qt::AlignCenter);

    auto *config = Place(new QGroupBox(tr("Konfiguration"), this), Twips(2160, 60, 5835, 5655));
    auto *control = Place(new QGroupBox(tr("Steuerung"), this), Twips(60, 5820, 8025, 555));
    SBar = Place(
        new StatusLine(this, [this] { MessageBox(StatusText(), MsgIcon::None, MsgButtons::Ok); }),
        Twips(0, 6405, 8100, 315));

    const auto label = [config](const QString &text, int top, int height = 315) {
        Place(new QLabel(text, config), Twips(120, top, 1995, height));
    };
    const auto box = [config](int left, int top, int width) {
        return Place(new QWidget(config), Twips(left, top, width, 315));
    };
    const auto check = [](QWidget *container, const QString &text, int width) {
        return Place(new QCheckBox(text, container), Twips(60, 0, width, 255));
    };
    const auto textBox = [this, config](int index, const QRect &rect) {
        FtpTB[index] = Place(new QLineEdit(config), rect);
        FtpTB[index]->installEventFilter(this);
        connect(FtpTB[index], &QLineEdit::textChanged, this, &Main::StopPublisher);
        KeepStorableText(FtpTB[index], [this](const QString &why) { TellRefusedText(why); });
    };

    label(tr("Name des FTP-Servers: "), 300);
    textBox(0, Twips(2100, 300, 1995, 315));
    AppActiveChk = check(box(4080, 300, 1635), tr("&Publisher aktiv"), 1455);

    label(tr("FTP-Verzeichnis (opt.): "), 660);
    textBox(1, Twips(2100, 660, 3615, 315));
    label(tr("FTP-Benutzername: "), 1020);
    textBox(2, Twips(2100, 1020, 1995, 315));
    label(tr("FTP-Passwort: "), 1380);
    textBox(3, Twips(2100, 1380, 1995, 315));
    MakePasswordBox(FtpTB[3]);
    label(tr("Datenaustausch: "), 1740);
    PassivChk = check(box(2100, 1740, 1995), tr("&Passives FTP"), 1635);

    label(tr("Lokale Wrapper-Datei: "), 2280);
    textBox(4, Twips(2100, 2280, 3135, 315));
    Command1[5] =
        Place(new QPushButton(QStringLiteral("..."), config), Twips(5280, 2280, 420, 315));
    label(tr("Name auf FTP-Server: "), 2640);
    textBox(5, Twips(2100, 2640, 1995, 315));

    label(tr("Internetzugang: "), 3180, 615);
    auto *access = Place(new QWidget(config), Twips(2100, 3180, 3615, 615));
    AccessTypOpt[0] = Place(new QRadioButton(tr("N&ormale Einwahl direkt über diesen PC"), access),
                            Twips(0, 0, 3495, 270));
    AccessTypOpt[1] = Place(new QRadioButton(tr("&Über Netzwerk (LAN) oder DSL"), access),
                            Twips(0, 300, 3495, 270));

    label(tr("IP-Update: "), 3840, 615);
    auto *update = Place(new QWidget(config), Twips(2100, 3840, 3615, 615));
    UpdateTypOpt[0] = Place(new QRadioButton(tr("Nur einmal gleich nach der Ein&wahl"), update),
                            Twips(0, 0, 2895, 270));
    UpdateTypOpt[1] =
        Place(new QRadioButton(tr("Fest über &Timer, alle"), update), Twips(0, 300, 1755, 270));
    FtpTB[6] = Place(new QLineEdit(update), Twips(1800, 300, 495, 255));
    FtpTB[6]->installEventFilter(this);
    FtpTB[6]->setMaxLength(4);
    connect(FtpTB[6], &QLineEdit::textChanged, this, &Main::StopPublisher);
    KeepStorableText(FtpTB[6], [this](const QString &why) { TellRefusedText(why); });
    m_minutesLabel = Place(new QLabel(tr("Minuten"), update), Twips(2400, 330, 735, 255));

    label(tr("Einladungen per Email: "), 4680);
    InviteViaEmailChk = check(box(2100, 4680, 1995), tr("J&a"), 1755);
    Command1[6] = Place(new QPushButton(tr("Einstellungen"), config), Twips(4140, 4680, 1560, 315));
    label(tr("Autostart: "), 5220);
    AutoStartChk = check(box(2100, 5220, 1995), tr("J&a"), 1755);

    Image1 = new ClickLabel(control, [this] {
        if (!OpenMakerWebSite())
            TellNotOpened(this, kMakerHost);
    });
    ShowPicture(Image1, QStringLiteral("banner-maker"), Twips(60, 60, 1935, 435), Qt::AlignCenter);
    Image1->setToolTip(
        tr("Klicken Sie hier, um noch mehr interessante Quillsoft-Programme kennenzulernen ..."));
    Image2 = new ClickLabel(control, [this] {
        if (!OpenMagazineWebSite())
            TellNotOpened(this, kMagazineHost);
    });
    ShowPicture(Image2, QStringLiteral("logo-magazine"), Twips(660, 360, 780, 255),
                Qt::AlignCenter);
    Image2->setToolTip(tr("Klicken Sie hier für die neuesten Infos des Zeitfolio-Magazins!"));
    for (QLabel *image : {Image1, Image2})
        image->setCursor(Qt::PointingHandCursor);
    Image2->hide(); // until ChooseBanner puts it into the banner's place

    Command1[4] = Place(new QPushButton(tr("Man. &Update"), control), Twips(2100, 60, 1725, 435));
    Command1[3] = Place(new QPushButton(tr("&Hilfe"), control), Twips(4200, 60, 600, 435));
    Command1[2] = Place(new QPushButton(tr("&Info"), control), Twips(4860, 60, 600, 435));
    Command1[1] = Place(new QPushButton(tr("&Ende"), control), Twips(5520, 60, 660, 435));
    Command1[0] = Place(new QPushButton(tr("&Ausblenden"), control), Twips(6480, 60, 1455, 435));
    QFont bold = Command1[0]->font();
    bold.setBold(true);
    Command1[0]->setFont(bold);
    for (int i = 0; i < 7; ++i) {
        Command1[i]->setAutoDefault(false);
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }

    FitCaptions();
    FitControlFrame(control);

    // Initial state, before the settings are loaded.
    FtpTB[6]->setText(QStringLiteral("5"));
    AccessTypOpt[1]->setChecked(true);
    UpdateTypOpt[1]->setChecked(true);
    Command1[6]->setEnabled(false);

    connect(AppActiveChk, &QCheckBox::stateChanged, this,
            [this] { m_publisher->ShowPublisherState(); });
    connect(AutoStartChk, &QCheckBox::stateChanged, this, &Main::ApplyAutostartCheck);
    connect(InviteViaEmailChk, &QCheckBox::stateChanged, this,
            [this](int state) { Command1[6]->setEnabled(state != 0); });
    for (QRadioButton *option :
         {AccessTypOpt[0], AccessTypOpt[1], UpdateTypOpt[0], UpdateTypOpt[1]}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                m_publisher->SetStatusText(QString());
        });
    }
}

void Main::FitCaptions()
{
    // The drawn widths suit a narrow dialog font; wider fonts get the room up
    // to the edge of the caption's container so that no caption is cut.
    const auto fit = [](QWidget *button) {
        const int room = button->parentWidget()->width() - button->x();
        button->resize(qBound(button->width(), button->sizeHint().width(), room), button->height());
    };
    for (QWidget *button :
         {static_cast<QWidget *>(AppActiveChk), static_cast<QWidget *>(PassivChk),
          static_cast<QWidget *>(InviteViaEmailChk), static_cast<QWidget *>(AutoStartChk),
          static_cast<QWidget *>(AccessTypOpt[0]), static_cast<QWidget *>(AccessTypOpt[1]),
          static_cast<QWidget *>(UpdateTypOpt[0])})
        fit(button);
    // The timer option, its box and "Minuten" share one line: keep them in order.
    QRadioButton *timer = UpdateTypOpt[1];
    timer->resize(qMax(timer->width(), timer->sizeHint().width()), timer->height());
    FtpTB[6]->move(qMax(FtpTB[6]->x(), timer->geometry().right() + 4), FtpTB[6]->y());
    m_minutesLabel->move(qMax(m_minutesLabel->x(), FtpTB[6]->geometry().right() + 8),
                         m_minutesLabel->y());
}

void Main::FitControlFrame(QGroupBox *frame)
{
    // The layout was drawn for a frame whose caption sits on its top line.
    // Where the style puts the caption above the line, the frame's contents
    // move down below it and the frame grows; the status bar and the window
    // follow. The columns and the sizes stay as drawn.
    frame->ensurePolished();
    const QRect inside = frame->contentsRect();
    const QList<QWidget *> contents = frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    const int drawnTop = Twips(0, 60, 0, 0).y();
    const int drawnBelow = frame->height() - Twips(0, 60 + 435, 0, 0).y();
    const int top = qMax(drawnTop, inside.top() + 2);
    int bottom = 0;
    for (QWidget *w : contents) {
        w->move(w->x(), w->y() + top - drawnTop);
        if (!w->isHidden())
            bottom = qMax(bottom, w->geometry().bottom() + 1);
    }
    const int below = qMax(drawnBelow, frame->height() - inside.bottom() - 1 + 2);
    frame->resize(frame->width(), qMax(frame->height(), bottom + below));
    const int gap = SBar->y() - Twips(0, 6375, 0, 0).y(); // between frame and status bar
    SBar->move(SBar->x(), frame->geometry().bottom() + 1 + gap);
    setFixedSize(width(), SBar->geometry().bottom() + 1);
}

void Main::SetTabOrder()
{
    const QList<QWidget *> order{
        FtpTB[0],        AppActiveChk,    FtpTB[1],        FtpTB[2],    FtpTB[3],
        PassivChk,       FtpTB[4],        Command1[5],     FtpTB[5],    AccessTypOpt[0],
        AccessTypOpt[1], UpdateTypOpt[0], UpdateTypOpt[1], FtpTB[6],    InviteViaEmailChk,
        Command1[6],     AutoStartChk,    Command1[0],     Command1[1], Command1[2],
        Command1[3],     Command1[4]};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Only the focus-taking controls; labels and pictures never take it.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (!order.contains(w))
            w->setFocusPolicy(Qt::NoFocus);
    }
    FtpTB[0]->setFocus();
}

void Main::Form_Load(const QString &commandLine)
{
    setWindowTitle(kProductName);
    ChooseBanner(AppExePath());
    // Placed before it is first shown, so that it appears in place and X11
    // window managers read the position as that of its frame.
    RestoreWindowPosition(this);
    InitAutostartCheck();
    PersistSettings(1);
    if (m_unloaded) // ended by a signal while the settings' message was shown
        return;
    HookTrayWindow([this] { ToggleMainWindow(); }, [this] { FollowTray(TrayMoment::TrayChanged); });
    AddTrayIcon(0, windowIcon(), kProductName);
    const QString command = commandLine.trimmed().toUpper();
    const bool complete = m_publisher->IsFtpDataComplete();
    // Shown only once the start is known, so that a hidden start never shows it.
    if ((command == QLatin1String("/AUTOSTART") || command == QLatin1String("--AUTOSTART") ||
         command == QLatin1String("-AUTOSTART")) &&
        complete) {
        AppActiveChk->setCheckState(Qt::Checked);
        m_trayWait.setInterval(
            TrayWaitMs(GetAppSetting(QStringLiteral("TrayWaitSeconds"), QString())));
        FollowTray(TrayMoment::HiddenStart);
    } else {
        show();
    }
    Tick.start();
}

void Main::PersistSettings(int mode)
{
    if (mode == 1) {
        const StoredSettings stored = LoadSettings();
        for (int i = 0; i < 7; ++i)
            FtpTB[i]->setText(stored.ftp[i]);
        InviteDialog()->SetTexts(stored.invite, stored.inviteSmtp);
        InviteViaEmailChk->setCheckState(stored.inviteChecked ? Qt::Checked : Qt::Unchecked);
        AccessTypOpt[stored.accessType & 1]->setChecked(true);
        UpdateTypOpt[stored.updateType & 1]->setChecked(true);
        PassivChk->setCheckState(stored.passive ? Qt::Checked : Qt::Unchecked);
        Tick.takeStored(stored);
        m_unreadable = stored.unreadable;
        if (!stored.readProblem.isEmpty())
            MessageBox(tr("Die Einstellungsdatei") + QChar(13) + AppSettingsPath() + QChar(13) +
                           tr("kann nicht gelesen werden (%1).").arg(stored.readProblem) +
                           QChar(13) + QChar(13) +
                           tr("Homeflag beginnt mit leeren Angaben und überschreibt die Datei "
                              "nicht; Ihre Änderungen werden erst gespeichert, wenn sie wieder "
                              "lesbar ist."),
                       MsgIcon::Exclamation, MsgButtons::Ok);
        else if (!m_unreadable.isEmpty())
            MessageBox(tr("Die Einstellungsdatei") + QChar(13) + AppSettingsPath() + QChar(13) +
                           tr("ist beschädigt. Diese Einträge lassen sich nicht lesen: %1.")
                               .arg(UnreadableEntries(m_unreadable)) +
                           QChar(13) + QChar(13) +
                           tr("Homeflag beginnt für diese Angaben mit der Voreinstellung und lässt "
                              "sie in der Datei unverändert; was Sie daran ändern, wird nicht "
                              "gespeichert. Berichtigen oder löschen Sie die Zeilen von Hand, "
                              "während Homeflag nicht läuft."),
                       MsgIcon::Exclamation, MsgButtons::Ok);
    } else if (mode == 0) {
        StoredSettings current;
        for (int i = 0; i < 7; ++i)
            current.ftp[i] = FtpTB[i]->text();
        current.inviteChecked = InviteState() != 0 ? 1 : 0;
        current.accessType = LanAccess() ? 1 : 0;
        current.updateType = UpdateByTimer() ? 1 : 0;
        current.passive = PassiveState() != 0 ? 1 : 0;
        current.installationId = m_publisher->State.InstallationId;
        current.unreadable = m_unreadable;
        QString error;
        if (!SaveMainSettings(current, &error))
            ReportSaveFailure(error);
    } else if (mode == -1) {
        StoredSettings invite;
        invite.invite = InviteDialog()->Texts();
        invite.inviteSmtp = InviteDialog()->Text(InviteField::MailServer);
        invite.unreadable = m_unreadable;
        QString error;
        if (!SaveInviteSettingsFrom(invite, &error))
            ReportSaveFailure(error);
    }
}

void Main::ReportSaveFailure(const QString &reason)
{
    m_saveFailed = true;
    const QString text = tr("Die Einstellungen konnten nicht gespeichert werden:") + QChar(13) +
                         AppSettingsPath() + QChar(13) + QStringLiteral("(") + reason +
                         QStringLiteral(")");
    // An end that nobody watches (a signal, the end of the session) must not
    // wait for an answer.
    if (m_unloaded && m_closeMode != FormCode) {
        qWarning("%s: %s", qPrintable(kProductName),
                 qPrintable(QString(text).replace(QChar(13), QLatin1Char(' '))));
        return;
    }
    MessageBox(text, MsgIcon::Exclamation, MsgButtons::Ok);
}

void Main::TellRefusedText(const QString &why)
{
    // Queued: the box's edit is still being handled.
    QTimer::singleShot(0, this,
                       [this, why] { MessageBox(why, MsgIcon::Exclamation, MsgButtons::Ok); });
}

MailInviteDlg *Main::InviteDialog()
{
    if (!m_inviteDialog) {
        m_inviteDialog = new MailInviteDlg(this);
        connect(m_inviteDialog, &MailInviteDlg::Confirmed, this, [this] { PersistSettings(-1); });
    }
    return m_inviteDialog;
}

void Main::HideMainWindow()
{
    FollowTray(TrayMoment::HideRequest);
}

void Main::ToggleMainWindow()
{
    if (isVisible() && !isMinimized() && !m_minimiseWhenExposed) {
        HideMainWindow();
        return;
    }
    m_trayWait.stop();
    m_minimiseWhenExposed = false;
    showNormal();
    raise();
    activateWindow();
}

WindowView Main::View() const
{
    if (!isVisible())
        return WindowView::Hidden;
    return isMinimized() || m_minimiseWhenExposed ? WindowView::Minimised : WindowView::Normal;
}

void Main::FollowTray(TrayMoment moment)
{
    const WindowMove move = NextWindowMove(moment, TrayAvailable(), m_trayWait.isActive(), View());
    if (move == WindowMove::Keep)
        return;
    if (move == WindowMove::Wait) {
        m_trayWait.start();
        return;
    }
    m_trayWait.stop();
    if (move == WindowMove::Hide) {
        m_minimiseWhenExposed = false;
        hide();
    } else {
        MinimiseWhenShown();
    }
}

void Main::MinimiseWhenShown()
{
    if (isVisible() && isMinimized())
        return;
    if (isVisible() && windowHandle() && windowHandle()->isExposed()) {
        showMinimized();
        return;
    }
    // A window manager or compositor ignores a request to minimise a window
    // it has not mapped yet: shown normally first, minimised once on screen.
    m_minimiseWhenExposed = true;
    if (!isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
    windowHandle()->installEventFilter(this);
    if (windowHandle()->isExposed())
        MinimiseSoon();
}

void Main::MinimiseSoon()
{
    // Queued: Qt is still busy with the window's exposure.
    QTimer::singleShot(0, this, [this] {
        if (!m_minimiseWhenExposed)
            return; // shown by the user meanwhile
        m_minimiseWhenExposed = false;
        if (isVisible())
            showMinimized();
    });
}

void Main::ChooseBanner(const QString &programFile)
{
    const QDate made = QFileInfo(programFile).lastModified().date();
    if (ShowMakerBanner(made, QDate::currentDate())) {
        Image2->setVisible(false);
        Image1->setVisible(true);
        return;
    }
    Image1->setVisible(false);
    ShowPicture(Image2, QStringLiteral("logo-magazine"), Image1->geometry(), Qt::AlignCenter);
    Image2->setVisible(true);
}

void Main::InitAutostartCheck()
{
    // Shows the entry as it is; only later changes write it.
    AutoStartChk->setCheckState(HasAutostartEntry(kProductName) ? Qt::Checked : Qt::Unchecked);
    m_autostartArmed = true;
}

void Main::ApplyAutostartCheck()
{
    if (!m_autostartArmed)
        return;
    if (AutoStartChk->checkState() != Qt::Unchecked)
        SetAutostartEntry(kProductName, AppExePath(), QStringLiteral("/AUTOSTART"));
    else
        RemoveAutostartEntry(kProductName);
}

void Main::ChooseWrapperFile()
{
    FileDialog::Request request;
    request.title = tr("IP-Wrapper-Datei auswählen");
    request.filters = {{tr("Alle (*.*)"), QStringLiteral("*.*")},
                       {QStringLiteral("HTML (.html, .htm)"), QStringLiteral("*.htm*")},
                       {QStringLiteral("SHTML (.shtml, .shtm)"), QStringLiteral("*.shtm*")},
                       {QStringLiteral("PHP (.php, .php3, .php4)"), QStringLiteral("*.php*")},
                       {QStringLiteral("TXT (.txt)"), QStringLiteral("*.txt")}};
    request.selectedFilter = 1;
    if (!FtpTB[4]->text().isEmpty())
        request.presetFile = FtpTB[4]->text();
    else
        request.initialFolder = AppFolder() + QStringLiteral("Musterdateien");
    const QString chosen = FileDialog::OpenExisting(this, request);
    if (chosen.isEmpty())
        return;
    FtpTB[4]->setText(chosen);
    OfferRemoteFileName();
}

void Main::OfferRemoteFileName()
{
    const QString name = OfferedRemoteName(FtpTB[4]->text());
    if (name.isEmpty() || FtpTB[5]->text() == name)
        return;
    if (MessageBox(RemoteNameQuestion(name), MsgIcon::Question, MsgButtons::YesNo,
                   MsgAnswer::Yes) == MsgAnswer::Yes)
        FtpTB[5]->setText(name);
}

void Main::ShowAbout()
{
    // Modeless and without owner: the main window stays usable.
    auto *about = new InfoFormFreeware();
    about->setWindowIcon(windowIcon());
    about->show();
    m_about = about;
}

void Main::ShowHelp(const QString &programFolder)
{
    const QString path = HelpIndexFor(programFolder, InterfaceIsGerman());
    if (path.isEmpty()) {
        MessageBox(tr("Die Online-Hilfe konnte leider nicht gefunden werden ..."),
                   MsgIcon::Information, MsgButtons::Ok);
        return;
    }
    OpenOrTell(isVisible() ? this : nullptr, path, 0);
}

bool Main::RequestClose(UnloadMode mode)
{
    if (m_unloaded)
        return true;
    if (!Form_QueryUnload(mode))
        return false;
    m_closeMode = mode;
    Form_Unload();
    return true;
}

bool Main::Form_QueryUnload(UnloadMode mode)
{
    if (mode == FormControlMenu) {
        HideMainWindow();
        return false;
    }
    // Only the user's own "Ende" is asked: a signal or the end of the session
    // has nobody to answer, and the running publication is cancelled.
    if (mode == FormCode && m_publisher->PublicationRunning() &&
        MessageBox(tr("Die Anwendung ist noch aktiv! Wollen Sie wirklich jetzt abbrechen?"),
                   MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes)
        return false;
    return true;
}

void Main::Form_Unload()
{
    m_unloaded = true;
    PersistSettings(0);
    if (m_inviteDialog)
        m_inviteDialog->done(QDialog::Rejected);
    Tick.stop();
    m_publisher->EndOfRun();
    DeleteTrayIcon(0);
    UnhookTrayWindow();
    QString error;
    // One message for one fault: the settings' save has told of it already.
    if (!SaveWindowPosition(this, &error) && !m_saveFailed)
        ReportSaveFailure(error);
    if (m_about)
        m_about->close();
    hide();
    // A message box still open (a signal came while it waited) returns as if
    // dismissed, also during the start-up, before the main loop runs.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && dialog->windowModality() != Qt::NonModal)
            dialog->reject();
    }
    QCoreApplication::quit();
}

void Main::closeEvent(QCloseEvent *event)
{
    // The close box hides; everything else went through RequestClose.
    event->ignore();
    if (!m_unloaded)
        RequestClose(FormControlMenu);
}

void Main::StopPublisher()
{
    AppActiveChk->setCheckState(Qt::Unchecked);
}

bool Main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && m_minimiseWhenExposed &&
        windowHandle()->isExposed())
        MinimiseSoon();
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only a move to another control of this window checks the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            for (int i = 0; i < 7; ++i) {
                if (watched == FtpTB[i] && !FtpTB_Validate(i))
                    QTimer::singleShot(0, FtpTB[i], [box = FtpTB[i]] { box->setFocus(); });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool Main::FtpTB_Validate(int index)
{
    QLineEdit *box = FtpTB[index];
    const QString trimmed = TrimBlanks(box->text());
    if (trimmed != box->text())
        box->setText(trimmed);

    if (!m_publisher->State.StartupComplete)
        return true;
    if (index == WrapperFile) {
        OfferRemoteFileName();
        return true;
    }
    if (index == ServerName) {
        // The rule of "config set server", told before any upload tries it.
        const QString problem = ServerNameProblem(box->text());
        if (!problem.isEmpty())
            SetStatusBarText(problem);
        else if (!m_serverNameRefusal.isEmpty() && StatusText() == m_serverNameRefusal)
            SetStatusBarText(QString());
        m_serverNameRefusal = problem;
        return problem.isEmpty();
    }
    if (index != IntervalMinutes)
        return true;
    const std::optional<int32_t> minutes = TextToInt32(box->text());
    if (!minutes || *minutes < 1 || *minutes > 9999) {
        SetStatusBarText(tr("Bitte korrigieren Sie den Update-Intervall."));
        return false;
    }
    box->setText(QString::number(*minutes));
    SetStatusBarText(QString());
    return true;
}

void Main::Command1_Click(int index)
{
    switch (index) {
    case 0:
        HideMainWindow();
        break;
    case 1:
        ConfirmExit();
        break;
    case 4:
        m_publisher->PublishCurrentIp(true);
        break;
    case 2:
        ShowAbout();
        break;
    case 3:
        ShowHelp(AppFolder());
        break;
    case 5:
        ChooseWrapperFile();
        break;
    case 6:
        InviteDialog()->exec();
        break;
    default:
        break;
    }
}

void Main::ConfirmExit()
{
    const QString text =
        tr("Wenn Sie %1 jetzt beenden, können Ihre Internetverbindungen").arg(kProductName) +
        QChar(13) + tr("nicht mehr überwacht werden!") + QChar(13) + QChar(13) +
        tr("Soll %1 wirklich beendet werden?").arg(kProductName);
    if (MessageBox(text, MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) == MsgAnswer::Yes)
        RequestClose(FormCode);
}

QString Main::StatusText() const
{
    return SBar->text();
}

QString Main::FtpText(FtpField field) const
{
    return FtpTB[field]->text();
}

int Main::AppActiveState() const
{
    return AppActiveChk->checkState();
}

bool Main::UpdateByTimer() const
{
    return UpdateTypOpt[1]->isChecked();
}

bool Main::LanAccess() const
{
    return AccessTypOpt[1]->isChecked();
}

int Main::PassiveState() const
{
    return PassivChk->checkState();
}

int Main::InviteState() const
{
    return InviteViaEmailChk->checkState();
}

QString Main::InviteText(InviteField field) const
{
    // Never what the open dialog holds before its OK.
    return const_cast<Main *>(this)->InviteDialog()->ConfirmedText(field);
}

void Main::SetStatusBarText(const QString &text)
{
    SBar->setText(text);
}

void Main::ShowStateImage(StateImage image, const QString &tip)
{
    setWindowIcon(m_stateIcons[int(image) - 1]);
    ModifyTrayIcon(0, windowIcon(), tip);
    emit PublisherStateShown(image, tip);
}

MsgAnswer Main::MessageBox(const QString &text, MsgIcon icon, MsgButtons buttons,
                           MsgAnswer defaultAnswer)
{
    return ::MessageBox::Show(isVisible() ? this : nullptr, text, icon, buttons, defaultAnswer);
}

void Main::Beep()
{
    QApplication::beep();
}
