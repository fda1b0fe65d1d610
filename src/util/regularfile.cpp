/*
 * Decides whether a path names a regular file and opens it for reading only if so. On Unix,
 * fileKindProblem stats the path, following links, and after ENOENT uses lstat to tell a dangling
 * link from a missing name. openRegularFile opens without blocking and checks the opened
 * descriptor with fstat before handing it to the QFile. Elsewhere both use QFileInfo. The reasons
 * are user-facing text, and an empty reason means a regular file.
 */
#include "util/regularfile.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Always returns false, so callers can write "return refuse(...)"; reason may be null.
bool refuse(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

#ifdef Q_OS_UNIX
QString kindProblem(mode_t mode)
{
    if (S_ISREG(mode))
        return QString();
    if (S_ISDIR(mode))
        return msg(MessageId::ReasonIsFolder);
    if (S_ISFIFO(mode))
        return msg(MessageId::ReasonIsPipe);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return msg(MessageId::ReasonIsDevice);
    if (S_ISSOCK(mode))
        return msg(MessageId::ReasonIsSocket);
    return msg(MessageId::FileNotRegular);
}
#endif

} // namespace

QString fileKindProblem(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::stat(name.constData(), &status) == 0)
        return kindProblem(status.st_mode);
    // stat follows links, so ENOENT can come from a link whose target is gone; lstat on the name
    // itself tells that case apart.
    if (errno == ENOENT && ::lstat(name.constData(), &status) == 0 && S_ISLNK(status.st_mode))
        return msg(MessageId::ReasonLinkToNothing);
    return errno == ENOENT ? msg(MessageId::ReasonMissing) : QString::fromLocal8Bit(std::strerror(errno));
#else
    const QFileInfo info(path);
    if (info.isFile())
        return QString();
    if (info.isDir())
        return msg(MessageId::ReasonIsFolder);
    return info.exists() ? QStringLiteral("it is not a regular file") : msg(MessageId::ReasonMissing);
#endif
}

bool openRegularFile(QFile &file, const QString &path, QString *reason)
{
    // Closing first lets a QFile that is already open be reused for the new path.
    if (file.isOpen())
        file.close();
#ifdef Q_OS_UNIX
    // Opened without waiting, so a FIFO cannot block; judged by what was
    // opened, so nothing can be swapped in between the check and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refuse(reason, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const QString kind = kindProblem(status.st_mode);
        ::close(fd);
        return refuse(reason, kind.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : kind);
    }
    // Non-blocking only mattered for the open, so it is cleared to make reads wait normally; if
    // F_GETFL fails, the flag stays.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // AutoCloseHandle makes the QFile close fd when it closes; if the open fails, fd was not taken
    // and is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(reason, file.errorString());
    }
    return true;
#else
    // A missing path falls through to open, so its reason is QFile's own error text.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return refuse(reason, fileKindProblem(path));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(reason, file.errorString());
    return true;
#endif
}
