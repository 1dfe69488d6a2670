// SPDX-License-Identifier: GPL-3.0-or-later
#include "KnownHosts.h"

#include "ServerTrust.h"

#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QStringList>

#include <optional>

namespace {

// One usable known_hosts line: its marker, its first field kept as text so that each lookup
// matches it against the name, and the key blob that is compared byte for byte with the offered
// key.
struct Entry
{
    // CertAuthority lines are parsed, but neither CheckKnownHost nor PreferredKnownKey counts
    // them, since both look at Revoked and None only.
    enum Marker
    {
        None,
        CertAuthority,
        Revoked,
    };
    Marker marker = None;
    QByteArray hosts; // the first field: patterns, or one hashed name
    QByteArray key;   // the decoded blob
};

// Splits at runs of blanks and tabs and never yields an empty field; the loop runs one past the
// end so that the last field is closed as if a blank followed it, e.g. "a  b\t" gives "a" and "b".
QList<QByteArray> Fields(const QByteArray &line)
{
    QList<QByteArray> out;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line[i] == ' ' || line[i] == '\t';
        if (blank && start >= 0) {
            out << line.mid(start, i - start);
            start = -1;
        } else if (!blank && start < 0) {
            start = i;
        }
    }
    return out;
}

// Nothing for comments, blank lines and lines ssh could not use either: an
// unknown marker, a host without a key, a key that does not decode or whose
// blob names another type than the line.
std::optional<Entry> ParseLine(const QByteArray &line)
{
    // trimmed also drops a trailing CR, which is how CR LF files read like LF files.
    QList<QByteArray> fields = Fields(line.trimmed());
    if (fields.isEmpty() || fields[0].startsWith('#'))
        return std::nullopt;
    Entry entry;
    // Once the marker is removed, the remaining fields must again start with hosts, type and key,
    // so a marker line needs four fields in all.
    if (fields[0].startsWith('@')) {
        if (fields[0] == "@cert-authority")
            entry.marker = Entry::CertAuthority;
        else if (fields[0] == "@revoked")
            entry.marker = Entry::Revoked;
        else
            return std::nullopt;
        fields.removeFirst();
    }
    // Fields after the third, such as a comment, are ignored.
    if (fields.size() < 3)
        return std::nullopt;
    // With AbortOnBase64DecodingErrors an invalid character makes the result false instead of
    // being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(fields[2], QByteArray::AbortOnBase64DecodingErrors);
    // Comparing the second field with the type named inside the blob drops, for example, an
    // "ssh-rsa" line that carries an ed25519 blob.
    if (!decoded || decoded.decoded.isEmpty() ||
        SshKeyType(decoded.decoded).toLatin1() != fields[1])
        return std::nullopt;
    entry.hosts = fields[0];
    entry.key = decoded.decoded;
    return entry;
}

// ssh's own wildcards: "*" any run of characters, "?" exactly one.
bool Wildcard(const QByteArray &pattern, const QByteArray &name)
{
    // Matching with backtracking: star holds the position of the last '*' and resume the name
    // position it has absorbed up to. On a mismatch the star takes one more character. Example:
    // "a*c" against "abc": 'a' matches, '*' sets star 1 and resume 1, 'c' fails against 'b', then
    // p becomes 2 and n becomes 2, and 'c' matches. Bytes compare case-sensitively, so callers
    // lowercase both sides.
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match an empty rest, so "host*" matches "host".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// "|1|" base64 salt "|" base64 HMAC-SHA1 of the name under that salt. A salt
// that is not 20 bytes long makes the line unusable, as for ssh.
bool HashedNameMatches(const QByteArray &field, const QByteArray &name)
{
    // A well-formed field splits into an empty part before the first '|', "1", the salt and the
    // hash; any other shape fails.
    const QList<QByteArray> parts = field.split('|');
    if (parts.size() != 4 || !parts[0].isEmpty() || parts[1] != "1")
        return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() != 20)
        return false;
    // The salt is the HMAC key and the lookup name is the message, so a name that carries a port
    // is hashed in its bracketed form.
    return QMessageAuthenticationCode::hash(name, salt.decoded, QCryptographicHash::Sha1) ==
           hash.decoded;
}

// A negated pattern that matches excludes the host whatever else matches.
bool HostsMatch(const QByteArray &field, const QByteArray &name)
{
    // A hashed field stands for a single name, with no list and no negation.
    if (field.startsWith('|'))
        return HashedNameMatches(field, name);
    bool matched = false;
    // Items are still examined after a positive match so that a later negation can exclude the
    // host. For "nas.lan", "*.lan,!nas.lan" first matches and then returns false.
    for (const QByteArray &item : field.split(',')) {
        const bool negated = item.startsWith('!');
        if (!Wildcard((negated ? item.mid(1) : item).toLower(), name))
            continue;
        if (negated)
            return false;
        matched = true;
    }
    return matched;
}

// The name ssh looks the host up by: "[host]:port" unless the port is 22.
QByteArray LookupName(const QString &host, int port)
{
    const QByteArray lower = host.toLower().toUtf8();
    // E.g. "Example.org" with port 2222 gives "[example.org]:2222", and with port 22 it gives
    // "example.org"; an IPv6 address on port 22 stays unbracketed.
    return port == 22 ? lower : '[' + lower + "]:" + QByteArray::number(port);
}

QList<Entry> EntriesFor(const QByteArray &knownHosts, const QString &host, int port)
{
    const QByteArray name = LookupName(host, port);
    QList<Entry> out;
    for (const QByteArray &line : knownHosts.split('\n')) {
        if (std::optional<Entry> entry = ParseLine(line); entry && HostsMatch(entry->hosts, name))
            out << *entry;
    }
    return out;
}

} // namespace

// Revocation beats a known key, and a known key beats a changed one. sameType keeps the first
// other key of the offered type, and other keeps the first remaining key. The default return is
// Unknown with no key.
KnownHostKey CheckKnownHost(const QByteArray &knownHosts, const QString &host, int port,
                            const QByteArray &offered)
{
    const QString type = SshKeyType(offered);
    bool known = false;
    bool revoked = false;
    QByteArray sameType, other;
    for (const Entry &entry : EntriesFor(knownHosts, host, port)) {
        if (entry.marker == Entry::Revoked) {
            // Only a revocation of the offered key itself counts; a revoked line for some other
            // key changes nothing.
            revoked = revoked || entry.key == offered;
        } else if (entry.marker == Entry::None) {
            if (entry.key == offered)
                known = true;
            else if (sameType.isEmpty() && SshKeyType(entry.key) == type)
                sameType = entry.key;
            else if (other.isEmpty())
                other = entry.key;
        }
    }
    if (revoked)
        return {KnownHostKey::Revoked, {}};
    if (known)
        return {KnownHostKey::Known, {}};
    if (!sameType.isEmpty() || !other.isEmpty())
        return {KnownHostKey::Changed, sameType.isEmpty() ? other : sameType};
    return {};
}

QByteArray PreferredKnownKey(const QByteArray &knownHosts, const QString &host, int port)
{
    // A lower index means the type is asked for first; indexOf gives -1 for types outside the
    // list, which are then never chosen.
    static const QStringList order = {
        QStringLiteral("ssh-ed25519"),
        QStringLiteral("ecdsa-sha2-nistp256"),
        QStringLiteral("ecdsa-sha2-nistp384"),
        QStringLiteral("ecdsa-sha2-nistp521"),
        QStringLiteral("ssh-rsa"),
        QStringLiteral("ssh-dss"),
    };
    QByteArray best;
    // bestRank starts one past the last index so that any listed type beats it, and the strict "<"
    // keeps the earliest line of a rank.
    qsizetype bestRank = order.size();
    for (const Entry &entry : EntriesFor(knownHosts, host, port)) {
        const qsizetype rank = order.indexOf(SshKeyType(entry.key));
        if (entry.marker == Entry::None && rank >= 0 && rank < bestRank) {
            best = entry.key;
            bestRank = rank;
        }
    }
    return best;
}
