// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Joins the record's IPv4 and IPv6 address with one blank and skips an empty one, so a record with
// only an IPv6 address shows it without a leading blank, and one with neither leaves the cell
// empty.
QString Addresses(const PublicationRecord &record)
{
    QStringList addresses;
    for (const QString &address : {record.ipv4, record.ipv6}) {
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses.join(QLatin1Char(' '));
}

} // namespace

HistoryDialog::HistoryDialog(const QString &historyPath, QWidget *parent)
    : QDialog(parent), m_path(historyPath), m_status(new QLabel(this)),
      m_list(new QTreeWidget(this))
{
    setWindowTitle(tr("Verlauf"));
    m_status->setWordWrap(true);
    // Plain text, so a status with markup characters shows exactly as given; it can be selected so
    // that the user can copy it.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({tr("Zeit"), tr("Anlass"), tr("Adressen"), tr("Ergebnis")});
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(tr("Schließen"));
    // The single Close button emits rejected, and reject closes the dialog; there is nothing to
    // confirm.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    // The stretch factor gives the list all the height the status line and buttons leave over.
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(720, 380);
}

QString HistoryDialog::StatusShown() const
{
    return m_status->text();
}

// Each call clears the list and reads the history file again, so the dialog shows the file as it
// is now, not a kept copy.
void HistoryDialog::Refresh(const QString &statusText)
{
    m_status->setText(statusText);
    // An empty status hides the label, so no blank gap stands above the list.
    m_status->setVisible(!statusText.isEmpty());
    m_list->clear();
    const QList<HistoryEntry> entries = ReadHistory(m_path);
    // Walks the entries from the last read to the first, so the last entry in the file is the top
    // row.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const HistoryEntry &entry = entries[i];
        const PublicationRecord &record = entry.record;
        QString result;
        QString trigger;
        switch (entry.kind) {
        case HistoryEntry::Kind::Publication: {
            trigger = TriggerText(record.trigger);
            QStringList parts;
            for (const PublicationRecord::TargetOutcome &target : record.targets) {
                // The target "dns" is labelled as DNS names; any other target is labelled as the
                // page.
                QString part =
                    (target.target == QLatin1String("dns") ? tr("DNS-Namen") : tr("Seite")) +
                    QStringLiteral(": ") + TargetResultText(target.result);
                // A reason is added only to a failed target and only when there is one, giving for
                // example "Seite: <result> (<reason>)".
                if (target.result == PublicationRecord::TargetOutcome::Result::Failed &&
                    !target.reason.isEmpty())
                    part += QStringLiteral(" (") + target.reason + QLatin1Char(')');
                parts << part;
            }
            if (entry.check != PageCheck::None)
                parts << PageCheckText(entry.check);
            for (const NameCheck &name : entry.names)
                parts << NameCheckLine(name);
            result = parts.join(QStringLiteral("; "));
            break;
        }
        case HistoryEntry::Kind::Check: {
            trigger = tr("Prüfung");
            QStringList parts;
            if (entry.check != PageCheck::None)
                parts << PageCheckText(entry.check);
            for (const NameCheck &name : entry.names)
                parts << NameCheckLine(name);
            result = parts.join(QStringLiteral("; "));
            break;
        }
        // A hook entry shows its exit code, followed after a comma by its error text if there is
        // one.
        case HistoryEntry::Kind::Hook:
            trigger = tr("Hook");
            result = tr("Ergebnis %1").arg(entry.hookExit);
            if (!entry.hookError.isEmpty())
                result += QStringLiteral(", ") + entry.hookError;
            break;
        }
        // The time is turned into local time before formatting, so rows read in the user's zone.
        auto *item = new QTreeWidgetItem(
            m_list, {record.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     trigger, Addresses(record), result});
        // The whole result also goes into the tooltip, because a long joined result can be cut in
        // the column.
        item->setToolTip(3, result);
        if (entry.addressChanged) {
            QFont bold = item->font(2);
            bold.setBold(true);
            item->setFont(2, bold);
            item->setToolTip(2, tr("Neue Adresse"));
        }
        if (entry.Failed())
            item->setForeground(3, QColor(Qt::darkRed));
    }
    // Only the first three columns are fitted to their contents; the last one stretches to fill
    // the rest.
    for (int column = 0; column < 3; ++column)
        m_list->resizeColumnToContents(column);
}
