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

bool refuse(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

} // namespace

bool OpenRegularFile(QFile &file, const QString &path, QString *reason)
{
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
        ::close(fd);
        return refuse(reason, Msg(MessageId::FileNotRegular));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(reason, file.errorString());
    }
    return true;
#else
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile())
        return refuse(reason, Msg(MessageId::FileNotRegular));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(reason, file.errorString());
    return true;
#endif
}
