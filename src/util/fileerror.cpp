#include "util/fileerror.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>

namespace {

// Less free space than this, with a write that failed for no stated
// reason: the disk is what is full. A short write sets no error text, and
// the system's error number has been overwritten by then.
constexpr qint64 kNearlyFullBytes = qint64(1) << 20;

QString systemReason(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

bool namesFullDisk(const QString &reason)
{
    return reason.contains(systemReason(ENOSPC), Qt::CaseInsensitive)
        || reason.contains(systemReason(EDQUOT), Qt::CaseInsensitive);
}

/** The nearest folder of path that exists: where its free space is measured. */
QString existingFolder(const QString &path)
{
    QFileInfo info(QFileInfo(path).absoluteFilePath());
    QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

bool diskNearlyFull(const QString &path)
{
    const QStorageInfo storage(existingFolder(path));
    return storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0
        && storage.bytesAvailable() < kNearlyFullBytes;
}

// The file-size limit in words, with the limit itself: "File too large"
// alone reads as a fault of the file.
QString fileSizeLimitReason()
{
    rlimit limit{};
    const bool known = getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    return msg(
        MessageId::FileSizeLimitReached, { known ? QString::number(quint64(limit.rlim_cur)) : QStringLiteral("?") });
}

QString bestReason(const QString &path, const QStringList &reasons, int savedErrno)
{
    if (savedErrno == ENOSPC || savedErrno == EDQUOT)
        return msg(MessageId::DiskFull);
    if (savedErrno == EFBIG)
        return fileSizeLimitReason();
    for (const QString &reason : reasons) {
        if (reason.contains(systemReason(EFBIG), Qt::CaseInsensitive))
            return fileSizeLimitReason();
    }
    for (const QString &reason : reasons) {
        if (namesFullDisk(reason))
            return msg(MessageId::DiskFull);
    }
    for (const QString &reason : reasons) {
        if (!isUnknownReason(reason))
            return reason;
    }
    if (savedErrno != 0)
        return systemReason(savedErrno);
    if (diskNearlyFull(path))
        return msg(MessageId::DiskFull);
    // A write that failed for no stated reason (a buffered one: the
    // system's error number is gone by then) in a session with a file-size
    // limit: the limit is what it met.
    if (rlimit limit{}; getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return fileSizeLimitReason();
    return reasons.isEmpty() ? QString() : reasons.last();
}

} // namespace

QString nameFileSizeLimit(const QString &text)
{
    if (!text.contains(systemReason(EFBIG), Qt::CaseInsensitive))
        return text;
    return text.trimmed() + QLatin1Char('\n') + fileSizeLimitReason();
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool isUnknownReason(const QString &reason)
{
    static const QString unknown = QFile().errorString();
    return reason.trimmed().isEmpty() || reason == unknown || reason == QLatin1String("Unknown error");
}

QString writeFailureReason(const QFileDevice &file, const QString &otherReason, int savedErrno)
{
    return bestReason(file.fileName(), { otherReason, file.errorString() }, savedErrno);
}

QString pathFailureReason(const QString &path, int savedErrno)
{
    return bestReason(path, {}, savedErrno);
}

QString folderWriteProblem(const QString &folder)
{
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int number = errno;
        return pathFailureReason(folder, number != 0 ? number : EACCES);
    }
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quillora-probe-XXXXXX")));
    if (!probe.open())
        return writeFailureReason(probe);
    // A folder with room for no more than the name of a file is full.
    if (probe.write(QByteArray(4096, '\0')) != 4096 || !probe.flush())
        return writeFailureReason(probe, QString(), ENOSPC);
    return QString();
}

bool commitSaveFile(QSaveFile &file)
{
    if (!file.flush())
        return false; // the temporary file goes with the object
    return file.commit();
}
