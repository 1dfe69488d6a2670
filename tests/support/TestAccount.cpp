// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestAccount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kName[] = "homeflag-test";
const char kStateDir[] = "/var/lib/homeflag-test";

QString Run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return program + QStringLiteral(" did not start: ") + process.errorString();
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") +
               QString::fromLocal8Bit(process.readAll()).trimmed();
    return {};
}

QByteArray RandomPassword()
{
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QByteArray out;
    for (int i = 0; i < 24; ++i)
        out += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return out;
}

// Whether a program running as another, unprivileged user may pass through
// every folder of path.
bool OthersMayPass(const QString &path)
{
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (true) {
        struct stat st;
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (folder == QLatin1String("/"))
            return true;
        folder = QFileInfo(folder).path();
    }
}

} // namespace

QString TestAccount::get(TestAccount &account, Password kind)
{
    const bool ascii = kind == Password::Ascii;
    const QByteArray name = ascii ? QByteArray(kName) : QByteArray(kName) + "-u8";
    if (::geteuid() != 0)
        return QStringLiteral("the test account %1 needs root").arg(QLatin1String(name));
    const QString state = QLatin1String(kStateDir);
    if (!QDir().mkpath(state) || ::chmod(kStateDir, 0700) != 0)
        return QStringLiteral("cannot make ") + state;
    // Runs side by side would otherwise race to make the account and its password.
    QLockFile lock(state + QStringLiteral("/lock"));
    if (!lock.tryLock(30000))
        return QStringLiteral("cannot lock ") + lock.fileName();

    if (!::getpwnam(name.constData())) {
        const QString failed =
            Run(QStringLiteral("/usr/sbin/useradd"),
                {QStringLiteral("--system"), QStringLiteral("--user-group"),
                 QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                 QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                 QStringLiteral("/usr/sbin/nologin"), QLatin1String(name)});
        if (!failed.isEmpty())
            return failed;
    }
    const struct passwd *entry = ::getpwnam(name.constData());
    if (!entry)
        return QStringLiteral("useradd made no account %1").arg(QLatin1String(name));

    QFile stored(state + (ascii ? QStringLiteral("/password") : QStringLiteral("/password-u8")));
    QByteArray password;
    if (stored.open(QIODevice::ReadOnly))
        password = stored.readAll().trimmed();
    stored.close();
    if (password.isEmpty()) {
        // Each of them differs between UTF-8 and Windows-1252, or is missing from the latter.
        password = RandomPassword() + (ascii ? QByteArray() : QStringLiteral("äß€ł").toUtf8());
        QSaveFile file(stored.fileName());
        if (!file.open(QIODevice::WriteOnly) || file.write(password) < 0 || !file.commit() ||
            ::chmod(QFile::encodeName(stored.fileName()).constData(), 0600) != 0)
            return QStringLiteral("cannot store the password in ") + stored.fileName();
    }
    const QString failed =
        Run(QStringLiteral("/usr/sbin/chpasswd"), {}, name + ':' + password + '\n');
    if (!failed.isEmpty())
        return failed;

    account.name = QLatin1String(name);
    account.password = QString::fromUtf8(password);
    account.uid = entry->pw_uid;
    account.gid = entry->pw_gid;
    return {};
}

AccountHome::AccountHome() = default;

AccountHome::~AccountHome()
{
    if (!m_root)
        return;
    // QTemporaryDir cannot remove names that are not valid in the locale's encoding.
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(m_root->path()).toStdString(), ignored);
}

QString AccountHome::create(const TestAccount &owner)
{
    m_owner = owner;
    // A TMPDIR of mode 0700 would keep out a server that starts its sessions
    // in the folder as the account.
    m_root = OthersMayPass(QDir::tempPath())
                 ? std::make_unique<QTemporaryDir>()
                 : std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/homeflag-XXXXXX"));
    if (!m_root->isValid())
        return QStringLiteral("no temporary folder");
    m_path = m_root->filePath(QStringLiteral("home"));
    const QByteArray root = QFile::encodeName(m_root->path());
    const QByteArray home = QFile::encodeName(m_path);
    if (::chmod(root.constData(), 0711) != 0 || ::mkdir(home.constData(), 0755) != 0 ||
        ::chown(home.constData(), owner.uid, owner.gid) != 0)
        return QStringLiteral("cannot hand %1 to %2").arg(m_path, owner.name);
    return {};
}

QString AccountHome::besidePath(const QString &name) const
{
    return m_root ? m_root->filePath(name) : QString();
}

QStringList AccountHome::files() const
{
    // std::filesystem lists names that are not valid in the locale's encoding too.
    namespace fs = std::filesystem;
    const fs::path root(QFile::encodeName(m_path).toStdString());
    QStringList out;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root, error)) {
        if (entry.is_regular_file())
            out << QString::fromStdString(fs::relative(entry.path(), root).string());
    }
    out.sort();
    return out;
}

QByteArray AccountHome::fileContent(const QByteArray &relativePath) const
{
    std::ifstream in((QFile::encodeName(m_path) + '/' + relativePath).toStdString(),
                     std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

bool AccountHome::putFile(const QString &relativePath, const QByteArray &content, int mode) const
{
    const QString path = QDir(m_path).filePath(relativePath);
    // Folders on the way belong to the account as well.
    const QStringList parts = QDir::cleanPath(relativePath).split(QLatin1Char('/'));
    QString folder = m_path;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        folder += QLatin1Char('/') + parts[i];
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), 0755) == 0 &&
            ::chown(name.constData(), m_owner.uid, m_owner.gid) != 0)
            return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        return false;
    file.close();
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), m_owner.uid, m_owner.gid) == 0 &&
           ::chmod(name.constData(), mode_t(mode)) == 0;
}

int AccountHome::fileMode(const QString &relativePath) const
{
    struct stat st;
    if (::stat(QFile::encodeName(QDir(m_path).filePath(relativePath)).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}
