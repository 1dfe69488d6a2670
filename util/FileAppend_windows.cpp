// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileAppend.h"

#include <QCoreApplication>

#include <windows.h>

// Returns true only when every byte reached the end of the file and was flushed to disk; on any
// failure *reason, when given, gets the Windows error number.
bool AppendToFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    // Reads GetLastError at the moment it runs, so each failure path calls it before CloseHandle,
    // which could change the thread's last error.
    const auto fail = [reason] {
        if (reason)
            *reason = QCoreApplication::translate("Settings", "Windows-Fehler %1")
                          .arg(quint32(GetLastError()));
        return false;
    };
    // FILE_APPEND_DATA alone: every write lands at the end, as a whole.
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fail();
    DWORD written = 0;
    // Short-circuits in order: a failed WriteFile, a short write or a failed flush each count as
    // failure.
    const bool ok = WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr) &&
                    written == DWORD(bytes.size()) && FlushFileBuffers(file);
    if (!ok) {
        fail();
        CloseHandle(file);
        return false;
    }
    CloseHandle(file);
    return true;
}
