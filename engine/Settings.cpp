// SPDX-License-Identifier: GPL-3.0-or-later
#include "Settings.h"

#include "Ansi.h"
#include "DnsProvider.h"
#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"
#include "SecretStore.h"
#include "ServiceEndpoints.h"
#include "SettingKeys.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// An installation id is "KQ" and 22 random letters, 24 characters in all; LoadSettings replaces
// any stored id of another length or start.
constexpr qsizetype kIdLength = 24;

// Nanoseconds since midnight folded to 32 bits, so that two saves in quick
// succession still get different keys and noise.
uint32_t TimeOfDaySeed()
{
    using namespace std::chrono;
    // The remainder of the time since the epoch divided by one day, so only the time of day
    // counts.
    const auto sinceMidnight = system_clock::now().time_since_epoch() % days(1);
    const auto ns = static_cast<uint64_t>(duration_cast<nanoseconds>(sinceMidnight).count());
    // XOR-ing the high half onto the low half keeps the fast-changing nanoseconds in the 32 bits
    // returned.
    return static_cast<uint32_t>(ns ^ (ns >> 32));
}

// floor(Rnd() * range), held inside 0..range-1 whatever a replaced generator
// returns, so a scrambled text always has its four digits per group.
int Draw(int range)
{
    // Example: Rnd() at 0.5 with range 16 gives floor(8.0) = 8; a result of 16.0 is held at 15,
    // and a negative one becomes 0.
    const double r = std::floor(static_cast<double>(Rnd()) * range);
    return r >= 0 ? static_cast<int>(std::min(r, static_cast<double>(range - 1))) : 0;
}

// Mask byte of the 1-based position: key / 2^(position mod 8), halves to even.
int Mask(int key, qsizetype position)
{
    // ldexp with a negative exponent divides by 2^(position mod 8). Example: key 4660 at position
    // 1 gives 2330, and 2330 & 0xFF = 26; at position 8 the shift is 0, so the mask is 4660 & 0xFF
    // = 52.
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
    // Example: "12g4" stops at 'g' and gives 0x12 = 18; an empty view gives 0.
    int value = 0;
    for (const QChar c : digits) {
        if (HexDigit(c) < 0)
            break;
        value = value * 16 + HexDigit(c);
    }
    return value;
}

// Seeds the generator, draws a key, then packs each Windows-1252 byte, XOR-ed with the mask of its
// 1-based position, between a random high and low nibble. Example: 'A' (0x41) with mask 0x1A
// becomes 0x5B; with nibbles 3 and 7 the group is 3*4096 + 0x5B*16 + 7 = 0x35B7. The key's four
// digits come last, hence the reserve for one group more than there are bytes.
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

// Reads the key from the last four characters, then takes the middle byte of each earlier group
// and XORs it with the same positional mask. Example: 0x35B7 & 4080 = 0x5B0, divided by 16 gives
// 0x5B, and 0x5B ^ 0x1A = 0x41.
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
    // Because Joined puts a TAB after every field, seven joined fields split into eight pieces,
    // the last one empty; callers therefore check for at least, not exactly, their count.
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char('\t'));
}

// Example: {"a", "b"} gives "a\tb\t".
template <size_t N> QString Joined(const std::array<QString, N> &fields)
{
    QString out;
    for (const QString &field : fields)
        out += field + QLatin1Char('\t');
    return out;
}

// Each field is passed through TrimBlanks before it is stored.
template <size_t N> std::array<QString, N> TrimmedFields(const std::array<QString, N> &fields)
{
    std::array<QString, N> out;
    std::transform(fields.begin(), fields.end(), out.begin(), TrimBlanks);
    return out;
}

// Any non-zero number gives 1, so "2" is checked; a text that is no number gives 0.
int CheckState(const QString &text)
{
    return TextToInt32(text).value_or(0) != 0 ? 1 : 0;
}

int OptionNumber(const QString &text)
{
    // Only the lowest bit counts: "3" gives 1, "2" gives 0, and a text that is no number gives 0.
    return TextToInt32(text).value_or(0) & 1;
}

// A password kept in the secret store has an empty field in the stored text.
QString PasswordFromStore(const QString &stored, const QString &secretKey)
{
    // A non-empty field in the file wins; an empty one is looked up in the secret store, and an
    // empty text comes back when that has nothing.
    if (!stored.isEmpty())
        return stored;
    return SecretStore::Read(secretKey).value_or(QString());
}

// The fields of a DNS name's entry.
const QString kProviderField = QStringLiteral("provider");
const QString kRecordsField = QStringLiteral("records");
const QString kUserField = QStringLiteral("user");
const QString kServerField = QStringLiteral("server");
const QString kSecretField = QStringLiteral("secret");
const QString kAllowCreateField = QStringLiteral("allow-create");
const QString kBothInMyipField = QStringLiteral("both-in-myip");

// ';' parts the fields; '%' keeps the escape unambiguous.
QString EscapedField(QString value)
{
    // '%' must be escaped first, or the '%' of a new "%3B" would be escaped again. Example: "a;b%"
    // becomes "a%3Bb%25".
    return value.replace(QLatin1Char('%'), QLatin1String("%25"))
        .replace(QLatin1Char(';'), QLatin1String("%3B"));
}

// Only "%25" and "%3B" (either case) are accepted; any other '%' sequence, including a '%' at the
// end, makes the whole field unreadable.
std::optional<QString> UnescapedField(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%')) {
            out += text[i];
            continue;
        }
        const QString code = text.mid(i + 1, 2).toUpper();
        if (code == QLatin1String("25"))
            out += QLatin1Char('%');
        else if (code == QLatin1String("3B"))
            out += QLatin1Char(';');
        else
            return std::nullopt;
        // Skips the two code characters that have just been read.
        i += 2;
    }
    return out;
}

// The same key is used to write, read and clear a name's secret, so all three depend on the
// hostname being normalized.
QString DnsSecretKey(const QString &hostname)
{
    return kDnsSecretPrefix + hostname;
}

// A name's entry as stored; its secret goes to the secret store where it can.
QString DnsEntryText(const DnsName &name)
{
    // Fields are "key=value" joined by ';', with provider, records and user always present.
    QStringList fields{kProviderField + QLatin1Char('=') + EscapedField(name.provider),
                       kRecordsField + QLatin1Char('=') + DnsRecordsWord(name),
                       kUserField + QLatin1Char('=') + EscapedField(TrimBlanks(name.user))};
    // The provider's own URL is not stored, so that it follows the setting
    // and later versions.
    if (!name.baseUrl.isEmpty() && name.baseUrl != DnsBaseUrl(name.provider))
        fields << kServerField + QLatin1Char('=') + EscapedField(name.baseUrl.toString());
    // The secret store is tried first; only when it refuses a non-empty secret does the entry
    // carry the secret itself, scrambled.
    if (!SecretStore::Write(DnsSecretKey(name.hostname), name.secret) && !name.secret.isEmpty())
        fields << kSecretField + QLatin1Char('=') + ScrambleText(name.secret, 1);
    // A flag is written only when set; a missing flag reads back as false.
    if (name.allowCreate)
        fields << kAllowCreateField + QStringLiteral("=1");
    if (name.bothInMyip)
        fields << kBothInMyipField + QStringLiteral("=1");
    return fields.join(QLatin1Char(';'));
}

// A name from its entry; nothing when the entry is damaged. A secret kept
// in the secret store is read from there.
std::optional<DnsName> DnsNameFromEntry(const QString &hostname, const QString &text)
{
    // The key's hostname must already be in normalized form, so a key such as one with upper-case
    // letters is refused rather than renamed.
    if (hostname.isEmpty() || NormalizedDnsHostname(hostname) != hostname ||
        !DnsHostnameProblem(hostname).isEmpty())
        return std::nullopt;
    DnsName name;
    name.hostname = hostname;
    QHash<QString, QString> fields;
    // Empty parts are skipped, so a doubled or final ';' is accepted.
    for (const QString &field : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        const QString key = field.left(equals).trimmed();
        const std::optional<QString> value = UnescapedField(field.mid(equals + 1));
        // A field given twice or unknown may be a later version's: left alone.
        if (equals < 0 || !value || fields.contains(key))
            return std::nullopt;
        fields.insert(key, *value);
    }
    // take() removes each known field, so that whatever remains at the end is a field this code
    // does not know. A missing value or "0" gives false, "1" gives true, and any other value makes
    // the entry damaged.
    const auto flag = [&fields](const QString &key) -> std::optional<bool> {
        const QString value = fields.take(key);
        if (value.isEmpty() || value == QLatin1String("0"))
            return false;
        if (value == QLatin1String("1"))
            return true;
        return std::nullopt;
    };
    // The provider must be a known id and the records word "a", "aaaa" or "both".
    name.provider = fields.take(kProviderField);
    if (!DnsProviderIds().contains(name.provider) ||
        !SetDnsRecords(name, fields.take(kRecordsField)))
        return std::nullopt;
    name.user = fields.take(kUserField);
    const std::optional<bool> allowCreate = flag(kAllowCreateField);
    const std::optional<bool> bothInMyip = flag(kBothInMyipField);
    if (!allowCreate || !bothInMyip)
        return std::nullopt;
    name.allowCreate = *allowCreate;
    name.bothInMyip = *bothInMyip;
    // A stored server must be a valid http or https URL with a host; without a server field, the
    // provider's own URL is used.
    if (fields.contains(kServerField)) {
        name.baseUrl = QUrl(fields.take(kServerField), QUrl::StrictMode);
        const QString scheme = name.baseUrl.scheme();
        if (!name.baseUrl.isValid() || name.baseUrl.host().isEmpty() ||
            (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
            return std::nullopt;
    } else {
        name.baseUrl = DnsBaseUrl(name.provider);
    }
    std::optional<QString> secret;
    if (fields.contains(kSecretField)) {
        // A secret field that is not well-formed scrambled text makes the whole entry damaged,
        // rather than yielding an empty secret.
        secret = UnscrambleChecked(fields.take(kSecretField));
        if (!secret)
            return std::nullopt;
    }
    // Every known field has been taken out by now, so anything left refuses the entry.
    if (!fields.isEmpty())
        return std::nullopt;
    // The entry's own secret comes first, then the secret store, then an empty text.
    name.secret = secret ? *secret : SecretStore::Read(DnsSecretKey(hostname)).value_or(QString());
    return name;
}

} // namespace

// Example: " Heim.Example.ORG. " becomes "heim.example.org"; only one final dot is dropped.
QString NormalizedDnsHostname(const QString &typed)
{
    QString name = TrimBlanks(typed);
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        return {};
    return QString::fromLatin1(QUrl::toAce(name)).toLower();
}

// Checks the normalized form, so upper case in the typed text is accepted, but the first message
// quotes the text as typed. The limits are 253 characters in all and 63 per label, with no label
// empty or starting or ending with a hyphen.
QString DnsHostnameProblem(const QString &typed)
{
    const QString name = NormalizedDnsHostname(typed);
    const QString bad =
        QCoreApplication::translate("Settings",
                                    "\"%1\" ist kein DNS-Name wie heim.example.org: Teile aus "
                                    "Buchstaben, Ziffern und Bindestrichen, durch Punkte getrennt.")
            .arg(TrimBlanks(typed));
    if (name.isEmpty() || name.size() > 253)
        return bad;
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return bad;
        for (const QChar c : label) {
            if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) &&
                !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('-'))
                return bad;
        }
    }
    // Providers refuse a name without its domain (notfqdn).
    if (labels.size() < 2)
        return QCoreApplication::translate(
                   "Settings", "\"%1\" ist nur ein Teil eines Namens: Bitte den ganzen Namen "
                               "eintragen, etwa %1.dedyn.io.")
            .arg(name);
    return {};
}

// A name that keeps neither record also gives "a".
QString DnsRecordsWord(const DnsName &name)
{
    if (name.keepA && name.keepAAAA)
        return QStringLiteral("both");
    return name.keepAAAA ? QStringLiteral("aaaa") : QStringLiteral("a");
}

// The name is left unchanged when the word is refused.
bool SetDnsRecords(DnsName &name, const QString &word)
{
    const QString w = word.trimmed().toLower();
    if (w != QLatin1String("a") && w != QLatin1String("aaaa") && w != QLatin1String("both"))
        return false;
    // "a" keeps only A, "aaaa" keeps only AAAA, "both" keeps both.
    name.keepA = w != QLatin1String("aaaa");
    name.keepAAAA = w != QLatin1String("a");
    return true;
}

QString DnsNameKey(const QString &hostname)
{
    return kDnsNameKeyPrefix + hostname;
}

// A key without the prefix, or with nothing after it, gives an empty text, which callers treat as
// "not a DNS name key".
QString HostnameOfDnsKey(const QString &key)
{
    return key.startsWith(kDnsNameKeyPrefix) ? key.mid(kDnsNameKeyPrefix.size()) : QString();
}

// Any non-zero value scrambles, so 1 and -1 act the same.
QString ScrambleText(const QString &text, int16_t scramble)
{
    return scramble != 0 ? Scramble(text) : Unscramble(text);
}

// The length must be a multiple of four and every character a hex digit; a text of exactly four
// digits is only a key and gives an empty text.
std::optional<QString> UnscrambleChecked(const QString &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return HexDigit(c) < 0; }))
        return std::nullopt;
    return Unscramble(text);
}

// The checks run in order: a TAB is always refused, then a CR or LF unless severalLines, then any
// other control character. With several lines a CR is still refused as U+000D, so "\r\n" fails
// where "\n" passes.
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
    // Negative when every character fits Windows-1252.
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

// Example: "0" and "10000" give nothing, "9999" gives 9999.
std::optional<int32_t> IntervalMinutesFrom(const QString &text)
{
    const std::optional<int32_t> minutes = TextToInt32(text);
    if (!minutes || *minutes < kIntervalMinutesMin || *minutes > kIntervalMinutesMax)
        return std::nullopt;
    return minutes;
}

// A missing key reads as an empty text and is not an error; a spoilt line is noted in unreadable
// once and its setting keeps its default.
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

    // The FTP key holds seven fields, so at least seven pieces are needed; only the first seven
    // are copied.
    const QStringList ftp = Pieces(unscrambled(kFtpKey, qsizetype(s.ftp.size())));
    if (ftp.size() >= static_cast<qsizetype>(s.ftp.size())) {
        std::copy_n(ftp.cbegin(), s.ftp.size(), s.ftp.begin());
        s.ftp[3] = PasswordFromStore(s.ftp[3], kFtpPasswordSecret);
    } else {
        s.ftp[6] = QStringLiteral("1");
    }

    // Invitation fields that are missing or unreadable stay empty; only a full set is copied, with
    // the password from the secret store when its field is empty.
    const QStringList invite = Pieces(unscrambled(kInviteDataKey, qsizetype(s.invite.size())));
    if (invite.size() >= static_cast<qsizetype>(s.invite.size())) {
        std::copy_n(invite.cbegin(), s.invite.size(), s.invite.begin());
        s.invite[1] = PasswordFromStore(s.invite[1], kMailPasswordSecret);
    }
    s.inviteSmtp = unscrambled(kInviteSmtpKey, 0);
    // The installation id is stored, scrambled, under the "Speed" key.
    s.installationId = unscrambled(kSpeedKey, 0);

    s.inviteChecked = CheckState(stored(kInviteKey).value_or(QString()));
    // Never chosen (a first start): LAN, as almost every home PC is behind a router.
    s.accessType = file.values.contains(kAccessTypeKey)
                       ? OptionNumber(stored(kAccessTypeKey).value_or(QString()))
                       : 1;
    s.updateType = OptionNumber(stored(kUpdateTypeKey).value_or(QString()));
    s.passive = CheckState(stored(kPassiveKey).value_or(QString()));
    // Called only so that a spoilt "Aktiv" line is noted in unreadable.
    stored(kActiveKey); // read by the service itself; noted here where it is spoilt
    // A missing or unknown name gives Auto.
    s.addressSource = AddressSourceFromName(stored(kAddressSourceKey).value_or(QString()))
                          .value_or(AddressSourceChoice::Auto);
    // Notifications stay on unless the stored text is exactly "0".
    s.notifications = stored(kNotificationsKey).value_or(QString()) != QLatin1String("0");
    s.hook = stored(kHookKey).value_or(QString());
    s.pageUrl = stored(kPageUrlKey).value_or(QString());
    // Missing: the default; empty: the user switched the lookup off.
    s.dohUrl = file.values.contains(kDohUrlKey) ? stored(kDohUrlKey).value_or(kDefaultDohUrl)
                                                : kDefaultDohUrl;

    QStringList dnsKeys;
    // Every key with the DNS name prefix and a hostname after it is collected; sorting them gives
    // dnsNames in the order of their keys.
    for (auto it = file.values.cbegin(); it != file.values.cend(); ++it) {
        if (!HostnameOfDnsKey(it.key()).isEmpty())
            dnsKeys.append(it.key());
    }
    dnsKeys.sort();
    for (const QString &key : std::as_const(dnsKeys)) {
        const std::optional<QString> text = stored(key);
        if (!text)
            continue;
        // A damaged entry is noted as unreadable, so SaveDnsNames keeps its text and its secret.
        if (const std::optional<DnsName> name = DnsNameFromEntry(HostnameOfDnsKey(key), *text))
            s.dnsNames.append(*name);
        else
            s.unreadable.append(key);
    }

    // The new id exists only in the returned settings until a save writes the "Speed" key.
    if (s.installationId.size() != kIdLength ||
        !s.installationId.startsWith(QStringLiteral("KQ"))) {
        Randomize(TimeOfDaySeed());
        s.installationId = QStringLiteral("KQ") + RandomLetters(kIdLength - 2);
    }

    // Example: "15" gives 900 seconds; "0" or a text that is no number gives 1 minute, and ftp[6]
    // is rewritten to the number used.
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
    // Drops each pair whose key is listed as unreadable.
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
    // The FTP fields are joined and scrambled and the id is scrambled, while the four switches are
    // stored as "1" or "0".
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
    // The password goes to the secret store whether or not the stored invitation could be read.
    std::array<QString, 4> fields = TrimmedFields(invite);
    if (SecretStore::Write(kMailPasswordSecret, fields[1]))
        fields[1].clear();
    return ScrambleText(Joined(fields), 1);
}

} // namespace

bool SaveInviteSettings(const std::array<QString, 4> &invite, QString *errorText)
{
    // Writes the one key even when it is listed as unreadable, as this overload has no
    // StoredSettings to check.
    return SaveAppSetting(kInviteDataKey, InviteData(invite), errorText);
}

bool SaveInviteSettings(const std::array<QString, 4> &invite, const QString &smtpServer,
                        QString *errorText)
{
    // A fresh StoredSettings has no unreadable keys, so both keys are written.
    StoredSettings s;
    s.invite = invite;
    s.inviteSmtp = smtpServer;
    return SaveInviteSettingsFrom(s, errorText);
}

bool SaveInviteSettingsFrom(const StoredSettings &s, QString *errorText)
{
    QList<QPair<QString, QString>> values;
    // When the stored invitation is unreadable, InviteData is not called, so the secret store is
    // not touched either.
    if (!s.unreadable.contains(kInviteDataKey))
        values.append({kInviteDataKey, InviteData(s.invite)});
    values.append({kInviteSmtpKey, ScrambleText(TrimBlanks(s.inviteSmtp), 1)});
    return SaveAppSettings(Readable(values, s.unreadable), errorText);
}

bool SaveAdvancedSettings(const StoredSettings &s, QString *errorText)
{
    // Each text is trimmed and notifications are stored as "1" or "0"; keys listed as unreadable
    // are left out.
    return SaveAppSettings(
        Readable({{kNotificationsKey, s.notifications ? QStringLiteral("1") : QStringLiteral("0")},
                  {kHookKey, TrimBlanks(s.hook)},
                  {kPageUrlKey, TrimBlanks(s.pageUrl)},
                  {kDohUrlKey, TrimBlanks(s.dohUrl)}},
                 s.unreadable),
        errorText);
}

QString PageUrlProblem(const QString &typed)
{
    const QString text = TrimBlanks(typed);
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        !url.userInfo().isEmpty())
        return QCoreApplication::translate("Settings",
                                           "Die öffentliche Adresse der Seite ist eine http- oder "
                                           "https-Adresse ohne Benutzer und Passwort, etwa "
                                           "https://example.org/heim.html.");
    return {};
}

QString DohUrlProblem(const QString &typed)
{
    const QString text = TrimBlanks(typed);
    if (text.isEmpty())
        return {};
    // Plain HTTP would let anyone on the way answer in the resolver's name.
    const QUrl url(text, QUrl::StrictMode);
    // Stricter than a page URL: https only, and a fragment is refused too.
    if (!url.isValid() || url.host().isEmpty() || url.scheme() != QLatin1String("https") ||
        !url.userInfo().isEmpty() || url.hasFragment())
        return QCoreApplication::translate("Settings",
                                           "Der DNS-over-HTTPS-Resolver ist eine https-Adresse "
                                           "ohne Benutzer und Passwort, etwa %1.")
            .arg(kDefaultDohUrl);
    return {};
}

bool SaveDnsNames(const StoredSettings &s, QString *errorText)
{
    QList<QPair<QString, QString>> values;
    // Starting with the unreadable keys keeps their entries in the file.
    QStringList kept = s.unreadable;
    for (const DnsName &name : s.dnsNames) {
        const QString key = DnsNameKey(name.hostname);
        if (s.unreadable.contains(key))
            continue;
        values.append({key, DnsEntryText(name)});
        kept.append(key);
    }
    const auto gone = [&kept](const QString &key) {
        return !HostnameOfDnsKey(key).isEmpty() && !kept.contains(key);
    };
    // The keys to drop are gathered from the file before saving, so their secrets are cleared only
    // once the save has succeeded.
    QStringList goneKeys = ReadAppSettings().values.keys();
    goneKeys.removeIf([&gone](const QString &key) { return !gone(key); });
    // gone tells the save which keys to take out, namely DNS name keys not among those kept.
    if (!SaveAppSettings(values, gone, errorText))
        return false;
    for (const QString &key : std::as_const(goneKeys))
        SecretStore::Write(DnsSecretKey(HostnameOfDnsKey(key)), QString());
    return true;
}
