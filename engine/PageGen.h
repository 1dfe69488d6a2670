// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Replaces every "%IP%" (any letter case) by the address and every "%IP6%"
// by the IPv6 address in one left-to-right pass that never rescans an
// inserted address, then turns each CR LF into LF. All other bytes pass
// through unchanged.
QByteArray FillPageText(const QByteArray &wrapper, const QByteArray &address,
                        const QByteArray &address6 = {});

// The addresses a wrapper needs. Only "%IP6%" asks for IPv6; IPv4 is needed
// unless the wrapper holds "%IP6%" and no "%IP%", so a wrapper without any
// placeholder is published as it always was.
struct NeededAddresses
{
    bool ipv4 = true;
    bool ipv6 = false;
    friend bool operator==(const NeededAddresses &, const NeededAddresses &) = default;
};
NeededAddresses AddressesNeededBy(const QByteArray &wrapper);

// The largest wrapper file that is read: a page is a few KiB, and a file of
// gigabytes would be held in memory twice while its page is filled.
constexpr qint64 kMaxWrapperBytes = 16 * 1024 * 1024;

// Reads the wrapper file whole. False with an error text when the file is
// missing, larger than kMaxWrapperBytes (told from its size, unread) or
// cannot be read, so that no empty page replaces the published one.
bool ReadWrapperFile(const QString &path, QByteArray *content, QString *errorText);

// The remote name offered for a wrapper file: its file name (after the last
// '/'), without a marker in parentheses before the extension, so
// "seite(beispiel).html" is offered as "seite.html". Empty for an empty path.
QString OfferedRemoteName(const QString &wrapperPath);

// The page file of one publication: a new file in the temporary folder whose
// name starts with "KQ". It is deleted when the object goes out of scope,
// whatever happened to the upload.
class PageFile
{
public:
    PageFile() = default;
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;
    ~PageFile();

    bool Create(const QByteArray &pageText, QString *errorText);
    const QString &path() const { return m_path; }

private:
    QString m_path;
};
