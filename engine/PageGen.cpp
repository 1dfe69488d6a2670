// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageGen.h"

#include "KQSAMMLUNG.h"
#include "KQSAMMLUNG2DIVFU.h"

#include <QFile>

#include <cstring>

namespace {

bool IsPlaceholderAt(const char *p, const char *end)
{
    return end - p >= 4 && p[0] == '%' && (p[1] | 0x20) == 'i' && (p[2] | 0x20) == 'p' &&
           p[3] == '%';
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

QByteArray FillPageText(const QByteArray &wrapper, const QByteArray &address)
{
    const char *in = wrapper.constData();
    const char *end = in + wrapper.size();

    QByteArray page;
    page.reserve(wrapper.size() + wrapper.size() / 8);
    while (in < end) {
        const char *mark =
            static_cast<const char *>(std::memchr(in, '%', static_cast<size_t>(end - in)));
        if (!mark) {
            page.append(in, end - in);
            break;
        }
        page.append(in, mark - in);
        if (IsPlaceholderAt(mark, end)) {
            page.append(address);
            in = mark + 4;
        } else {
            page.append('%');
            in = mark + 1;
        }
    }
    // The placeholder goes first, so a CR LF inside the address becomes LF too.
    page.truncate(DropCrOfCrLf(page.data(), page.size()));
    return page;
}

bool ReadWrapperFile(const QString &path, QByteArray *content, QString *errorText)
{
    if (!FileExists(path)) {
        *errorText = QStringLiteral("Die Wrapper-Datei %1 wurde nicht gefunden.").arg(path);
        return false;
    }
    int32_t error = 0;
    QString reason;
    *content = ReadWholeFile(path, &error, &reason);
    if (error != 0) {
        *errorText =
            QStringLiteral("Die Wrapper-Datei %1 kann nicht gelesen werden: %2").arg(path, reason);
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
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(pageText) == pageText.size() && file.flush())
            return true;
        reason = file.errorString();
    }
    *errorText = QStringLiteral("Die Seitendatei kann nicht geschrieben werden: %1").arg(reason);
    return false;
}
