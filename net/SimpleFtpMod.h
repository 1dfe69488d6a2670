// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>

// Every stall of an FTP session is bounded: a server that never answers or
// stops reading fails the upload within about a minute.
struct FtpTimeLimits
{
    std::chrono::milliseconds connect{15000};
    std::chrono::milliseconds response{20000};
    std::chrono::milliseconds lowSpeed{20000}; // below 1 byte/s for this long
    std::chrono::milliseconds total{60000};
};

// Uploads localFile as remoteFileName, after changing to remoteDirectory when
// it is not empty. The server name may carry ":port" (default 21). Returns 0
// with statusText "OK", or -1 with the error text in statusText. The page is
// stored under a temporary name and renamed over the remote name, so a failed
// transfer never leaves a partial file under that name.
int16_t FtpUploadSingleFile(const QString &serverName, const QString &userName,
                            const QString &password, int16_t activeMode, int16_t binary,
                            const QString &localFile, const QString &remoteDirectory,
                            const QString &remoteFileName, QString &statusText);
int16_t FtpUploadSingleFile(const QString &serverName, const QString &userName,
                            const QString &password, int16_t activeMode, int16_t binary,
                            const QString &localFile, const QString &remoteDirectory,
                            const QString &remoteFileName, QString &statusText,
                            const FtpTimeLimits &limits);

// operation + " error code: " + code + " Message: " + the library's message,
// then CR LF and the server's reply when the server answered with an error.
QString WinInetErrorText(int32_t code, const QString &operation, const QString &serverReply = {});
