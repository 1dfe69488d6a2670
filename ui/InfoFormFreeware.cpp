// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoFormFreeware.h"

#include "FitText.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "OpenTarget.h"
#include "Picture.h"
#include "ProductName.h"
#include "Twips.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDate>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

// Added to the banner's 1140 twips, this gives the text's left edge at 1320 twips.
constexpr int kBannerMargin = 180; // twips between the banner and the text

// A press anywhere on the banner tries to open the maker's site; if that fails, the user is told
// which host could not be opened.
class ClickableBanner : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (!OpenMakerWebSite())
            TellNotOpened(window(), kMakerHost);
    }
};

} // namespace

QString AboutText(const QString &version, int currentYear)
{
    const QChar cr(13);
    return kProductName + version +
           InfoFormFreeware::tr(" – Verbindet Ihren Heim-Web-Server mit dem Internet") + cr + cr +
           QStringLiteral("© 1999–%1 Quillsoft Software").arg(currentYear) + cr + cr +
           InfoFormFreeware::tr(
               "Verbesserungsvorschläge sind mir immer gern willkommen. Weitere interessante Tools "
               "und Infos finden Sie auf meiner Web-Site unter %1")
               .arg(kMakerHost);
}

// The whole address is lower-cased after filling the template, including the product name and
// version strings.
QString UpdateQuery()
{
    return FormatTemplate(kMakerHost + QStringLiteral("/?find_update&app=%1&ver=%2&win=%3"),
                          {kProductName, AppVersionStr(1), WindowsVersionStr()})
        .toLower();
}

// The subject names the product with its version and the system; nothing in it is encoded for a
// mail link.
QString SupportMail()
{
    return QStringLiteral("mailto:") + kSupportAddress + QStringLiteral("?subject=") +
           InfoFormFreeware::tr("Ihre Software %1 unter %2")
               .arg(kProductName + AppVersionStr(256), SystemNameAndRelease());
}

InfoFormFreeware::InfoFormFreeware() : QDialog(nullptr)
{
    // Deleted on close, so each opening builds a new dialog and no pointer to an old one stays
    // valid.
    setAttribute(Qt::WA_DeleteOnClose);
    // Only a title and a close button; no minimise or maximise, matching the fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // A fixed size of 9390 by 6360 twips keeps every twip-placed child where it was laid out.
    setFixedSize(Twips(0, 0, 9390, 6360).size());
    QFont dialogFont = font();
    dialogFont.setPointSize(8); // the size the layout was drawn for
    setFont(dialogFont);
    setWindowTitle(tr("Info über %1").arg(kProductName));

    // The banner runs down the left edge; the text lies over the rest of it.
    Image1 = new ClickableBanner(this);
    // The banner is 1140 twips wide and as tall as the whole dialog.
    ShowPicture(Image1, QStringLiteral("side"), QRect(0, 0, Twips(0, 0, 1140, 0).width(), height()),
                Qt::AlignTop | Qt::AlignLeft);
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(
        tr("Klicken Sie hier, um noch mehr interessante Quillsoft-Programme kennenzulernen ..."));

    // The text in the desktop's own font and size, a margin away from the
    // banner, as in the program's other windows.
    const int left = 1140 + kBannerMargin;
    Label = new QLabel(this);
    // Starts at 1320 twips and leaves 120 on the right: 9390 − 120 − 1320 = 7950 twips wide.
    Label->setGeometry(Twips(left, 120, 9390 - 120 - left, 5415));
    Label->setFont(QApplication::font());
    Label->setWordWrap(true);
    Label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    Label->setTextFormat(Qt::PlainText);
    // QLabel breaks lines only at newlines, so each carriage return of the About text becomes one.
    Label->setText(AboutText(AppVersionStr(256), QDate::currentDate().year())
                       .replace(QChar(13), QLatin1Char('\n')));

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(Twips(left, 5550, 9300 - left, 60));

    const QStringList captions{tr("Auf Quillsoft nach neuer &Version dieser Software suchen"),
                               tr("&E-Mail an Quillsoft schreiben"), tr("&Fenster schliessen")};
    const std::array<QRect, 3> places{Twips(left, 5700, 3795 - left, 555),
                                      Twips(6480, 5700, 1575, 555), Twips(8190, 5700, 1125, 555)};
    for (int i = 0; i < 3; ++i) {
        Btn[i] = new QPushButton(captions[i], this);
        Btn[i]->setGeometry(places[i]);
        Btn[i]->setAutoDefault(false);
        // Fitting needs the button's final width, so it must come after setGeometry.
        FitCaption(Btn[i]);
        // i is captured by value; each button keeps its own index after the loop ends.
        connect(Btn[i], &QPushButton::clicked, this, [this, i] { Btn_Click(i); });
    }
    setTabOrder(Btn[0], Btn[1]);
    setTabOrder(Btn[1], Btn[2]);

    // Small screens get the top-left corner, others the centre.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->size() : QSize(640, 480);
    // A screen that is 640 or fewer pixels wide or 480 or fewer high counts as small; with no
    // screen reported, the 640 × 480 default counts as small too.
    if (pixels.height() <= 480 || pixels.width() <= 640)
        move(0, 0);
    else
        CenterWindow(this);
}

// Indexes 0 and 1 open an address and leave the dialog open; any other index closes it.
void InfoFormFreeware::Btn_Click(int index)
{
    switch (index) {
    case 0:
        OpenOrTell(this, UpdateQuery(), 0);
        break;
    case 1:
        OpenOrTell(this, SupportMail(), 0);
        break;
    default:
        close();
        break;
    }
}
