// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Scrambles a text (scramble != 0) or unscrambles it (scramble == 0).
// Scrambled: one group of four upper-case hex digits per character, then the
// four hex digits of a random 16-bit key. Each group carries the character's
// Windows-1252 code, masked by the key, between two random nibbles.
// Unscrambling never fails: whatever does not fit reads as 0.
QString ScrambleText(const QString &text, int16_t scramble);

// The stored configuration, copied into and out of the main window.
struct StoredSettings
{
    std::array<QString, 7>
        ftp; // server, remote dir, user, password, wrapper file, remote name, interval minutes
    std::array<QString, 4> invite; // sender address, mail password, recipients, message
    QString inviteSmtp;            // the outgoing mail server; empty: the notification service
    int inviteChecked = 0;         // check state 0/1
    int accessType = 0;            // 0 dial-in, 1 LAN
    int updateType = 0;            // 0 watch, 1 timer
    int passive = 0;               // check state 0/1
    QString installationId;
    int32_t intervalSeconds = 60;
    // Why the stored file could not be read (the values above are then the
    // defaults); empty when it was read or does not exist yet.
    QString readProblem;
};

// Names of the two passwords in the desktop's secret store (service
// "Homeflag"). Where that store is used, the password fields of the stored
// "FTP" and "InviteData" texts stay empty.
inline const QString kFtpPasswordSecret = QStringLiteral("FTP-Passwort");
inline const QString kMailPasswordSecret = QStringLiteral("Centermail-Passwort");

// Reads the stored configuration, repairing what is missing or out of range:
// a new installation id when none is valid, an interval of 1 to 9999 minutes.
StoredSettings LoadSettings();
// Stores "FTP", "Speed", "Invite", "AccessType", "UpdateType" and "Passiv".
// False with the reason in *errorText when the file was not written.
bool SaveMainSettings(const StoredSettings &s, QString *errorText = nullptr);
// Stores "InviteData" only.
bool SaveInviteSettings(const std::array<QString, 4> &invite, QString *errorText = nullptr);
// Stores "InviteData" and "InviteSmtp", the outgoing mail server, both
// scrambled, in one write.
bool SaveInviteSettings(const std::array<QString, 4> &invite, const QString &smtpServer,
                        QString *errorText = nullptr);
