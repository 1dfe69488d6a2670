// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DnsSchedule.h"

#include <QDialog>
#include <QList>

#include <functional>

class DnsTrial;
class InetCtrl;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// One DNS name's form: the provider from the presets, the name, its records,
// user and password or token, and what only some providers take (the own
// server's address, Cloudflare's creation of a missing record, both
// addresses in one myip). OK checks as "dns add" does.
class DnsNameForm : public QDialog
{
    Q_OBJECT

public:
    explicit DnsNameForm(QWidget *owner);

    // The name to edit; a default DnsName for a new one.
    void SetName(const DnsName &name);
    // As the boxes hold it, the name in its stored form.
    DnsName Name() const;

    // Why the name cannot join the list (another entry has it); empty when it can.
    std::function<QString(const DnsName &)> Clash;

    QComboBox *ProviderBox = nullptr;
    QLineEdit *HostBox = nullptr;
    QComboBox *RecordsBox = nullptr;
    QLineEdit *UserBox = nullptr;
    QLineEdit *SecretBox = nullptr;
    QLineEdit *ServerBox = nullptr;
    QCheckBox *AllowCreateChk = nullptr;
    QCheckBox *BothInMyipChk = nullptr;
    QPushButton *OKButton = nullptr;

private:
    // Shows the rows the chosen provider takes.
    void FollowProvider();
    void OKButton_Click();
    bool ServerGiven() const;

    QFormLayout *m_form = nullptr;
    QLabel *m_secretLabel = nullptr;
    // A server named on the command line for a preset stays with the name.
    DnsName m_loaded;
};

// The DNS names of the window: each with its provider, records and last
// result, added, edited and removed here, and "Testen" for one update now.
// It works on a copy: OK hands the list to the owner (Confirmed), closing it
// otherwise drops the edits.
class DnsNamesDialog : public QDialog
{
    Q_OBJECT

public:
    DnsNamesDialog(QWidget *owner, InetCtrl &client);
    ~DnsNamesDialog() override;

    // The list as stored, shown with the last results of the state file.
    void SetNames(const QList<DnsName> &names);
    QList<DnsName> Names() const { return m_names; }

    // Asked when "Testen" is pressed: whether a publication runs now (its
    // updates record into the same state) and whether the PC is on a LAN.
    std::function<bool()> PublicationRunning = [] { return false; };
    std::function<bool()> LanAccess = [] { return true; };
    // Replaceable for tests: where the last results live.
    QString StatePath = DnsStateFilePath();

    // The open form, for the owner's tests; null while none is open.
    DnsNameForm *Form() const { return m_form; }

    QTreeWidget *NameList = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *TestButton = nullptr;
    QLabel *TestResult = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

signals:
    // OK was pressed; the owner stores Names().
    void Confirmed();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void Refresh();
    void FollowSelection();
    // Opens the form for the entry at index, or for a new one (-1).
    void OpenForm(qsizetype index);
    void Remove();
    void Test();

    InetCtrl &m_client;
    QList<DnsName> m_names;
    DnsNameForm *m_form = nullptr;
    DnsTrial *m_trial = nullptr;
};
