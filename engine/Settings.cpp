// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"

#include "Ansi.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "SecretStore.h"
#include "SettingKeys.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr qsizetype kIdLength = 24;

// Nanoseconds since midnight folded to 32 bits, so that two saves in quick
// succession still get different keys and noise.
uint32_t TimeOfDaySeed()
{
    using namespace std::chrono;
    const auto sinceMidnight = system_clock::now().time_since_epoch() % days(1);
    const auto ns = static_cast<uint64_t>(duration_cast<nanoseconds>(sinceMidnight).count());
    return static_cast<uint32_t>(ns ^ (ns >> 32));
}

// floor(Rnd() * range), held inside 0..range-1 whatever a replaced generator
// returns, so a scrambled text always has its four digits per group.
int Draw(int range)
{
    const double r = std::floor(static_cast<double>(Rnd()) * range);
    return r >= 0 ? static_cast<int>(std::min(r, static_cast<double>(range - 1))) : 0;
}

// Mask byte of the 1-based position: key / 2^(position mod 8), halves to even.
int Mask(int key, qsizetype position)
{
    const double divided = std::ldexp(static_cast<double>(key), -static_cast<int>(position % 8));
    return static_cast<int>(std::nearbyint(divided)) & 0xFF;
}

// A hex digit's value, either case; -1 for any other character.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// The value of the leading hex digits; 0 when there is none.
int LeadingHex(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits) {
        if (HexDigit(c) < 0)
            break;
        value = value * 16 + HexDigit(c);
    }
    return value;
}

QString Scramble(const QString &text)
{
    Randomize(TimeOfDaySeed());
    const int key = Draw(65536);
    const QByteArray codes = TextToAnsi(text);
    QString out;
    out.reserve(4 * (codes.size() + 1));
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const int hi = Draw(16);
        const int lo = Draw(16);
        const int code = static_cast<unsigned char>(codes[i]) ^ Mask(key, i + 1);
        out += HexPadded(hi * 4096 + code * 16 + lo, 4);
    }
    out += HexPadded(key, 4);
    return out;
}

QString Unscramble(const QString &text)
{
    const int key = LeadingHex(text.right(4));
    QByteArray codes;
    for (qsizetype at = 0; at < text.size() - 4; at += 4) {
        const int group = LeadingHex(QStringView(text).mid(at, 4));
        const int code = (group & 4080) / 16;
        codes.append(static_cast<char>(code ^ Mask(key, codes.size() + 1)));
    }
    return AnsiToText(codes);
}

// The fields of a joined text; an empty text has none, a final TAB leaves an
// empty last piece.
QStringList Pieces(const QString &joined)
{
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('\t'));
}

template <size_t N> QString Joined(const std::array<QString, N> &fields)
{
    QString out;
    for (const QString &field : fields)
        out += field + QLatin1Char('\t');
    return out;
}

template <size_t N> std::array<QString, N> TrimmedFields(const std::array<QString, N> &fields)
{
    std::array<QString, N> out;
    std::transform(fields.begin(), fields.end(), out.begin(), TrimBlanks);
    return out;
}

int CheckState(const QString &text)
{
    return TextToInt32(text).value_or(0) != 0 ? 1 : 0;
}

int OptionNumber(const QString &text)
{
    return TextToInt32(text).value_or(0) & 1;
}

// A password kept in the secret store has an empty field in the stored text.
QString PasswordFromStore(const QString &stored, const QString &secretKey)
{
    if (!stored.isEmpty())
        return stored;
    return SecretStore::Read(secretKey).value_or(QString());
}

} // namespace

QString ScrambleText(const QString &text, int16_t scramble)
{
    return scramble != 0 ? Scramble(text) : Unscramble(text);
}

std::optional<QString> UnscrambleChecked(const QString &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return HexDigit(c) < 0; }))
        return std::nullopt;
    return Unscramble(text);
}

QString StoredTextProblem(const QString &text, bool severalLines)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\t')
            return QCoreApplication::translate("Settings",
                                               "Der Wert darf keinen Tabulator enthalten.");
        if ((u == '\n' || u == '\r') && !severalLines)
            return QCoreApplication::translate("Settings",
                                               "Der Wert darf keinen Zeilenumbruch enthalten.");
        if ((u < 0x20 && u != '\n') || u == 0x7F)
            return QCoreApplication::translate(
                       "Settings", "Der Wert darf keine Steuerzeichen enthalten (hier U+%1).")
                .arg(HexPadded(u, 4));
    }
    const qsizetype bad = FirstNonAnsi(text);
    if (bad < 0)
        return {};
    // A character beyond the first 65536 comes as two halves.
    const qsizetype length =
        text[bad].isHighSurrogate() && bad + 1 < text.size() && text[bad + 1].isLowSurrogate() ? 2
                                                                                               : 1;
    const QString character = text.mid(bad, length);
    return QCoreApplication::translate(
               "Settings", "Das Zeichen \"%1\" (U+%2) kann Homeflag nicht speichern: Die "
                           "Einstellungen fassen nur die Zeichen von Windows-1252 (westeuropäische "
                           "Schrift).")
        .arg(character, QString::number(character.toUcs4().value(0), 16)
                            .toUpper()
                            .rightJustified(4, QLatin1Char('0')));
}

std::optional<int32_t> IntervalMinutesFrom(const QString &text)
{
    const std::optional<int32_t> minutes = TextToInt32(text);
    if (!minutes || *minutes < kIntervalMinutesMin || *minutes > kIntervalMinutesMax)
        return std::nullopt;
    return minutes;
}

StoredSettings LoadSettings()
{
    StoredSettings s;
    const AppSettingsContent file = ReadAppSettings();
    s.readProblem = file.problem;
    // A key's text; nothing, and the key noted, where its line is spoilt.
    const auto stored = [&](const QString &key) -> std::optional<QString> {
        const auto found = file.values.constFind(key);
        if (found == file.values.cend())
            return QString();
        if (found->intact)
            return found->text;
        s.unreadable.append(key);
        return std::nullopt;
    };
    // A scrambled key's text, with at least the given number of fields.
    const auto unscrambled = [&](const QString &key, qsizetype fields) {
        const std::optional<QString> text = stored(key);
        if (!text)
            return QString();
        const std::optional<QString> plain = UnscrambleChecked(*text);
        if (!plain || (!plain->isEmpty() && Pieces(*plain).size() < fields)) {
            s.unreadable.append(key);
            return QString();
        }
        return *plain;
    };

    const QStringList ftp = Pieces(unscrambled(kFtpKey, qsizetype(s.ftp.size())));
    if (ftp.size() >= static_cast<qsizetype>(s.ftp.size())) {
        std::copy_n(ftp.cbegin(), s.ftp.size(), s.ftp.begin());
        s.ftp[3] = PasswordFromStore(s.ftp[3], kFtpPasswordSecret);
    } else {
        s.ftp[6] = QStringLiteral("1");
    }

    const QStringList invite = Pieces(unscrambled(kInviteDataKey, qsizetype(s.invite.size())));
    if (invite.size() >= static_cast<qsizetype>(s.invite.size())) {
        std::copy_n(invite.cbegin(), s.invite.size(), s.invite.begin());
        s.invite[1] = PasswordFromStore(s.invite[1], kMailPasswordSecret);
    }
    s.inviteSmtp = unscrambled(kInviteSmtpKey, 0);
    s.installationId = unscrambled(kSpeedKey, 0);

    s.inviteChecked = CheckState(stored(kInviteKey).value_or(QString()));
    s.accessType = OptionNumber(stored(kAccessTypeKey).value_or(QString()));
    s.updateType = OptionNumber(stored(kUpdateTypeKey).value_or(QString()));
    s.passive = CheckState(stored(kPassiveKey).value_or(QString()));
    stored(kActiveKey); // read by the service itself; noted here where it is spoilt

    if (s.installationId.size() != kIdLength ||
        !s.installationId.startsWith(QStringLiteral("KQ"))) {
        Randomize(TimeOfDaySeed());
        s.installationId = QStringLiteral("KQ") + RandomLetters(kIdLength - 2);
    }

    const int32_t minutes = IntervalMinutesFrom(s.ftp[6]).value_or(1);
    s.ftp[6] = QString::number(minutes);
    s.intervalSeconds = minutes * 60;
    return s;
}

namespace {

// The values to store, without those whose stored text could not be read.
QList<QPair<QString, QString>> Readable(QList<QPair<QString, QString>> values,
                                        const QStringList &unreadable)
{
    values.removeIf([&](const auto &value) { return unreadable.contains(value.first); });
    return values;
}

} // namespace

bool SaveMainSettings(const StoredSettings &s, QString *errorText)
{
    std::array<QString, 7> ftp = TrimmedFields(s.ftp);
    // Where the secret store took the password, the file keeps an empty field.
    // An unreadable entry leaves the store alone too: its password is unknown.
    if (!s.unreadable.contains(kFtpKey) && SecretStore::Write(kFtpPasswordSecret, ftp[3]))
        ftp[3].clear();
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return SaveAppSettings(Readable({{kFtpKey, ScrambleText(Joined(ftp), 1)},
                                     {kSpeedKey, ScrambleText(s.installationId, 1)},
                                     {kInviteKey, bit(s.inviteChecked != 0)},
                                     {kAccessTypeKey, bit(s.accessType & 1)},
                                     {kUpdateTypeKey, bit(s.updateType & 1)},
                                     {kPassiveKey, bit(s.passive != 0)}},
                                    s.unreadable),
                           errorText);
}

namespace {

// The stored invitation texts; the password leaves them where the secret
// store took it.
QString InviteData(const std::array<QString, 4> &invite)
{
    std::array<QString, 4> fields = TrimmedFields(invite);
    if (SecretStore::Write(kMailPasswordSecret, fields[1]))
        fields[1].clear();
    return ScrambleText(Joined(fields), 1);
}

} // namespace

bool SaveInviteSettings(const std::array<QString, 4> &invite, QString *errorText)
{
    return SaveAppSetting(kInviteDataKey, InviteData(invite), errorText);
}

bool SaveInviteSettings(const std::array<QString, 4> &invite, const QString &smtpServer,
                        QString *errorText)
{
    StoredSettings s;
    s.invite = invite;
    s.inviteSmtp = smtpServer;
    return SaveInviteSettingsFrom(s, errorText);
}

bool SaveInviteSettingsFrom(const StoredSettings &s, QString *errorText)
{
    QList<QPair<QString, QString>> values;
    if (!s.unreadable.contains(kInviteDataKey))
        values.append({kInviteDataKey, InviteData(s.invite)});
    values.append({kInviteSmtpKey, ScrambleText(TrimBlanks(s.inviteSmtp), 1)});
    return SaveAppSettings(Readable(values, s.unreadable), errorText);
}
