#include "util/privatefolder.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/**
 * Why others could change what the folder with this status holds: only the
 * user and the system may own it, and only they may add, rename or remove
 * its entries, unless each owner may remove only their own (the sticky
 * bit of /tmp). A folder of the user's own that its group may write is
 * taken as the user's: on systems with a group per user, only the user is
 * in it.
 */
int openToOthers(const struct stat &info)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return MessageId::ReasonOtherUsersFolder;
    if (info.st_mode & S_ISVTX)
        return 0;
    if ((info.st_mode & S_IWOTH) || ((info.st_mode & S_IWGRP) && info.st_uid != ::geteuid()))
        return MessageId::ReasonOpenToOthers;
    return 0;
}

} // namespace

PrivateFolder::PrivateFolder(const QString &base, const QStringList &below, bool replaceLinks)
{
    const QString resolved = makeBaseFolder(base);
    if (resolved.isEmpty() || !checkOnlyUserCanChange(resolved))
        return;
    int fd = ::open(QFile::encodeName(resolved).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        fail(resolved, systemReason(errno));
        return;
    }
    QString path = resolved == QLatin1String("/") ? QString() : resolved;
    for (int i = 0; i < below.size(); ++i) {
        path += QLatin1Char('/') + below.at(i);
        const int child = openChildFolder(fd, below.at(i), path, replaceLinks);
        ::close(fd);
        fd = child;
        if (fd < 0 || !checkOpenedAndRestrict(fd, path, i == below.size() - 1))
            return;
    }
    m_fd = fd;
    m_path = addTrailingBackslash(path.isEmpty() ? QStringLiteral("/") : path);
}

QString PrivateFolder::makeBaseFolder(const QString &base)
{
    const QString bare = removeTrailingBackslash(QDir::cleanPath(base));
    if (bare.isEmpty() || !QDir::isAbsolutePath(bare)) {
        fail(base, systemReason(ENOENT));
        return QString();
    }
    // The base folder is the user's own choice and may be reached through
    // links; missing parts of it are made private.
    QString above;
    for (const QString &part : bare.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        above += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(above).constData(), 0700) != 0 && errno != EEXIST) {
            const int error = errno;
            if (!QFileInfo(above).isDir()) {
                fail(above, systemReason(error));
                return QString();
            }
        }
    }
    char *real = ::realpath(QFile::encodeName(bare).constData(), nullptr);
    if (!real) {
        fail(bare, systemReason(errno));
        return QString();
    }
    const QString resolved = QFile::decodeName(real);
    std::free(real);
    return resolved;
}

bool PrivateFolder::checkOnlyUserCanChange(const QString &resolved)
{
    // Every folder from the root down to the base: a folder that someone
    // else may change lets them swap anything below it.
    QString step;
    const QStringList steps = resolved.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = -1; i < steps.size(); ++i) {
        step = i < 0 ? QStringLiteral("/") : step + (i == 0 ? QString() : QStringLiteral("/")) + steps.at(i);
        struct stat info;
        if (::lstat(QFile::encodeName(step).constData(), &info) != 0)
            return fail(step, systemReason(errno));
        if (const int reason = openToOthers(info))
            return fail(step, msg(reason));
    }
    return true;
}

int PrivateFolder::openChildFolder(int folderFd, const QString &name, const QString &path, bool replaceLinks)
{
    const QByteArray encoded = QFile::encodeName(name);
    // A folder made, or a link removed, is looked at again: someone may
    // have put something else there meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat info;
        if (::fstatat(folderFd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || (::mkdirat(folderFd, encoded.constData(), 0700) != 0 && errno != EEXIST)) {
                fail(path, systemReason(errno));
                return -1;
            }
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            // What a link points to may be anyone's: it is never entered.
            if (!replaceLinks || info.st_uid != ::geteuid()) {
                fail(path, msg(MessageId::ReasonIsLink));
                return -1;
            }
            if (::unlinkat(folderFd, encoded.constData(), 0) != 0 && errno != ENOENT) {
                fail(path, systemReason(errno));
                return -1;
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            fail(path, msg(MessageId::ReasonNotAFolder));
            return -1;
        }
        const int child = ::openat(folderFd, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0)
            return child;
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
            fail(path, systemReason(errno));
            return -1;
        }
    }
    fail(path, systemReason(EAGAIN));
    return -1;
}

bool PrivateFolder::checkOpenedAndRestrict(int fd, const QString &path, bool last)
{
    // Judged by what was opened: nothing can be swapped in between.
    const auto refuse = [&](const QString &reason) {
        ::close(fd);
        return fail(path, reason);
    };
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))
        return refuse(msg(MessageId::ReasonNotAFolder));
    if (info.st_uid != ::geteuid())
        return refuse(msg(MessageId::ReasonOtherUsersFolder));
    // The last folder is the user's alone; those on the way lose only what
    // lets others change them.
    const mode_t wanted = last ? mode_t(0700) : mode_t(info.st_mode & 07777 & ~mode_t(022));
    if ((info.st_mode & 07777) != wanted && ::fchmod(fd, wanted) != 0)
        return refuse(systemReason(errno));
    return true;
}

PrivateFolder::~PrivateFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

PrivateFolder::PrivateFolder(PrivateFolder &&other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_error(std::move(other.m_error))
{
    other.m_fd = -1;
}

PrivateFolder &PrivateFolder::operator=(PrivateFolder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        other.m_fd = -1;
    }
    return *this;
}

bool PrivateFolder::fail(const QString &folder, const QString &reason)
{
    m_error = msg(MessageId::FolderNotPrivate, { QDir::toNativeSeparators(folder), reason });
    return false;
}

// ---------------------------------------------------------------------------

EntryLock::~EntryLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

EntryLock::EntryLock(EntryLock &&other) noexcept
    : m_folderFd(other.m_folderFd), m_name(std::move(other.m_name)), m_fd(other.m_fd)
{
    other.m_fd = -1;
}

EntryLock &EntryLock::operator=(EntryLock &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_folderFd = other.m_folderFd;
        m_name = std::move(other.m_name);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

bool EntryLock::lockAndCheck(int fd)
{
    // The lock counts only while the name still leads to the file that is
    // locked: one removed by its last holder meanwhile guards nothing.
    struct stat locked;
    struct stat named;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &locked) != 0
        || ::fstatat(m_folderFd, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || locked.st_dev != named.st_dev
        || locked.st_ino != named.st_ino) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool EntryLock::create(int folderFd, const QByteArray &lockName, int *errorNumber)
{
    m_folderFd = folderFd;
    m_name = lockName;
    const int fd = ::openat(folderFd, lockName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errorNumber)
            *errorNumber = errno;
        return false;
    }
    if (!lockAndCheck(fd)) {
        if (errorNumber)
            *errorNumber = EEXIST;
        return false;
    }
    return true;
}

bool EntryLock::take(int folderFd, const QByteArray &lockName)
{
    m_folderFd = folderFd;
    m_name = lockName;
    const int fd = ::openat(folderFd, lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0 && lockAndCheck(fd);
}

void EntryLock::removeAndRelease()
{
    if (m_fd < 0)
        return;
    ::unlinkat(m_folderFd, m_name.constData(), 0);
    ::close(m_fd);
    m_fd = -1;
}

// ---------------------------------------------------------------------------

bool readFolderEntry(int folderFd, const QByteArray &name, qint64 maxBytes, QByteArray *data)
{
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool fine =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_size <= maxBytes;
    if (fine) {
        data->resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (fine && done < data->size()) {
            const ssize_t got = ::read(fd, data->data() + done, size_t(data->size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            fine = got > 0;
            done += fine ? qsizetype(got) : 0;
        }
    }
    ::close(fd);
    if (!fine)
        data->clear();
    return fine;
}

bool writeFolderEntry(int folderFd, const QByteArray &name, const QByteArray &data, QString *error)
{
    const auto failed = [error](int number) {
        if (error)
            *error = systemReason(number);
        return false;
    };
    // A name of this process's own beside the entry: hidden, and never one
    // that another writer picks at the same time.
    static std::atomic<unsigned> counter{ 0 };
    const QByteArray temporary =
        '.' + name + '.' + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(counter++) + ".tmp";
    const int fd =
        ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(errno);
    int problem = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    for (qsizetype done = 0; problem == 0 && done < data.size();) {
        const ssize_t put = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            problem = put < 0 ? errno : ENOSPC;
        else
            done += qsizetype(put);
    }
    if (::close(fd) != 0 && problem == 0)
        problem = errno;
    if (problem == 0 && ::renameat(folderFd, temporary.constData(), folderFd, name.constData()) != 0)
        problem = errno;
    if (problem != 0) {
        ::unlinkat(folderFd, temporary.constData(), 0);
        return failed(problem);
    }
    return true;
}
