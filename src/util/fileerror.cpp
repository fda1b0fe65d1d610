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
#include <cstring>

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

QString bestReason(const QString &path, const QStringList &reasons, int savedErrno)
{
    if (savedErrno == ENOSPC || savedErrno == EDQUOT)
        return Msg(MessageId::DiskFull);
    for (const QString &reason : reasons) {
        if (namesFullDisk(reason))
            return Msg(MessageId::DiskFull);
    }
    for (const QString &reason : reasons) {
        if (!IsUnknownReason(reason))
            return reason;
    }
    if (savedErrno != 0)
        return systemReason(savedErrno);
    if (diskNearlyFull(path))
        return Msg(MessageId::DiskFull);
    return reasons.isEmpty() ? QString() : reasons.last();
}

} // namespace

bool IsUnknownReason(const QString &reason)
{
    static const QString unknown = QFile().errorString();
    return reason.trimmed().isEmpty() || reason == unknown || reason == QLatin1String("Unknown error");
}

QString WriteFailureReason(const QFileDevice &file, const QString &otherReason, int savedErrno)
{
    return bestReason(file.fileName(), { otherReason, file.errorString() }, savedErrno);
}

QString PathFailureReason(const QString &path, int savedErrno)
{
    return bestReason(path, {}, savedErrno);
}

QString FolderWriteProblem(const QString &folder)
{
    errno = 0;
    if (!QDir().mkpath(folder)) {
        const int number = errno;
        return PathFailureReason(folder, number != 0 ? number : EACCES);
    }
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quillora-probe-XXXXXX")));
    if (!probe.open())
        return WriteFailureReason(probe);
    // A folder with room for no more than the name of a file is full.
    if (probe.write(QByteArray(4096, '\0')) != 4096 || !probe.flush())
        return WriteFailureReason(probe, QString(), ENOSPC);
    return QString();
}

bool CommitSaveFile(QSaveFile &file)
{
    if (!file.flush())
        return false; // the temporary file goes with the object
    return file.commit();
}
