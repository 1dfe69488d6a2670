// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdvancedDialog.h"

#include "SettingNames.h"
#include "Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Edits the settings outside the main form: desktop notifications, a hook command, a page address,
// a DNS-over-HTTPS address and where the address behind the router is asked for. SetValues fills
// the widgets from a Values and GetValues reads them back, with the three texts trimmed and the
// combo index cast to AddressSourceChoice. OK goes through the overridden accept, which runs
// Problem: the hook, page-url and doh-url texts are applied in that order to a throwaway
// StoredSettings with ApplySetting. The first refusal is shown in the red label and the dialog
// stays open. The history button only emits HistoryWanted; showing the history is left to whoever
// listens.
AdvancedDialog::AdvancedDialog(QWidget *parent)
    : QDialog(parent), NotificationsChk(new QCheckBox(tr("&Benachrichtigungen des Desktops"))),
      HookTB(new QLineEdit), PageUrlTB(new QLineEdit), DohUrlTB(new QLineEdit),
      AddressSourceCB(new QComboBox), m_problem(new QLabel)
{
    setWindowTitle(tr("Erweitert"));
    HookTB->setPlaceholderText(tr("/pfad/zum/programm --argument"));
    HookTB->setToolTip(tr("Läuft nach jeder Veröffentlichung, ohne Shell, mit HOMEFLAG_EVENT, "
                          "HOMEFLAG_IP, HOMEFLAG_IP6 und HOMEFLAG_RESULT; nach 30 Sekunden "
                          "beendet."));
    PageUrlTB->setPlaceholderText(QStringLiteral("https://example.org/heim.html"));
    PageUrlTB->setToolTip(tr("Nach jedem Upload wird die Seite von dort geholt und mit dem "
                             "Hochgeladenen verglichen."));
    DohUrlTB->setPlaceholderText(tr("leer: DNS-Namen nicht prüfen"));
    DohUrlTB->setToolTip(tr("Nach jeder Veröffentlichung werden die DNS-Namen bei diesem "
                            "DNS-over-HTTPS-Resolver nachgeschlagen und mit der veröffentlichten "
                            "Adresse verglichen."));
    // GetValues turns the index straight into AddressSourceChoice and SetValues does the reverse,
    // so the order of these items decides the mapping. For example, "Nur der Router" at index 1
    // becomes AddressSourceChoice(1).
    AddressSourceCB->addItems({tr("Router, sonst IP-Dienste"), tr("Nur der Router"),
                               tr("Nur IP-Dienste")});
    AddressSourceCB->setToolTip(tr("Bei \"Über Netzwerk (LAN) oder DSL\": wen Homeflag nach der "
                                   "öffentlichen Adresse fragt."));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: darkred"));
    // Stays hidden until accept finds a problem; SetValues hides it again.
    m_problem->hide();

    auto *form = new QFormLayout;
    form->addRow(NotificationsChk);
    form->addRow(tr("&Hook:"), HookTB);
    form->addRow(tr("Öffentliche &Adresse der Seite:"), PageUrlTB);
    form->addRow(tr("&DNS-Namen prüfen über:"), DohUrlTB);
    form->addRow(tr("Adresse hinter dem &Router von:"), AddressSourceCB);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Abbrechen"));
    QPushButton *history = buttons->addButton(tr("&Verlauf..."), QDialogButtonBox::ActionRole);
    connect(history, &QPushButton::clicked, this, &AdvancedDialog::HistoryWanted);
    // Routed to this class's accept rather than QDialog's, so OK cannot close the dialog past the
    // checks; Cancel needs no check.
    connect(buttons, &QDialogButtonBox::accepted, this, &AdvancedDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
    setMinimumWidth(520);
}

void AdvancedDialog::SetValues(const Values &values)
{
    NotificationsChk->setChecked(values.notifications);
    HookTB->setText(values.hook);
    PageUrlTB->setText(values.pageUrl);
    DohUrlTB->setText(values.dohUrl);
    AddressSourceCB->setCurrentIndex(int(values.addressSource));
    // A reason left over from an earlier refused OK must not show for the new values.
    m_problem->hide();
}

AdvancedDialog::Values AdvancedDialog::GetValues() const
{
    // The braces fill Values in declaration order, so dohUrl comes last here even though it
    // appears earlier in the form.
    return {NotificationsChk->isChecked(), HookTB->text().trimmed(), PageUrlTB->text().trimmed(),
            AddressSourceChoice(AddressSourceCB->currentIndex()), DohUrlTB->text().trimmed()};
}

QString AdvancedDialog::Problem() const
{
    // The rules of "config set", so that both store the same.
    StoredSettings probe;
    // Only the reason is used; probe and active are thrown away, so nothing is stored here.
    bool active = false;
    QString reason;
    // The || stops at the first refusal, so reason holds just that one. A bad hook is reported
    // even when the page and DoH addresses are also bad.
    if (!ApplySetting(probe, active, QStringLiteral("hook"), HookTB->text(), &reason) ||
        !ApplySetting(probe, active, QStringLiteral("page-url"), PageUrlTB->text(), &reason) ||
        !ApplySetting(probe, active, QStringLiteral("doh-url"), DohUrlTB->text(), &reason))
        return reason;
    return {};
}

void AdvancedDialog::accept()
{
    // The label is set on every OK, so a later passing attempt clears an earlier reason before the
    // dialog closes.
    const QString problem = Problem();
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
    if (problem.isEmpty())
        QDialog::accept();
}
