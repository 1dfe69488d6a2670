// SPDX-License-Identifier: GPL-3.0-or-later
// Page generation of a 16 MiB wrapper (a placeholder every 100 bytes, CR LF
// line ends) against sed doing the same; prints throughput and peak memory.
#include "PageGen.h"
#include "PeakMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The largest wrapper the program accepts.
constexpr qint64 kSize = kMaxWrapperBytes;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Temporary files this process makes from here on go into the benchmark's own folder and are
    // removed with it.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    const QString wrapperPath = dir.filePath(QStringLiteral("wrapper.html"));

    // Written in 1 MiB pieces so that making it costs no memory of its own.
    {
        // Each 100-byte line has the placeholder at bytes 40 to 43 and ends in CR LF at bytes 98
        // and 99.
        QByteArray line(100, 'a');
        line.replace(40, 4, "%IP%");
        line[98] = '\r';
        line[99] = '\n';
        QByteArray chunk;
        // 10486 lines make a chunk of 1048600 bytes, a little over 1 MiB.
        while (chunk.size() < 1024 * 1024)
            chunk += line;
        QFile out(wrapperPath);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        // The last write is clipped so that the file is exactly kSize bytes: for 16 MiB, 15 full
        // chunks (15729000 bytes) leave 1048216 bytes, which may cut a line short.
        for (qint64 written = 0; written < kSize; written += chunk.size())
            out.write(chunk.left(std::min<qint64>(chunk.size(), kSize - written)));
    }
    const long baseKiB = PeakMemoryKiB();

    QElapsedTimer timer;
    timer.start();
    // The timer stops after this block, so freeing the buffers and destroying page count in the
    // measured time.
    qint64 pageSize = 0;
    {
        QByteArray wrapper;
        QString error;
        if (!ReadWrapperFile(wrapperPath, &wrapper, &error)) {
            std::fprintf(stderr, "wrapper: %s\n", qPrintable(error));
            return 1;
        }
        PageFile page;
        const QByteArray text = FillPageText(wrapper, "203.0.113.7");
        // Frees the input before the page is written, so the input does not sit in memory beside
        // the output during Create.
        wrapper.clear();
        if (!page.Create(text, &error)) {
            std::fprintf(stderr, "page: %s\n", qPrintable(error));
            return 1;
        }
        pageSize = text.size();
    }
    const double ours = timer.nsecsElapsed() / 1e9;
    const long peakKiB = PeakMemoryKiB();

    const double mib = kSize / 1048576.0;
    std::printf("Page generation of a %.0f MiB wrapper (placeholder every 100 bytes, CR LF)\n",
                mib);
    std::printf("  ours: %7.3f s  %8.1f MiB/s\n", ours, mib / ours);
    // Peak against the file size: a 48 MiB peak for a 16 MiB file gives 3.00, just within the
    // target.
    const double memRatio = peakKiB * 1024.0 / kSize;
    std::printf("  peak RSS %.1f MiB (%.1f MiB before), %.2f x the file (target <= 3.00) %s\n",
                peakKiB / 1024.0, baseKiB / 1024.0, memRatio, memRatio <= 3.0 ? "OK" : "MISSED");

    timer.restart();
    QProcess sed;
    sed.setStandardInputFile(wrapperPath);
    sed.setStandardOutputFile(dir.filePath(QStringLiteral("sed.html")));
    sed.start(QStringLiteral("sed"), {QStringLiteral("-e"), QStringLiteral("s/%IP%/203.0.113.7/Ig"),
                                      QStringLiteral("-e"), QStringLiteral("s/\\r$//")});
    if (!sed.waitForStarted()) { // the Windows build under Wine: ours alone
        std::printf("  sed:  not started (%s)\n", qPrintable(sed.errorString()));
        return 0;
    }
    // No message on this failure: a run over ten minutes or a nonzero exit only returns 1.
    if (!sed.waitForFinished(600000) || sed.exitCode() != 0)
        return 1;
    const double theirs = timer.nsecsElapsed() / 1e9;
    const qint64 sedSize = QFile(dir.filePath(QStringLiteral("sed.html"))).size();

    // Only the sizes are compared, not the contents.
    std::printf("  sed:  %7.3f s  %8.1f MiB/s  (same output size: %s)\n", theirs, mib / theirs,
                sedSize == pageSize ? "yes" : "NO");
    // The ratio is sed's time over ours: 2.0 s against 0.8 s gives 2.50, OK.
    std::printf("  throughput ratio: %.2f (target >= 2.00) %s\n", theirs / ours,
                theirs / ours >= 2.0 ? "OK" : "MISSED");
    return 0;
}
