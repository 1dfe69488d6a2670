// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What stands where the file belongs, when it is no regular file.
QString KindProblem(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("Settings", "an ihrer Stelle steht ein Ordner");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QCoreApplication::translate("Settings",
                                           "an ihrer Stelle steht ein Gerät statt einer Datei");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate(
            "Settings", "an ihrer Stelle steht eine benannte Pipe (FIFO) statt einer Datei");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("Settings",
                                           "an ihrer Stelle steht ein Socket statt einer Datei");
    return QCoreApplication::translate("Settings", "an ihrer Stelle steht keine gewöhnliche Datei");
}

// For a link, the link's target is named: the user sees the settings path only.
QString WithTarget(const QString &problem, const QString &path, const QString &target)
{
    return target == path ? problem
                          : QCoreApplication::translate("Settings", "%1; sie verweist auf %2")
                                .arg(problem, target);
}

// The file a path ends at after its symbolic links; the path itself where it
// is none. Empty with *error set for a loop or an unreadable link.
QString FinalTarget(const QString &path, int *error)
{
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(current);
        struct stat st = {};
        if (::lstat(name.constData(), &st) != 0) {
            if (errno == ENOENT)
                return current;
            *error = errno;
            return {};
        }
        if (!S_ISLNK(st.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t size = ::readlink(name.constData(), target, sizeof target);
        if (size < 0 || size == ssize_t(sizeof target)) {
            *error = size < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        const QString next = QFile::decodeName(QByteArray(target, size));
        current = next.startsWith(QLatin1Char('/'))
                      ? next
                      : QFileInfo(current).path() + QLatin1Char('/') + next;
    }
    *error = ELOOP;
    return {};
}

// A descriptor closed when it goes, and a temporary file removed unless kept.
class TemporaryFile
{
public:
    explicit TemporaryFile(QByteArray pattern) : m_name(std::move(pattern))
    {
        m_fd = ::mkostemp(m_name.data(), O_CLOEXEC);
        m_kept = m_fd < 0; // nothing made, nothing to remove
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_kept)
            ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return m_fd; }
    const QByteArray &name() const { return m_name; }
    // Closes the descriptor; errno is set where that reports an error.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }
    void Keep() { m_kept = true; }

private:
    QByteArray m_name;
    int m_fd = -1;
    bool m_kept = false;
};

bool WriteAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

QString FileErrorText(int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return QCoreApplication::translate("Settings",
                                           "kein Schreibzugriff auf die Datei oder ihren Ordner");
    case EROFS:
        return QCoreApplication::translate("Settings", "das Dateisystem ist nur lesbar eingehängt");
    case ENOSPC:
        return QCoreApplication::translate("Settings", "kein Platz mehr auf dem Datenträger");
    case EDQUOT:
        return QCoreApplication::translate("Settings",
                                           "das Speicherkontingent (Quota) ist erschöpft");
    case EISDIR:
        return QCoreApplication::translate("Settings", "an ihrer Stelle steht ein Ordner");
    case ENOENT:
        return QCoreApplication::translate("Settings", "ihr Ordner fehlt");
    case ENOTDIR:
        return QCoreApplication::translate("Settings", "ein Teil ihres Pfades ist kein Ordner");
    case ELOOP:
        return QCoreApplication::translate("Settings",
                                           "ihre symbolischen Verweise bilden eine Schleife");
    case EIO:
        return QCoreApplication::translate("Settings", "Ein-/Ausgabefehler des Datenträgers");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

SettingsFileContent ReadSettingsFile(const QString &path)
{
    SettingsFileContent content;
    const QByteArray name = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ENOENT)
            return content; // nothing there, or a link to nothing
        content.exists = true;
        content.problem = errno == EACCES
                              ? QCoreApplication::translate("Settings", "keine Leseberechtigung")
                              : FileErrorText(errno);
        return content;
    }
    content.exists = true;
    int linkError = 0;
    const QString target = FinalTarget(path, &linkError);
    if (!S_ISREG(st.st_mode)) {
        content.problem =
            WithTarget(KindProblem(st.st_mode), path, target.isEmpty() ? path : target);
        return content;
    }
    // Non-blocking, in case a FIFO took the file's place since the look above.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        content.problem = errno == EACCES
                              ? QCoreApplication::translate("Settings", "keine Leseberechtigung")
                              : FileErrorText(errno);
        return content;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        content.problem = KindProblem(st.st_mode);
        ::close(fd);
        return content;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            content.bytes.append(buffer, n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            content.problem = FileErrorText(errno);
            content.bytes.clear();
            break;
        }
    }
    ::close(fd);
    return content;
}

bool ReplaceSettingsFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    int error = 0;
    const QString target = FinalTarget(path, &error);
    if (target.isEmpty())
        return fail(FileErrorText(error));
    const QByteArray targetName = QFile::encodeName(target);
    struct stat st = {};
    if (::stat(targetName.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return fail(WithTarget(KindProblem(st.st_mode), path, target));
    } else if (errno != ENOENT) {
        return fail(FileErrorText(errno));
    }

    // Beside the target, so that the rename stays within one file system.
    TemporaryFile temporary(targetName + ".XXXXXX");
    if (temporary.fd() < 0)
        return fail(FileErrorText(errno));
    if (::fchmod(temporary.fd(), S_IRUSR | S_IWUSR) != 0 || !WriteAll(temporary.fd(), bytes) ||
        ::fsync(temporary.fd()) != 0 || !temporary.Close())
        return fail(FileErrorText(errno));
    if (::rename(temporary.name().constData(), targetName.constData()) != 0)
        return fail(FileErrorText(errno));
    temporary.Keep();
    // The new name on disk too, so that a power cut keeps the old or the new file.
    const int folder = ::open(QFile::encodeName(QFileInfo(target).path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

bool ProtectSettingsFile(const QString &path)
{
    int error = 0;
    const QString target = FinalTarget(path, &error);
    if (target.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(target);
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // O_NOFOLLOW and the look at the opened file: whatever took its place
    // since, only this regular file is changed.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    bool changed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        changed = ::fchmod(fd, st.st_mode & S_IRWXU) == 0;
    ::close(fd);
    return changed;
}

QString FolderWriteProblem(const QString &folder)
{
    TemporaryFile probe(QFile::encodeName(folder) + "/.homeflag-probe.XXXXXX");
    if (probe.fd() < 0)
        return FileErrorText(errno);
    if (!WriteAll(probe.fd(), QByteArray(512, ' ')) || ::fsync(probe.fd()) != 0 || !probe.Close())
        return FileErrorText(errno);
    return {};
}

QString StateFolder()
{
    QString folder = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory rules: a relative path is to be ignored.
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        folder = QDir::homePath() + QStringLiteral("/.local/state");
    return folder + QStringLiteral("/homeflag");
}
