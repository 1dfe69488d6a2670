// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageGen.h"

#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstring>

namespace {

enum class Placeholder
{
    None,
    IPv4, // %IP%
    IPv6  // %IP6%
};

Placeholder PlaceholderAt(const char *p, const char *end)
{
    if (end - p < 4 || p[0] != '%' || (p[1] | 0x20) != 'i' || (p[2] | 0x20) != 'p')
        return Placeholder::None;
    if (p[3] == '%')
        return Placeholder::IPv4;
    if (end - p >= 5 && p[3] == '6' && p[4] == '%')
        return Placeholder::IPv6;
    return Placeholder::None;
}

// Walks the wrapper as the page is filled: each piece of plain text, then
// each placeholder, left to right, a placeholder's bytes never read twice.
template <typename Text, typename Found>
void ScanPlaceholders(const QByteArray &wrapper, Text text, Found found)
{
    const char *in = wrapper.constData();
    const char *end = in + wrapper.size();
    while (in < end) {
        const char *mark =
            static_cast<const char *>(std::memchr(in, '%', static_cast<size_t>(end - in)));
        if (!mark) {
            text(in, end - in);
            return;
        }
        text(in, mark - in);
        const Placeholder kind = PlaceholderAt(mark, end);
        if (kind == Placeholder::None) {
            text(mark, 1);
            in = mark + 1;
        } else {
            found(kind);
            in = mark + (kind == Placeholder::IPv4 ? 4 : 5);
        }
    }
}

// Removes the CR of every CR LF pair in place; returns the new length.
qsizetype DropCrOfCrLf(char *data, qsizetype size)
{
    char *out = data;
    const char *in = data;
    const char *end = data + size;
    while (in < end) {
        const char *cr =
            static_cast<const char *>(std::memchr(in, '\r', static_cast<size_t>(end - in)));
        if (!cr) {
            std::memmove(out, in, static_cast<size_t>(end - in));
            out += end - in;
            break;
        }
        std::memmove(out, in, static_cast<size_t>(cr - in));
        out += cr - in;
        in = cr + 1;
        if (in < end && *in == '\n')
            continue; // the LF that follows is copied with the next run
        *out++ = '\r';
    }
    return out - data;
}

} // namespace

QByteArray FillPageText(const QByteArray &wrapper, const QByteArray &address,
                        const QByteArray &address6)
{
    QByteArray page;
    page.reserve(wrapper.size() + wrapper.size() / 8);
    ScanPlaceholders(
        wrapper, [&page](const char *text, qsizetype size) { page.append(text, size); },
        [&](Placeholder kind) { page.append(kind == Placeholder::IPv4 ? address : address6); });
    // The placeholder goes first, so a CR LF inside the address becomes LF too.
    page.truncate(DropCrOfCrLf(page.data(), page.size()));
    return page;
}

NeededAddresses AddressesNeededBy(const QByteArray &wrapper)
{
    bool ipv4 = false;
    bool ipv6 = false;
    ScanPlaceholders(
        wrapper, [](const char *, qsizetype) {},
        [&](Placeholder kind) { (kind == Placeholder::IPv4 ? ipv4 : ipv6) = true; });
    return {ipv4 || !ipv6, ipv6};
}

bool ReadWrapperFile(const QString &path, QByteArray *content, QString *errorText)
{
    if (!FileExists(path)) {
        *errorText =
            QCoreApplication::translate("PageGen", "Die Wrapper-Datei %1 wurde nicht gefunden.")
                .arg(path);
        return false;
    }
    if (const qint64 size = QFileInfo(path).size(); size > kMaxWrapperBytes) {
        *errorText =
            QCoreApplication::translate(
                "PageGen", "Die Wrapper-Datei %1 ist zu groß (%2, erlaubt sind höchstens "
                           "16 MiB)")
                .arg(path,
                     QLocale::system().formattedDataSize(size, 1, QLocale::DataSizeIecFormat));
        return false;
    }
    int32_t error = 0;
    QString reason;
    *content = ReadWholeFile(path, &error, &reason);
    if (error != 0) {
        *errorText = QCoreApplication::translate(
                         "PageGen", "Die Wrapper-Datei %1 kann nicht gelesen werden: %2")
                         .arg(path, reason);
        return false;
    }
    return true;
}

PageFile::~PageFile()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

bool PageFile::Create(const QByteArray &pageText, QString *errorText)
{
    QString reason;
    m_path = CreateTempFile(QString(), QString(), 0, &reason);
    if (!m_path.isEmpty()) {
        // The file was just made for this publication alone and is deleted
        // after it: written in place, without the flush to disk that an
        // atomic replace costs. A short or failed write is still reported.
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            reason = file.errorString();
        else if (WriteAll(file, pageText, &reason))
            return true;
    }
    *errorText =
        QCoreApplication::translate("PageGen", "Die Seitendatei kann nicht geschrieben werden: %1")
            .arg(reason);
    return false;
}

QString OfferedRemoteName(const QString &wrapperPath)
{
    if (wrapperPath.isEmpty())
        return {};
    QString name = wrapperPath.mid(wrapperPath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0) {
        const QString rest = name.mid(paren + 1);
        const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = name.left(paren) + QLatin1Char('.') + rest.mid(dot + 1);
    }
    return name;
}
