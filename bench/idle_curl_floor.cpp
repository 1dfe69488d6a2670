// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for a service without a window that has uploaded a page: what
// idle_core_floor holds, and one libcurl upload of a small page to the FTP
// URL given as the argument, as a plain program would do it (libcurl linked,
// the handle cleaned up, the library left in place). Prints "ready" once the
// upload is done; ends on SIGTERM. Run by bench_idle beside "homeflag
// --headless" after its first publication.
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <curl/curl.h>

namespace {

struct Page
{
    const char *text = "<p>203.0.113.9</p>\n";
    size_t sent = 0;
};

size_t ReadPage(char *buffer, size_t size, size_t count, void *user)
{
    auto *page = static_cast<Page *>(user);
    const size_t left = std::strlen(page->text) - page->sent;
    const size_t n = left < size * count ? left : size * count;
    std::memcpy(buffer, page->text + page->sent, n);
    page->sent += n;
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: idle_curl_floor ftp://user:password@host:port/page.html\n");
        return 2;
    }
    QNetworkAccessManager network;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QStringLiteral("Quillsoft Software"), QStringLiteral("Homeflag"));
    settings.value(QStringLiteral("Homeflag/FTP"));

    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL *curl = curl_easy_init();
    Page page;
    curl_easy_setopt(curl, CURLOPT_URL, argv[1]);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadPage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &page);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        std::printf("upload failed: %s\n", curl_easy_strerror(result));
        return 1;
    }

    quint64 ticks = 0;
    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &app, [&ticks] { ++ticks; });
    timer.start();

    QTimer::singleShot(0, &app, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return QCoreApplication::exec();
}
