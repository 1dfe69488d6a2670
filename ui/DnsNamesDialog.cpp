// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsNamesDialog.h"

#include "DnsProviders.h"
#include "DnsTrial.h"
#include "MessageBox.h"
#include "PasswordBox.h"
#include "ProductName.h"
#include "ServiceEndpoints.h"
#include "SettingNames.h"
#include "Settings.h"
#include "SettingsControls.h"
#include "TextGuard.h"
#include "TextHelpers.h"
#include "WindowPlacement.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Two dialogs for the list of DNS names to update. DnsNameForm edits one DnsName: the provider
// choice decides which rows show and which fields Name() keeps. It checks the entry on OK with
// DnsNameProblem, a required secret and an optional Clash callback. DnsNamesDialog keeps m_names
// and rebuilds its table from that list and from the state file at StatePath. It opens at most one
// window-modal form at a time (tracked in m_form) and writes an accepted form back into m_names. A
// DnsTrial tests the selected name and appends its messages below the table. OK emits Confirmed;
// closing the dialog in any way cancels a running test and rejects an open form.
const QString kOwnServer = QStringLiteral("dyndns2");
const QString kCloudflare = QStringLiteral("cloudflare");

// Shows only a title bar and a close button. Without an owner only these flags are set. With one,
// font and icon come from the owner and the title becomes "owner title - title".
void DialogLook(QDialog *dialog, QWidget *owner, const QString &title)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    if (!owner)
        return;
    dialog->setFont(owner->font());
    dialog->setWindowIcon(owner->windowIcon());
    dialog->setWindowTitle(QStringLiteral("%1 - %2").arg(owner->windowTitle(), title));
}

// Told once the edit is over.
std::function<void(const QString &)> RefusedIn(QWidget *dialog)
{
    // The zero-delay timer shows the message only after the current event is handled. Because the
    // timer uses the dialog as context, the message is dropped if the dialog is gone by then.
    return [dialog](const QString &why) {
        QTimer::singleShot(0, dialog, [dialog, why] {
            MessageBox::Show(dialog, why, MsgIcon::Exclamation, MsgButtons::Ok);
        });
    };
}

// Both kinds give "A und AAAA", only AAAA gives "AAAA", and anything else, including neither,
// gives "A".
QString RecordsText(const DnsName &name)
{
    if (name.keepA && name.keepAAAA)
        return DnsNamesDialog::tr("A und AAAA");
    return name.keepAAAA ? QStringLiteral("AAAA") : QStringLiteral("A");
}

} // namespace

DnsNameForm::DnsNameForm(QWidget *owner) : QDialog(owner)
{
    // The empty title from DialogLook is replaced right away with one built from the product name.
    DialogLook(this, owner, QString());
    setWindowTitle(QStringLiteral("%1 - %2").arg(kProductName, tr("DNS-Name")));
    setWindowModality(Qt::WindowModal);

    ProviderBox = new QComboBox(this);
    // Each item's data is the provider id; findData in SetName and currentData elsewhere depend on
    // it.
    for (const QString &id : DnsProviderIds())
        ProviderBox->addItem(DnsProviderTitle(id), id);
    HostBox = new QLineEdit(this);
    HostBox->setPlaceholderText(QStringLiteral("heim.example.org"));
    RecordsBox = new QComboBox(this);
    // Index 0 is A, 1 is AAAA, 2 is both; SetName and Name() use the same order.
    RecordsBox->addItems({tr("A (IPv4)"), tr("AAAA (IPv6)"), tr("beide (A und AAAA)")});
    UserBox = new QLineEdit(this);
    SecretBox = new QLineEdit(this);
    MakePasswordBox(SecretBox);
    ServerBox = new QLineEdit(this);
    ServerBox->setPlaceholderText(QStringLiteral("https://dyndns.example.org/nic/update"));
    AllowCreateChk = new QCheckBox(tr("Eintrag anlegen, wenn er fehlt"), this);
    BothInMyipChk = new QCheckBox(tr("Beide Adressen in myip senden"), this);
    for (QLineEdit *box : {HostBox, UserBox, SecretBox, ServerBox}) {
        box->setMaxLength(253);
        KeepStorableText(box, RefusedIn(this));
    }

    m_form = new QFormLayout;
    m_form->addRow(tr("&Anbieter:"), ProviderBox);
    m_form->addRow(tr("&DNS-Name:"), HostBox);
    m_form->addRow(tr("&Einträge:"), RecordsBox);
    m_form->addRow(tr("&Benutzer:"), UserBox);
    m_secretLabel = new QLabel(this);
    m_secretLabel->setBuddy(SecretBox);
    m_form->addRow(m_secretLabel, SecretBox);
    m_form->addRow(tr("&Server-Adresse:"), ServerBox);
    m_form->addRow(QString(), AllowCreateChk);
    m_form->addRow(QString(), BothInMyipChk);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    auto *cancel = new QPushButton(tr("Abbrechen"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Roughly 40 'x' widths; with the fixed size constraint the whole form takes its width from
    // this.
    HostBox->setMinimumWidth(HostBox->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    adjustSize();

    connect(ProviderBox, &QComboBox::currentIndexChanged, this, &DnsNameForm::FollowProvider);
    connect(OKButton, &QPushButton::clicked, this, &DnsNameForm::OKButton_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Starts from an empty DnsName, so a new entry gets the first provider and the matching rows.
    SetName({});
}

void DnsNameForm::SetName(const DnsName &name)
{
    // Kept so ServerGiven and Name() can carry over a custom base URL of the entry being edited.
    m_loaded = name;
    const int provider = ProviderBox->findData(name.provider);
    // An unknown or empty provider makes findData return -1, which falls back to the first entry.
    ProviderBox->setCurrentIndex(qMax(provider, 0));
    HostBox->setText(name.hostname);
    // Both kept gives 2, only AAAA gives 1, and everything else, including neither, gives 0.
    RecordsBox->setCurrentIndex(name.keepA && name.keepAAAA ? 2 : name.keepAAAA ? 1 : 0);
    UserBox->setText(name.user);
    SecretBox->setText(name.secret);
    // Only the own-server provider shows its address; for the others the loaded URL stays in
    // m_loaded.
    ServerBox->setText(name.provider == kOwnServer ? name.baseUrl.toString() : QString());
    AllowCreateChk->setChecked(name.allowCreate);
    BothInMyipChk->setChecked(name.bothInMyip);
    // setCurrentIndex calls FollowProvider only when the index changes, so the rows are updated
    // here for the case where it stays the same.
    FollowProvider();
    HostBox->setFocus();
}

void DnsNameForm::FollowProvider()
{
    const QString id = ProviderBox->currentData().toString();
    const bool dynDns2 = DynDns2Ids().contains(id);
    // DynDNS2-style providers ask for user and password; all others get a token and no user row.
    m_secretLabel->setText(dynDns2 ? tr("&Passwort:") : tr("&Token:"));
    m_form->setRowVisible(UserBox, dynDns2);
    m_form->setRowVisible(ServerBox, id == kOwnServer);
    m_form->setRowVisible(AllowCreateChk, id == kCloudflare);
    m_form->setRowVisible(BothInMyipChk, id == kOwnServer);
}

// For the own server, true when the box is not blank. For other providers, true only if the
// provider is still the loaded one and its stored URL differs from DnsBaseUrl. So switching a
// custom-URL entry from one provider to another falls back to the new provider's default.
bool DnsNameForm::ServerGiven() const
{
    const QString id = ProviderBox->currentData().toString();
    if (id == kOwnServer)
        return !ServerBox->text().trimmed().isEmpty();
    return id == m_loaded.provider && !m_loaded.baseUrl.isEmpty() &&
           m_loaded.baseUrl != DnsBaseUrl(id);
}

DnsName DnsNameForm::Name() const
{
    DnsName name;
    name.provider = ProviderBox->currentData().toString();
    name.hostname = NormalizedDnsHostname(HostBox->text());
    // When normalizing gives nothing, the trimmed raw text is kept so the check can name what was
    // typed.
    if (name.hostname.isEmpty())
        name.hostname = TrimBlanks(HostBox->text()); // for the reason the check gives
    SetDnsRecords(
        name,
        QStringList{QStringLiteral("a"), QStringLiteral("aaaa"), QStringLiteral("both")}.value(
            RecordsBox->currentIndex()));
    // What the provider does not take is not kept, whatever the hidden boxes hold.
    if (DynDns2Ids().contains(name.provider))
        name.user = TrimBlanks(UserBox->text());
    // Unlike the other texts, the secret is taken untrimmed.
    name.secret = SecretBox->text();
    if (name.provider == kOwnServer)
        name.baseUrl = QUrl(ServerBox->text().trimmed(), QUrl::StrictMode);
    else
        name.baseUrl = ServerGiven() ? m_loaded.baseUrl : DnsBaseUrl(name.provider);
    // These flags are cleared for other providers even if the hidden boxes are checked.
    name.allowCreate = name.provider == kCloudflare && AllowCreateChk->isChecked();
    name.bothInMyip = name.provider == kOwnServer && BothInMyipChk->isChecked();
    return name;
}

void DnsNameForm::OKButton_Click()
{
    const DnsName name = Name();
    // Checks run in order: DnsNameProblem, then an empty secret, then Clash if one was set. Only
    // the first problem is shown and the form stays open.
    QString problem = DnsNameProblem(name, ServerGiven(), DnsWording::Window);
    if (problem.isEmpty() && name.secret.isEmpty())
        problem = tr("Bitte tragen Sie das Passwort oder den Token ein.");
    if (problem.isEmpty() && Clash)
        problem = Clash(name);
    if (!problem.isEmpty()) {
        MessageBox::Show(this, problem, MsgIcon::Exclamation, MsgButtons::Ok);
        return;
    }
    accept();
}

// m_trial has this dialog as parent and lives exactly as long as it.
DnsNamesDialog::DnsNamesDialog(QWidget *owner, InetCtrl &client)
    : QDialog(owner), m_client(client), m_trial(new DnsTrial(client, this))
{
    DialogLook(this, owner, tr("DNS-Namen"));
    setModal(true);

    NameList = new QTreeWidget(this);
    NameList->setHeaderLabels({tr("Anbieter"), tr("Name"), tr("Einträge"), tr("Letztes Ergebnis")});
    NameList->setRootIsDecorated(false);
    NameList->setAllColumnsShowFocus(true);
    NameList->setMinimumSize(NameList->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 64,
                             NameList->fontMetrics().height() * 9);
    AddButton = new QPushButton(tr("&Hinzufügen..."), this);
    EditButton = new QPushButton(tr("&Bearbeiten..."), this);
    RemoveButton = new QPushButton(tr("&Entfernen"), this);
    TestButton = new QPushButton(tr("&Testen"), this);
    TestButton->setToolTip(tr("Sendet jetzt ein Update für den gewählten Namen und zeigt die "
                              "Antwort des Anbieters."));
    TestResult = new QLabel(this);
    TestResult->setWordWrap(true);
    TestResult->setTextFormat(Qt::PlainText);
    TestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TestResult->setMinimumHeight(TestResult->fontMetrics().height() * 3);
    TestResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setDefault(true);
    CancelButton = new QPushButton(tr("Abbrechen"), this);
    // With auto-default off, Enter in the dialog reaches only OK, not whichever button last had
    // focus.
    for (QPushButton *button : {AddButton, EditButton, RemoveButton, TestButton, CancelButton})
        button->setAutoDefault(false);

    auto *side = new QVBoxLayout;
    for (QPushButton *button : {AddButton, EditButton, RemoveButton})
        side->addWidget(button);
    side->addSpacing(12);
    side->addWidget(TestButton);
    side->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(OKButton);
    bottom->addWidget(CancelButton);
    auto *layout = new QGridLayout(this);
    layout->addWidget(NameList, 0, 0);
    layout->addLayout(side, 0, 1);
    layout->addWidget(TestResult, 1, 0, 1, 2);
    layout->addLayout(bottom, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The size has to be known before CenterOverOwner can center it.
    adjustSize(); // its size before it is first placed

    connect(NameList, &QTreeWidget::currentItemChanged, this, &DnsNamesDialog::FollowSelection);
    connect(NameList, &QTreeWidget::itemDoubleClicked, this,
            [this] { OpenForm(NameList->indexOfTopLevelItem(NameList->currentItem())); });
    connect(AddButton, &QPushButton::clicked, this, [this] { OpenForm(-1); });
    connect(EditButton, &QPushButton::clicked, this,
            [this] { OpenForm(NameList->indexOfTopLevelItem(NameList->currentItem())); });
    connect(RemoveButton, &QPushButton::clicked, this, &DnsNamesDialog::Remove);
    connect(TestButton, &QPushButton::clicked, this, &DnsNamesDialog::Test);
    // Confirmed is emitted before accept, so listeners run before the dialog closes.
    connect(OKButton, &QPushButton::clicked, this, [this] {
        emit Confirmed();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Each message from the test goes on a new line under the "Teste ..." line set by Test.
    connect(m_trial, &DnsTrial::Told, this, [this](const QString &line) {
        TestResult->setText(TestResult->text() + QLatin1Char('\n') + line);
    });
    // Refresh reads the state file again so the last-result column shows the test's outcome;
    // FollowSelection enables Test again.
    connect(m_trial, &DnsTrial::Finished, this, [this] {
        Refresh();
        FollowSelection();
    });
    CenterOverOwner(this, owner);
}

DnsNamesDialog::~DnsNamesDialog() = default;

void DnsNamesDialog::showEvent(QShowEvent *event)
{
    // Marking the window as moved keeps QDialog from placing it again when shown, so the centering
    // done just after this stays.
    setAttribute(Qt::WA_Moved);
    CenterOverOwner(this, parentWidget());
    QDialog::showEvent(event);
}

void DnsNamesDialog::done(int result)
{
    // A test still running ends with the dialog; what it sent is recorded
    // only when it came back.
    m_trial->Cancel();
    // The open form closes together with the list, so its accepted handler cannot write to a
    // closed list.
    if (m_form)
        m_form->reject();
    QDialog::done(result);
}

void DnsNamesDialog::SetNames(const QList<DnsName> &names)
{
    // Output from a test on an earlier list is cleared, and the first row is selected when there
    // is one.
    m_names = names;
    TestResult->clear();
    Refresh();
    if (!m_names.isEmpty())
        NameList->setCurrentItem(NameList->topLevelItem(0));
    FollowSelection();
}

void DnsNamesDialog::Refresh()
{
    // The selection is restored by position, not by name. If row 2 of 3 is removed, index 2 no
    // longer exists and nothing ends up selected.
    const int current = NameList->indexOfTopLevelItem(NameList->currentItem());
    const QHash<QString, DnsNameState> states = ReadDnsState(StatePath);
    NameList->clear();
    for (const DnsName &name : std::as_const(m_names)) {
        const auto state = states.constFind(DnsStateKey(name));
        // A name shows "noch keines" when it has no state or no valid request time; otherwise it
        // shows the result on one line plus the local time in short form.
        const QString last =
            state == states.cend() || !state->lastRequest.isValid()
                ? tr("noch keines")
                : QStringLiteral("%1 (%2)").arg(
                      OneLine(state->result),
                      QLocale().toString(state->lastRequest.toLocalTime(), QLocale::ShortFormat));
        new QTreeWidgetItem(
            NameList, {DnsProviderTitle(name.provider), name.hostname, RecordsText(name), last});
    }
    // Every column but the last is sized to its contents; the last takes the remaining width.
    for (int column = 0; column < NameList->columnCount() - 1; ++column)
        NameList->resizeColumnToContents(column);
    if (current >= 0 && current < NameList->topLevelItemCount())
        NameList->setCurrentItem(NameList->topLevelItem(current));
}

void DnsNamesDialog::FollowSelection()
{
    const bool chosen = NameList->currentItem() != nullptr;
    EditButton->setEnabled(chosen);
    RemoveButton->setEnabled(chosen);
    TestButton->setEnabled(chosen && !m_trial->Running());
}

void DnsNamesDialog::OpenForm(qsizetype index)
{
    // Only one form at a time, and an index past the end is ignored; -1 means a new entry.
    if (m_form || index >= m_names.size())
        return;
    m_form = new DnsNameForm(this);
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    m_form->SetName(index >= 0 ? m_names[index] : DnsName{});
    // Compares the typed host name with every entry except the one being edited, so an entry can
    // keep its own name.
    m_form->Clash = [this, index](const DnsName &name) {
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            if (i != index && m_names[i].hostname == name.hostname)
                return tr("Der DNS-Name %1 steht schon in der Liste.").arg(name.hostname);
        }
        return QString();
    };
    // Replaces the edited entry or appends a new one, then selects that row; for an append it is
    // the last row.
    connect(m_form, &QDialog::accepted, this, [this, index] {
        const DnsName name = m_form->Name();
        if (index >= 0)
            m_names[index] = name;
        else
            m_names.append(name);
        Refresh();
        NameList->setCurrentItem(
            NameList->topLevelItem(int(index >= 0 ? index : m_names.size() - 1)));
        FollowSelection();
    });
    // Clearing m_form allows the next form to open and keeps done from touching a deleted form.
    connect(m_form, &QObject::destroyed, this, [this] { m_form = nullptr; });
    m_form->open();
}

void DnsNamesDialog::Remove()
{
    const int index = NameList->indexOfTopLevelItem(NameList->currentItem());
    if (index < 0)
        return;
    // No is the default answer; anything other than Yes leaves the list unchanged.
    if (MessageBox::Show(this,
                         tr("Den DNS-Namen %1 aus der Liste nehmen?").arg(m_names[index].hostname),
                         MsgIcon::Question, MsgButtons::YesNo, MsgAnswer::No) != MsgAnswer::Yes)
        return;
    m_names.removeAt(index);
    Refresh();
    FollowSelection();
}

void DnsNamesDialog::Test()
{
    const int index = NameList->indexOfTopLevelItem(NameList->currentItem());
    // Nothing happens without a selection or while a test is running.
    if (index < 0 || m_trial->Running())
        return;
    // While PublicationRunning reports true, no test starts and the user is asked to try again.
    if (PublicationRunning()) {
        TestResult->setText(
            tr("Gerade läuft eine Veröffentlichung; bitte gleich noch einmal testen."));
        return;
    }
    TestResult->setText(tr("Teste %1 ...").arg(m_names[index].hostname));
    // The trial gets the same state path that Refresh reads.
    m_trial->StatePath = StatePath;
    m_trial->Start(m_names[index], LanAccess());
    // Called after Start so the Test button is disabled while the trial runs.
    FollowSelection();
}
