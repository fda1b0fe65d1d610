#include "util/scratch.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/fileerror.h"
#include "util/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isLockName(const QString &name)
{
    return name.endsWith(QLatin1String(".lock")) || name.endsWith(QLatin1String(".rmlock"));
}

// True when something (a link included) has this name.
bool entryExists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString randomName(int length)
{
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString name;
    for (int i = 0; i < length; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// A lock that tells whether a running copy holds an entry: taken here only
// when the copy that held it has ended (or never took it).
std::unique_ptr<QLockFile> takeLock(const QString &lockPath)
{
    auto lock = std::make_unique<QLockFile>(lockPath);
    // A lock is free only when its process has ended, however old it is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

} // namespace

QString OpenScratchFolder(QString *reason)
{
    const QString folder = GetScratchFolder();
    const QString bare = RemoveTrailingBackslash(folder);
    const QByteArray name = QFile::encodeName(bare);
    const auto refuse = [&](int id, int error = 0) {
        if (reason)
            *reason = error ? Msg(id, { native(bare), systemReason(error) }) : Msg(id, { native(bare) });
        return QString();
    };
    // The folders above it, made one by one so that a failure has its reason.
    const QStringList parts = ExtractFilePath(bare).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString above;
    for (const QString &part : parts) {
        above += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(above).constData(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            if (!QFileInfo(above).isDir())
                return refuse(MessageId::ScratchFolderNotMade, error);
        }
    }
    struct stat info;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 3)
            return refuse(MessageId::ScratchFolderNotMade, EAGAIN);
        if (::lstat(name.constData(), &info) != 0) {
            if (errno != ENOENT)
                return refuse(MessageId::ScratchFolderNotMade, errno);
            if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
                return refuse(MessageId::ScratchFolderNotMade, errno);
            continue;
        }
        if (!S_ISLNK(info.st_mode))
            break;
        // A link is never followed: the folder it points to may be anyone's.
        // One of this user's own is replaced by a real folder.
        if (info.st_uid != ::geteuid())
            return refuse(MessageId::ScratchFolderOfAnotherUser);
        if (::unlink(name.constData()) != 0)
            return refuse(MessageId::ScratchFolderNotMade, errno);
    }
    if (!S_ISDIR(info.st_mode))
        return refuse(MessageId::ScratchFolderNotAFolder);
    if (info.st_uid != ::geteuid())
        return refuse(MessageId::ScratchFolderOfAnotherUser);
    if ((info.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return refuse(MessageId::ScratchFolderNotMade, errno);
    return folder;
}

int CleanScratchFolder()
{
    const QString folder = OpenScratchFolder();
    if (folder.isEmpty())
        return 0;
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString &name : names) {
        if (isLockName(name))
            continue;
        // Held by a running copy: its folder stays. Taken here, no copy can
        // take it until the entry is gone.
        const std::unique_ptr<QLockFile> lock = takeLock(folder + name + QStringLiteral(".lock"));
        if (!lock)
            continue;
        struct stat info;
        const QString path = folder + name;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        const bool gone = S_ISDIR(info.st_mode) ? DeleteFolderTree(path) : QFile::remove(path);
        if (gone)
            ++removed;
    }
    // Lock files left by copies that ended before they made their folder.
    for (const QString &name : names) {
        if (!name.endsWith(QLatin1String(".lock")) || entryExists(folder + name.chopped(5)))
            continue;
        if (takeLock(folder + name))
            ++removed;
    }
    return removed;
}

bool OpenNewFile(QFile &file)
{
    // A new file only (O_CREAT | O_EXCL): a link of that name, even one that
    // points nowhere, makes the open fail instead of being followed.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

ScratchArea::ScratchArea(const QString &kind)
{
    QString reason;
    const QString scratch = OpenScratchFolder(&reason);
    if (scratch.isEmpty()) {
        m_error = reason;
        return;
    }
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString path = scratch + kind + QLatin1Char('-') + randomName(8);
        // The lock comes first: a folder without one is a leftover to any
        // copy that starts meanwhile.
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0)) {
            if (lock->error() == QLockFile::LockFailedError)
                continue;
            // Not allowed, or the lock file could not be written (a full
            // disk, a read-only folder): the system's own words.
            const QString problem =
                lock->error() == QLockFile::PermissionError ? QString() : FolderWriteProblem(scratch);
            m_error = Msg(MessageId::ScratchFolderNotMade,
                { native(scratch), problem.isEmpty() ? systemReason(EACCES) : problem });
            return;
        }
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) {
            m_lock = std::move(lock);
            m_path = AddTrailingBackslash(path);
            return;
        }
        if (errno != EEXIST) {
            m_error = Msg(MessageId::ScratchFolderNotMade, { native(path), systemReason(errno) });
            return;
        }
    }
    m_error = Msg(MessageId::ScratchFolderNotMade, { native(scratch), systemReason(EEXIST) });
}

ScratchArea::~ScratchArea()
{
    if (!m_path.isEmpty())
        DeleteFolderTree(m_path);
    m_lock.reset();
}
