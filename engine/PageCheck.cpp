// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageCheck.h"

#include "InetCtrl.h"

#include <QCoreApplication>

namespace {

// Gives the free functions in this namespace a tr() under the "PageCheck" context, so their German
// texts are looked up for translation there.
struct CheckText
{
    Q_DECLARE_TR_FUNCTIONS(PageCheck)
};

// Turns each CR LF into LF, then drops whitespace at the end: "abc\r\n \n" becomes "abc".
QByteArray Comparable(QByteArray bytes)
{
    bytes.replace("\r\n", "\n");
    while (!bytes.isEmpty() && QChar::isSpace(uchar(bytes.back())))
        bytes.chop(1);
    return bytes;
}

} // namespace

PageCheck JudgePublicCopy(const ServiceReply &reply, const QByteArray &uploaded, QString *text)
{
    const auto say = [text](PageCheck check, const QString &why) {
        if (text)
            *text = why;
        return check;
    };
    // The first condition that holds gives the reason, in this order: time limit, certificate, no
    // connection (status 0), then any status outside 200 to 299.
    if (reply.timedOut)
        return say(PageCheck::Unreachable, CheckText::tr("keine Antwort in der Zeitgrenze"));
    if (reply.certificateRefused)
        return say(PageCheck::Unreachable, CheckText::tr("das Zertifikat ist nicht gültig"));
    if (reply.status == 0)
        return say(PageCheck::Unreachable, CheckText::tr("keine Verbindung"));
    if (reply.status < 200 || reply.status > 299)
        return say(PageCheck::Unreachable, CheckText::tr("HTTP-Status %1").arg(reply.status));
    // A page beyond the bound is compared as far as it was read.
    const QByteArray expected = reply.tooLarge ? uploaded.left(reply.body.size()) : uploaded;
    // A cut-off body is compared byte for byte with the uploaded page's prefix of the same length,
    // not normalized. With 1000 bytes read of a 5000-byte upload, the first 1000 bytes must match
    // exactly.
    const QByteArray found = reply.tooLarge ? reply.body : Comparable(reply.body);
    if (found == (reply.tooLarge ? expected : Comparable(expected)))
        return say(PageCheck::Verified, QString());
    return say(PageCheck::Mismatch,
               CheckText::tr("dort steht eine andere Fassung der Seite (falscher Ordner, ein "
                             "Cache oder eine alte Kopie?)"));
}

PageVerifier::PageVerifier(InetCtrl &inet, QObject *parent) : QObject(parent), m_inet(inet)
{
    m_limit.setSingleShot(true);
    // Stopping the timer first keeps the timeout handler from judging this exchange a second time.
    connect(&m_exchange, &HttpExchange::ended, this, [this](const ServiceReply &reply) {
        m_limit.stop();
        QString text;
        const PageCheck check = JudgePublicCopy(reply, m_uploaded, &text);
        emit finished(check, text);
    });
    // The partial reply is taken before the exchange is aborted. Setting timedOut makes the
    // judgment Unreachable, whatever status or body it holds.
    connect(&m_limit, &QTimer::timeout, this, [this] {
        ServiceReply reply = m_exchange.partial();
        m_exchange.abort();
        reply.timedOut = true;
        QString text;
        const PageCheck check = JudgePublicCopy(reply, m_uploaded, &text);
        emit finished(check, text);
    });
}

void PageVerifier::start(const QUrl &url, const QByteArray &uploaded,
                         std::chrono::milliseconds limit)
{
    // Stored before the request starts, so both handlers compare against this page.
    m_uploaded = uploaded;
    m_limit.start(limit);
    m_exchange.start(m_inet.Manager(), QNetworkRequest(url));
}

// Stopping the timer means no timeout judgment follows this cancel.
void PageVerifier::cancel()
{
    m_limit.stop();
    m_exchange.abort();
}
