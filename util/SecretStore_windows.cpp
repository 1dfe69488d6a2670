// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretStore.h"

#include <string>
#include <windows.h>
// wincred.h needs the types of windows.h
#include <wincred.h>

// The Windows Credential Manager: generic credentials named "Homeflag/<key>",
// the secret as UTF-16 as the control panel shows it. It belongs to the user's
// log-on and answers at once, so there is nothing to wait for and nothing to
// find out first.

namespace {

std::wstring TargetName(const QString &key)
{
    return (QStringLiteral("Homeflag/") + key).toStdWString();
}

} // namespace

bool SecretStore::Available()
{
    return true;
}

std::optional<QString> SecretStore::Read(const QString &key)
{
    const std::wstring target = TargetName(key);
    CREDENTIALW *credential = nullptr;
    if (!::CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
        if (::GetLastError() == ERROR_NOT_FOUND)
            return QString();
        qWarning("Homeflag: secret store read failed (error %lu); passwords stay in the "
                 "settings for this run",
                 ::GetLastError());
        return std::nullopt;
    }
    const QString secret = QString::fromWCharArray(
        reinterpret_cast<const wchar_t *>(credential->CredentialBlob),
        static_cast<qsizetype>(credential->CredentialBlobSize / sizeof(wchar_t)));
    ::CredFree(credential);
    return secret;
}

bool SecretStore::Write(const QString &key, const QString &secret)
{
    std::wstring target = TargetName(key);
    if (secret.isEmpty())
        return ::CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) ||
               ::GetLastError() == ERROR_NOT_FOUND;
    std::wstring blob = secret.toStdWString();
    std::wstring user = QStringLiteral("Homeflag").toStdWString();
    CREDENTIALW credential = {};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
    credential.CredentialBlob = reinterpret_cast<BYTE *>(blob.data());
    // This computer only: a roaming profile would carry it to others.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = user.data();
    const bool written = ::CredWriteW(&credential, 0);
    ::SecureZeroMemory(blob.data(), blob.size() * sizeof(wchar_t));
    if (!written)
        qWarning("Homeflag: secret store write failed (error %lu)", ::GetLastError());
    return written;
}

void SecretStore::ResetAvailability() {}
