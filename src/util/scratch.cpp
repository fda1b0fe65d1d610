#include "util/scratch.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/fileerror.h"
#include "util/paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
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

bool isLockName(const QByteArray &name)
{
    return name.endsWith(".lock") || name.endsWith(".rmlock");
}

bool entryExistsAt(int folderFd, const QByteArray &name)
{
    struct stat info;
    return ::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

QString randomName(int length)
{
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString name;
    for (int i = 0; i < length; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

/** The names in the folder open as folderFd, read through a handle of their own. */
QList<QByteArray> entryNames(int folderFd)
{
    QList<QByteArray> names;
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

PrivateFolder openScratchFolderHandle()
{
    // Below the cache folder everything is the scratch folder's: a link of
    // the user's own there is replaced by a real folder, which loses nothing.
    return PrivateFolder(
        getCacheBaseFolder(), { QStringLiteral("lumra"), QStringLiteral("Quillora"), QStringLiteral("scratch") }, true);
}

QString openScratchFolder(QString *reason)
{
    const PrivateFolder folder = openScratchFolderHandle();
    if (!folder.isValid() && reason)
        *reason = folder.errorString();
    return folder.path();
}

int cleanScratchFolder()
{
    const PrivateFolder scratch = openScratchFolderHandle();
    if (!scratch.isValid())
        return 0;
    const int fd = scratch.fd();
    const QList<QByteArray> names = entryNames(fd);
    int removed = 0;
    for (const QByteArray &name : names) {
        if (isLockName(name))
            continue;
        // Held by a running copy: its folder stays. Taken here, no copy can
        // take it until the entry is gone.
        EntryLock lock;
        if (!lock.take(fd, name + ".lock"))
            continue;
        if (deleteEntryAt(fd, name))
            ++removed;
        lock.removeAndRelease();
    }
    // Lock files left by copies that ended before they made their folder.
    for (const QByteArray &name : names) {
        if (!name.endsWith(".lock") || entryExistsAt(fd, name.chopped(5)))
            continue;
        EntryLock lock;
        if (lock.take(fd, name)) {
            lock.removeAndRelease();
            ++removed;
        }
    }
    return removed;
}

bool openNewFile(QFile &file)
{
    // A new file only (O_CREAT | O_EXCL): a link of that name, even one that
    // points nowhere, makes the open fail instead of being followed.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

ScratchArea::ScratchArea(const QString &kind) : m_scratch(openScratchFolderHandle())
{
    if (!m_scratch.isValid()) {
        m_error = m_scratch.errorString();
        return;
    }
    const QString scratch = m_scratch.path();
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString name = kind + QLatin1Char('-') + randomName(8);
        const QByteArray encoded = QFile::encodeName(name);
        // The lock comes first: a folder without one is a leftover to any
        // copy that starts meanwhile.
        EntryLock lock;
        int error = 0;
        if (!lock.create(m_scratch.fd(), encoded + ".lock", &error)) {
            if (error == EEXIST)
                continue;
            // Not allowed, or the lock file could not be written (a full
            // disk, a read-only folder): the system's own words.
            const QString problem = error == EACCES ? QString() : folderWriteProblem(scratch);
            m_error = msg(MessageId::ScratchFolderNotMade,
                { native(scratch), problem.isEmpty() ? systemReason(error ? error : EACCES) : problem });
            return;
        }
        if (::mkdirat(m_scratch.fd(), encoded.constData(), 0700) == 0) {
            m_lock = std::move(lock);
            m_name = encoded;
            m_path = scratch + name + QLatin1Char('/');
            return;
        }
        const int mkdirError = errno;
        lock.removeAndRelease();
        if (mkdirError != EEXIST) {
            m_error = msg(MessageId::ScratchFolderNotMade, { native(scratch + name), systemReason(mkdirError) });
            return;
        }
    }
    m_error = msg(MessageId::ScratchFolderNotMade, { native(scratch), systemReason(EEXIST) });
}

ScratchArea::~ScratchArea()
{
    // Through the open scratch folder: whatever stands at its path by now
    // is not touched.
    if (!m_path.isEmpty())
        deleteEntryAt(m_scratch.fd(), m_name);
    m_lock.removeAndRelease();
}
