// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsNamesDialog.h"
#include "Main.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

DnsNamesDialog *Main::DnsDialog()
{
    if (!m_dnsDialog) {
        m_dnsDialog = new DnsNamesDialog(this, *m_inet);
        m_dnsDialog->PublicationRunning = [this] { return m_publisher->PublicationRunning(); };
        m_dnsDialog->LanAccess = [this] { return LanAccess(); };
        connect(m_dnsDialog, &DnsNamesDialog::Confirmed, this,
                [this] { TakeDnsNames(m_dnsDialog->Names()); });
    }
    return m_dnsDialog;
}

void Main::ShowDnsNames()
{
    DnsDialog()->SetNames(m_dnsNames);
    // Not exec: the publisher goes on meanwhile, and a test in it runs on
    // the window's event loop.
    DnsDialog()->open();
}

void Main::ShowDnsSummary()
{
    const auto count = int(m_dnsNames.size());
    DnsNamesSummary->setText(count == 0   ? tr("keine")
                             : count == 1 ? tr("1 Name")
                                          : tr("%n Namen", nullptr, count));
}

void Main::TakeDnsNames(const QList<DnsName> &names)
{
    // Nothing written while nothing changed: no names, no new lines.
    if (names == m_dnsNames)
        return;
    QStringList gone;
    for (const DnsName &old : std::as_const(m_dnsNames)) {
        const bool kept = std::any_of(names.cbegin(), names.cend(), [&old](const DnsName &name) {
            return DnsStateKey(name) == DnsStateKey(old);
        });
        if (!kept)
            gone << DnsStateKey(old);
    }
    StoredSettings stored;
    stored.dnsNames = names;
    // Given anew in full, a damaged entry may be replaced, as by "dns add".
    for (const DnsName &name : names)
        m_unreadable.removeAll(DnsNameKey(name.hostname));
    stored.unreadable = m_unreadable;
    QString error;
    if (!SaveDnsNames(stored, &error))
        ReportSaveFailure(error);
    // The next publication reads them; a name whose settings changed starts
    // afresh there, a stop after a refusal included.
    m_dnsNames = names;
    ForgetDnsStates(DnsStateFilePath(), gone);
    QDir().mkpath(QFileInfo(DnsStateFilePath()).path());
    ShowDnsSummary();
}
