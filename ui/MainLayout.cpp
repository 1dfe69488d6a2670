// SPDX-License-Identifier: GPL-3.0-or-later
#include "KQSAMMLUNG.h"
#include "Main.h"
#include "OpenTarget.h"
#include "PasswordBox.h"
#include "Picture.h"
#include "Settings.h"
#include "StatusLine.h"
#include "TextGuard.h"
#include "Twips.h"

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Registers six PNG resources under their own sizes, from 16 to 256 pixels, in one icon, so that
// Qt picks the nearest size for each place the icon appears.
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
    // The callback may be empty; a press then does nothing.
    ClickLabel(QWidget *parent, std::function<void()> onClick)
        : QLabel(parent), m_onClick(std::move(onClick))
    {
    }

protected:
    // Reacts to the press of any mouse button, not to the release, and ignores the event's
    // details.
    void mousePressEvent(QMouseEvent *) override
    {
        if (m_onClick)
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

// Every control is placed by a Twips rectangle relative to its parent, a group box or a small
// container widget. The order matters: controls first, then FitCaptions and FitControlFrame, which
// measure the finished font and children, then the initial values, then most signal connections.
// The radio buttons and AppActiveChk are connected only after their defaults are set, so those
// defaults never reach the publisher.
void Main::BuildControls()
{
    // Fixed size, so no maximise button; minimising stays, as hiding the
    // window minimises it where the desktop has no tray.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The window's size is fixed here; FitControlFrame may still make it taller.
    setWindowIcon(ProgramIcon());
    QFont small = font();
    small.setPointSize(8); // the layout was drawn for an 8-point dialog font
    setFont(small);
    setFixedSize(Twips(0, 0, 8100, 7080).size());

    Image3 = new QLabel(this);
    // The side picture fills the left column; the configuration frame starts to its right, at
    // 2160.
    ShowPicture(Image3, QStringLiteral("side"), Twips(120, 120, 1935, 5955), Qt::AlignCenter);

    auto *config = Place(new QGroupBox(tr("Konfiguration"), this), Twips(2160, 60, 5835, 6015));
    auto *control = Place(new QGroupBox(tr("Steuerung"), this), Twips(60, 6180, 8025, 555));
    // The status bar runs from 6765 to the window's drawn bottom: 6765 + 315 = 7080. A click on it
    // opens the history.
    SBar = Place(new StatusLine(this, [this] { ShowHistory(); }), Twips(0, 6765, 8100, 315));

    // Captions sit in the frame's left column. The default height of 315 fits one line; the rows
    // holding two radio buttons pass 615.
    const auto label = [config](const QString &text, int top, int height = 315) {
        return Place(new QLabel(text, config), Twips(120, top, 1995, height));
    };
    // A container for one check box, so that FitCaptions measures the box's room against this
    // container's right edge rather than the frame's.
    const auto box = [config](int left, int top, int width) {
        return Place(new QWidget(config), Twips(left, top, width, 315));
    };
    // The check box sits 60 in from its container's left edge and is 255 high.
    const auto check = [](QWidget *container, const QString &text, int width) {
        return Place(new QCheckBox(text, container), Twips(60, 0, width, 255));
    };
    // The index is the FtpField value that FtpText reads back, so the boxes must keep this
    // numbering. Any edit stops the publisher, and text that KeepStorableText refuses is reported
    // through TellRefusedText.
    const auto textBox = [this, config](int index, const QRect &rect) {
        FtpTB[index] = Place(new QLineEdit(config), rect);
        FtpTB[index]->installEventFilter(this);
        connect(FtpTB[index], &QLineEdit::textChanged, this, &Main::StopPublisher);
        KeepStorableText(FtpTB[index], [this](const QString &why) { TellRefusedText(why); });
    };

    // The rows are 360 apart: 300, 660, 1020, 1380, 1740.
    label(tr("Name des FTP-Servers: "), 300);
    textBox(0, Twips(2100, 300, 1995, 315));
    // The active switch shares the server-name row, right of its text box, which ends at 2100 +
    // 1995 = 4095.
    AppActiveChk = check(box(4080, 300, 1635), tr("&Publisher aktiv"), 1455);

    label(tr("FTP-Verzeichnis (opt.): "), 660);
    textBox(1, Twips(2100, 660, 3615, 315));
    label(tr("FTP-Benutzername: "), 1020);
    textBox(2, Twips(2100, 1020, 1995, 315));
    label(tr("FTP-Passwort: "), 1380);
    textBox(3, Twips(2100, 1380, 1995, 315));
    MakePasswordBox(FtpTB[3]);
    label(tr("Datenaustausch: "), 1740);
    // The check box sits in its own container, so it starts at 2100 + 60 in the frame.
    PassivChk = check(box(2100, 1740, 1995), tr("Passives &FTP"), 1635);

    label(tr("Lokale Wrapper-Datei: "), 2280);
    textBox(4, Twips(2100, 2280, 3135, 315));
    // The "..." button follows the wrapper box, which ends at 2100 + 3135 = 5235.
    Command1[ChooseWrapper] =
        Place(new QPushButton(QStringLiteral("..."), config), Twips(5280, 2280, 420, 315));
    label(tr("Name auf FTP-Server: "), 2640);
    textBox(5, Twips(2100, 2640, 1995, 315));

    label(tr("Internetzugang: "), 3180, 615);
    // Qt makes radio buttons exclusive per parent widget, so this container keeps the access
    // options apart from the update options.
    auto *access = Place(new QWidget(config), Twips(2100, 3180, 3615, 615));
    // No umlaut as a mnemonic: a German desktop may have a keyboard without it.
    AccessTypOpt[0] = Place(new QRadioButton(tr("N&ormale Einwahl direkt über diesen PC"), access),
                            Twips(0, 0, 3495, 270));
    // The second line of the pair starts 300 below the first; with the 270 height, both fit in the
    // 615-high caption row.
    AccessTypOpt[1] = Place(new QRadioButton(tr("Über &Netzwerk (LAN) oder DSL"), access),
                            Twips(0, 300, 3495, 270));

    label(tr("IP-Update: "), 3840, 615);
    auto *update = Place(new QWidget(config), Twips(2100, 3840, 3615, 615));
    UpdateTypOpt[0] = Place(new QRadioButton(tr("Nur einmal gleich nach der Ein&wahl"), update),
                            Twips(0, 0, 2895, 270));
    UpdateTypOpt[1] =
        Place(new QRadioButton(tr("Fest über &Timer, alle"), update), Twips(0, 300, 1755, 270));
    // The interval box lives in the update container, on the timer option's line, at 1800.
    FtpTB[6] = Place(new QLineEdit(update), Twips(1800, 300, 495, 255));
    FtpTB[6]->installEventFilter(this);
    // As many characters as the longest interval has digits.
    FtpTB[6]->setMaxLength(int(QString::number(kIntervalMinutesMax).size()));
    connect(FtpTB[6], &QLineEdit::textChanged, this, &Main::StopPublisher);
    KeepStorableText(FtpTB[6], [this](const QString &why) { TellRefusedText(why); });
    // Kept in a member, so that FitCaptions can move it out of the interval box's way.
    m_minutesLabel = Place(new QLabel(tr("Minuten"), update), Twips(2400, 330, 735, 255));

    label(tr("Einladungen per Email: "), 4680);
    // Each mnemonic once per window: "Ja" twice cannot carry two letters, so
    // the autostart line has its letter in the caption before it.
    InviteViaEmailChk = check(box(2100, 4680, 1995), tr("&Ja"), 1755);
    // Starts disabled and then follows the invite check box.
    Command1[InviteSettings] =
        Place(new QPushButton(tr("Einstellungen"), config), Twips(4140, 4680, 1560, 315));
    label(tr("DNS-Namen: "), 5040);
    // ShowDnsSummary later replaces this text with the count of names.
    DnsNamesSummary = Place(new QLabel(tr("keine"), config), Twips(2160, 5040, 1935, 315));
    DnsNamesBtn = Place(new QPushButton(tr("Einstellungen"), config), Twips(4140, 5040, 1560, 315));
    // Not auto-default, as with every button here, so that Return in a text box never clicks it.
    DnsNamesBtn->setAutoDefault(false);
    connect(DnsNamesBtn, &QPushButton::clicked, this, &Main::ShowDnsNames);
    QLabel *autostart = label(tr("Auto&start: "), 5580);
    AutoStartChk = check(box(2100, 5580, 1995), tr("Ja"), 1755);
    // With the buddy, Alt+S from the caption's mnemonic toggles the check box.
    autostart->setBuddy(AutoStartChk);
    AdvancedBtn = Place(new QPushButton(tr("E&rweitert..."), config), Twips(4140, 5580, 1560, 315));
    AdvancedBtn->setAutoDefault(false);
    connect(AdvancedBtn, &QPushButton::clicked, this, &Main::ShowAdvanced);

    // Clicking the banner opens the maker's site; if that fails, a message names the host.
    Image1 = new ClickLabel(control, [this] {
        if (!OpenMakerWebSite())
            TellNotOpened(this, kMakerHost);
    });
    // The banner is 435 high, as are the command buttons beside it.
    ShowPicture(Image1, QStringLiteral("banner-maker"), Twips(60, 60, 1935, 435), Qt::AlignCenter);
    Image1->setToolTip(
        tr("Klicken Sie hier, um noch mehr interessante Quillsoft-Programme kennenzulernen ..."));
    // The magazine logo is drawn smaller and elsewhere; ChooseBanner may later move it into the
    // banner's rectangle.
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

    // The command buttons share one row inside the control frame, all at top 60 and 435 high.
    Command1[ManualUpdate] =
        Place(new QPushButton(tr("Man. &Update"), control), Twips(2100, 60, 1725, 435));
    Command1[Help] = Place(new QPushButton(tr("&Hilfe"), control), Twips(4200, 60, 600, 435));
    Command1[Info] = Place(new QPushButton(tr("&Info"), control), Twips(4860, 60, 600, 435));
    Command1[Quit] = Place(new QPushButton(tr("&Ende"), control), Twips(5520, 60, 660, 435));
    Command1[Hide] = Place(new QPushButton(tr("&Ausblenden"), control), Twips(6480, 60, 1455, 435));
    QFont bold = Command1[Hide]->font();
    bold.setBold(true);
    Command1[Hide]->setFont(bold);
    // Seven buttons: ChooseWrapper, InviteSettings, ManualUpdate, Help, Info, Quit and Hide. The
    // loop requires the Command1Button values to be 0 to 6, and each click passes its index back
    // as that enum.
    for (int i = 0; i < 7; ++i) {
        Command1[i]->setAutoDefault(false);
        connect(Command1[i], &QPushButton::clicked, this,
                [this, i] { Command1_Click(Command1Button(i)); });
    }

    // FitCaptions reads size hints from the 8-point font set above. FitControlFrame moves every
    // direct child of the frame, so it runs once all of them exist.
    FitCaptions();
    FitControlFrame(control);

    // Initial state, before the settings are loaded.
    FtpTB[6]->setText(QStringLiteral("5"));
    // LAN access and timer updates are the defaults before any settings exist.
    AccessTypOpt[1]->setChecked(true);
    UpdateTypOpt[1]->setChecked(true);
    Command1[InviteSettings]->setEnabled(false);

    // While Load fills the controls, m_loading keeps the check box's change from switching the
    // publisher.
    connect(AppActiveChk, &QCheckBox::stateChanged, this, [this] {
        if (!m_loading)
            m_publisher->ActiveSwitched();
    });
    // While a publication runs its button cancels it.
    connect(m_publisher, &Publisher::PublicationStarted, this,
            [this] { Command1[ManualUpdate]->setText(tr("Abbrechen")); });
    // The caption with the &U mnemonic comes back once the publication ends.
    connect(m_publisher, &Publisher::PublicationEnded, this,
            [this] { Command1[ManualUpdate]->setText(tr("Man. &Update")); });
    connect(AutoStartChk, &QCheckBox::stateChanged, this, &Main::ApplyAutostartCheck);
    // Any state other than Qt::Unchecked (0), partly checked included, enables the invite
    // settings.
    connect(InviteViaEmailChk, &QCheckBox::stateChanged, this,
            [this](int state) { Command1[InviteSettings]->setEnabled(state != 0); });
    for (QRadioButton *option :
         {AccessTypOpt[0], AccessTypOpt[1], UpdateTypOpt[0], UpdateTypOpt[1]}) {
        // One switch toggles two buttons; only the one turned on counts, so the status text is
        // cleared once, and never during a load.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on && !m_loading)
                m_publisher->SetStatusText(QString());
        });
    }
}

// A caption never shrinks and never grows past its container. qBound(current, hint, room) with a
// width of 100 and a room of 120 gives 120 for a hint of 130, 110 for a hint of 110, and stays at
// 100 for a hint of 90.
void Main::FitCaptions()
{
    // The drawn widths suit a narrow dialog font; wider fonts get the room up
    // to the edge of the caption's container so that no caption is cut.
    const auto fit = [](QWidget *button) {
        // The room runs from the caption's left edge to its container's right edge.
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
    // The timer option grows to its full hint without a room limit, because the box and the label
    // after it are moved along instead.
    timer->resize(qMax(timer->width(), timer->sizeHint().width()), timer->height());
    // geometry().right() is the option's last pixel column, so the box starts at least 4 pixels
    // after it, and never to the left of its drawn place.
    FtpTB[6]->move(qMax(FtpTB[6]->x(), timer->geometry().right() + 4), FtpTB[6]->y());
    // The same rule with 8 pixels moves "Minuten" after the interval box.
    m_minutesLabel->move(qMax(m_minutesLabel->x(), FtpTB[6]->geometry().right() + 8),
                         m_minutesLabel->y());
}

// The frame is polished first so that the style's margins are in place before contentsRect is
// read.
void Main::FitControlFrame(QGroupBox *frame)
{
    // The layout was drawn for a frame whose caption sits on its top line.
    // Where the style puts the caption above the line, the frame's contents
    // move down below it and the frame grows; the status bar and the window
    // follow. The columns and the sizes stay as drawn.
    frame->ensurePolished();
    const QRect inside = frame->contentsRect();
    // Direct children only: the pictures and buttons. The controls inside containers move with
    // their parents.
    const QList<QWidget *> contents = frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // The children were drawn 60 twips below the frame's top.
    const int drawnTop = Twips(0, 60, 0, 0).y();
    // The space drawn below the children: a frame of 555 minus 60 + 435 leaves 60 twips.
    const int drawnBelow = frame->height() - Twips(0, 60 + 435, 0, 0).y();
    // The children start either at the drawn top or 2 pixels inside the contents rectangle,
    // whichever is lower.
    const int top = qMax(drawnTop, inside.top() + 2);
    int bottom = 0;
    for (QWidget *w : contents) {
        // Every child moves by the same amount, hidden ones included, so Image2 keeps its drawn
        // offset. Only visible children set the bottom, so the hidden logo, which ends at 360 +
        // 255, does not stretch the frame.
        w->move(w->x(), w->y() + top - drawnTop);
        if (!w->isHidden())
            bottom = qMax(bottom, w->geometry().bottom() + 1);
    }
    // The space below is either the drawn margin or 2 pixels past the frame's bottom border,
    // whichever is larger.
    const int below = qMax(drawnBelow, frame->height() - inside.bottom() - 1 + 2);
    // The frame never gets shorter than drawn.
    frame->resize(frame->width(), qMax(frame->height(), bottom + below));
    // The frame ends at 6180 + 555 = 6735 and the status bar starts at 6765, so the gap is those
    // 30 twips in pixels.
    const int gap = SBar->y() - Twips(0, 6735, 0, 0).y(); // between frame and status bar
    SBar->move(SBar->x(), frame->geometry().bottom() + 1 + gap);
    // The width stays as BuildControls set it; the height now ends at the status bar's last row.
    setFixedSize(width(), SBar->geometry().bottom() + 1);
}

void Main::SetTabOrder()
{
    // Twenty-four widgets, in their order on screen, row by row.
    const QList<QWidget *> order{FtpTB[0],          AppActiveChk,
                                 FtpTB[1],          FtpTB[2],
                                 FtpTB[3],          PassivChk,
                                 FtpTB[4],          Command1[ChooseWrapper],
                                 FtpTB[5],          AccessTypOpt[0],
                                 AccessTypOpt[1],   UpdateTypOpt[0],
                                 UpdateTypOpt[1],   FtpTB[6],
                                 InviteViaEmailChk, Command1[InviteSettings],
                                 DnsNamesBtn,       AutoStartChk,
                                 AdvancedBtn,       Command1[ManualUpdate],
                                 Command1[Help],    Command1[Info],
                                 Command1[Quit],    Command1[Hide]};
    // Each widget is linked to the one before it, which takes 23 calls for 24 widgets.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Only the focus-taking controls; labels and pictures never take it.
    for (QWidget *w : findChildren<QWidget *>()) {
        // Every other child gets no focus, containers and group boxes included.
        if (!order.contains(w))
            w->setFocusPolicy(Qt::NoFocus);
    }
    // The first thing typed goes into the server name.
    FtpTB[0]->setFocus();
}

void Main::ChooseBanner(const QString &programFile)
{
    // The program file's last modification date stands for the date it was made, and
    // ShowMakerBanner weighs it against today.
    const QDate made = QFileInfo(programFile).lastModified().date();
    if (ShowMakerBanner(made, QDate::currentDate())) {
        Image2->setVisible(false);
        Image1->setVisible(true);
        return;
    }
    Image1->setVisible(false);
    // The logo takes Image1's rectangle, which already includes any shift from FitControlFrame.
    ShowPicture(Image2, QStringLiteral("logo-magazine"), Image1->geometry(), Qt::AlignCenter);
    Image2->setVisible(true);
}
