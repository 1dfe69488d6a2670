// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The system account the pure-ftpd and sshd fixtures hand their sessions to:
// sshd checks passwords against real accounts only, and a server that runs as
// a non-root uid really refuses to write a file of mode 0444.
//
// "homeflag-test", a system account with its own group, no home and no shell
// (/usr/sbin/nologin). Made with useradd on first use, which needs root. Its
// password is random, made once and kept in /var/lib/homeflag-test/password
// (root only), so runs side by side share it and nobody can guess it; it is
// set again with chpasswd on every use, which also unlocks a locked account.
// "homeflag-test-u8" is its twin with "äß€ł" in its password (kept as UTF-8
// in password-u8 beside it), for logins that must send the password as UTF-8.
struct TestAccount
{
    enum class Password
    {
        Ascii,
        NonAscii,
    };

    QString name;
    QString password;
    uint uid = 0;
    uint gid = 0;

    // Empty on success, else why the account cannot be had (not root, ...).
    static QString get(TestAccount &account, Password kind = Password::Ascii);
};

// A temporary folder that belongs to the test account, for as long as the
// object lives, with the account's files below it. Its parents let the
// account pass, so a server running as the account may start in it.
class AccountHome
{
public:
    AccountHome();
    ~AccountHome();
    AccountHome(const AccountHome &) = delete;
    AccountHome &operator=(const AccountHome &) = delete;

    // Empty on success, else why the folder could not be made.
    QString create(const TestAccount &owner);
    QString path() const { return m_path; }
    // A path beside the folder, not below it: for files the account must
    // read that a server should not show.
    QString besidePath(const QString &name) const;

    // Every file below the folder, relative paths, sorted.
    QStringList files() const;
    // Paths as the bytes the server sees, so names in any encoding can be read.
    QByteArray fileContent(const QByteArray &relativePath) const;
    // Writes a file (and its folders) owned by the account, with this mode.
    bool putFile(const QString &relativePath, const QByteArray &content, int mode) const;
    // The permission bits (e.g. 0600), -1 when there is no such file.
    int fileMode(const QString &relativePath) const;

private:
    TestAccount m_owner;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_path;
};
