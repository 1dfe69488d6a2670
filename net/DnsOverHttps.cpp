// SPDX-License-Identifier: GPL-3.0-or-later
#include "DnsOverHttps.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <optional>

namespace {

struct DohText
{
    Q_DECLARE_TR_FUNCTIONS(DnsOverHttps)
};

constexpr qsizetype kHeaderSize = 12;
constexpr qsizetype kMaxMessage = 65535;
constexpr int kMaxNameLength = 255;
constexpr int kMaxLabel = 63;
// Far beyond any real chain: a longer one is a loop through many names.
constexpr int kMaxCnameHops = 16;
constexpr quint16 kClassIn = 1;
constexpr quint16 kFlagReply = 0x8000;
constexpr quint16 kFlagTruncated = 0x0200;
constexpr quint16 kFlagRecursion = 0x0100;

quint16 Read16(const QByteArray &m, qsizetype at)
{
    return quint16((uchar(m[at]) << 8) | uchar(m[at + 1]));
}

quint32 Read32(const QByteArray &m, qsizetype at)
{
    return (quint32(Read16(m, at)) << 16) | Read16(m, at + 2);
}

void Append16(QByteArray &m, quint16 value)
{
    m.append(char(value >> 8));
    m.append(char(value & 0xff));
}

QString Canonical(QString name)
{
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.toLower();
}

// The name at *at, its compression pointers followed; *at moves past it.
// Each pointer must point before the labels it continues, so the walk ends
// whatever the message holds.
std::optional<QString> ReadName(const QByteArray &m, qsizetype *at)
{
    QByteArray name;
    qsizetype pos = *at;
    qsizetype before = pos; // a pointer must point below this
    qsizetype next = -1;    // where the caller goes on
    int length = 0;
    for (;;) {
        if (pos >= m.size())
            return std::nullopt;
        const auto label = uchar(m[pos]);
        if (label == 0) {
            if (next < 0)
                next = pos + 1;
            break;
        }
        if ((label & 0xc0) == 0xc0) {
            if (pos + 1 >= m.size())
                return std::nullopt;
            const qsizetype target = Read16(m, pos) & 0x3fff;
            if (target >= before)
                return std::nullopt;
            if (next < 0)
                next = pos + 2;
            pos = before = target;
            continue;
        }
        if (label > kMaxLabel || pos + 1 + label > m.size())
            return std::nullopt;
        length += label + 1;
        if (length > kMaxNameLength)
            return std::nullopt;
        if (!name.isEmpty())
            name += '.';
        name += m.mid(pos + 1, label);
        pos += 1 + label;
    }
    *at = next;
    return QString::fromLatin1(name).toLower();
}

struct Record
{
    QString owner;
    quint16 type = 0;
    quint32 ttl = 0;
    QString data; // a CNAME's target or an address
};

} // namespace

QByteArray DnsQuery(const QString &hostname, quint16 type)
{
    const QString name = Canonical(hostname);
    if (name.isEmpty() || name.size() > kMaxNameLength - 2)
        return {};
    QByteArray message;
    Append16(message, 0); // id
    Append16(message, kFlagRecursion);
    Append16(message, 1); // one question
    message.append(6, '\0');
    for (const QString &label : name.split(QLatin1Char('.'))) {
        const QByteArray bytes = label.toLatin1();
        if (bytes.isEmpty() || bytes.size() > kMaxLabel || QString::fromLatin1(bytes) != label ||
            bytes.contains('\0'))
            return {};
        message.append(char(bytes.size()));
        message.append(bytes);
    }
    message.append('\0');
    Append16(message, type);
    Append16(message, kClassIn);
    return message;
}

QNetworkRequest DohRequest(const QUrl &resolver)
{
    QNetworkRequest request(resolver);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/dns-message"));
    request.setRawHeader("Accept", "application/dns-message");
    return request;
}

DnsAnswer ReadDnsReply(const QByteArray &message, const QString &hostname, quint16 type)
{
    DnsAnswer answer;
    const auto unreadable = [&answer](const QString &why) {
        answer.kind = DnsAnswer::Kind::Unreadable;
        answer.problem = why;
        return answer;
    };
    const QString damaged = DohText::tr("eine beschädigte Antwort");
    if (message.size() > kMaxMessage)
        return unreadable(DohText::tr("eine Antwort über 64 KB"));
    if (message.size() < kHeaderSize)
        return unreadable(damaged);
    const quint16 flags = Read16(message, 2);
    // Our query, opcode 0, sent back as a reply: anything else answers
    // something else.
    const QString otherQuestion = DohText::tr("eine Antwort auf eine andere Frage");
    if (!(flags & kFlagReply) || ((flags >> 11) & 0xf) != 0 || Read16(message, 4) != 1)
        return unreadable(otherQuestion);
    if (flags & kFlagTruncated)
        return unreadable(DohText::tr("eine abgeschnittene Antwort"));
    qsizetype at = kHeaderSize;
    const std::optional<QString> asked = ReadName(message, &at);
    if (!asked || at + 4 > message.size())
        return unreadable(damaged);
    if (*asked != Canonical(hostname) || Read16(message, at) != type ||
        Read16(message, at + 2) != kClassIn)
        return unreadable(otherQuestion);
    at += 4;

    switch (const int rcode = flags & 0xf) {
    case 0:
        break;
    case 3:
        answer.kind = DnsAnswer::Kind::NoName;
        return answer;
    default:
        answer.kind = DnsAnswer::Kind::ServerError;
        answer.problem = rcode == 2   ? QStringLiteral("SERVFAIL")
                         : rcode == 5 ? QStringLiteral("REFUSED")
                                      : QStringLiteral("RCODE %1").arg(rcode);
        return answer;
    }

    QList<Record> records;
    for (int i = Read16(message, 6); i > 0; --i) {
        Record record;
        const std::optional<QString> owner = ReadName(message, &at);
        if (!owner || at + 10 > message.size())
            return unreadable(damaged);
        record.owner = *owner;
        record.type = Read16(message, at);
        const quint16 klass = Read16(message, at + 2);
        // The top bit set reads as 0, as a TTL is a signed number.
        record.ttl = Read32(message, at + 4) & 0x7fffffff;
        const qsizetype length = Read16(message, at + 8);
        at += 10;
        const qsizetype end = at + length;
        if (end > message.size())
            return unreadable(damaged);
        if (klass == kClassIn && record.type == kDnsTypeCname) {
            qsizetype data = at;
            const std::optional<QString> target = ReadName(message, &data);
            if (!target || data != end)
                return unreadable(damaged);
            record.data = *target;
        } else if (klass == kClassIn && record.type == type && type == kDnsTypeA) {
            if (length != 4)
                return unreadable(damaged);
            record.data = QHostAddress(Read32(message, at)).toString();
        } else if (klass == kClassIn && record.type == type && type == kDnsTypeAaaa) {
            if (length != 16)
                return unreadable(damaged);
            record.data =
                QHostAddress(reinterpret_cast<const quint8 *>(message.constData() + at)).toString();
        }
        at = end;
        if (!record.data.isEmpty())
            records.append(record);
    }

    // From the asked name along its CNAMEs to the name that holds the addresses.
    QString name = *asked;
    QStringList seen{name};
    for (;;) {
        const auto alias = std::find_if(records.cbegin(), records.cend(), [&name](const Record &r) {
            return r.type == kDnsTypeCname && r.owner == name;
        });
        if (alias == records.cend())
            break;
        name = alias->data;
        if (seen.contains(name) || seen.size() > kMaxCnameHops)
            return unreadable(DohText::tr("eine CNAME-Schleife"));
        seen << name;
    }
    answer.kind = DnsAnswer::Kind::Records;
    bool first = true;
    for (const Record &record : std::as_const(records)) {
        if (record.type != type || record.owner != name)
            continue;
        answer.addresses << record.data;
        answer.ttl = first ? record.ttl : std::min(answer.ttl, record.ttl);
        first = false;
    }
    return answer;
}
