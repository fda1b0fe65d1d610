#include "apk/apkoutput.h"

#include "apk/defaultpublish.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/paths.h"
#include "util/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace ApkOutput {

namespace {

/** The file a path names once links are resolved; the path itself when nothing exists there. */
QString resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

/**
 * Where a path would lead once it exists: the nearest folder of it that
 * exists, with its links resolved, and the rest of the path below it.
 */
QString resolvedPlace(const QString &path)
{
    QString rest;
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        const QString name = QFileInfo(existing).fileName();
        rest = rest.isEmpty() ? name : name + QLatin1Char('/') + rest;
        existing = parent;
    }
}

/** Whether the link at path is the user's own (or the system's) to follow. */
bool ownLink(const QString &path)
{
    struct stat link;
    if (::lstat(QFile::encodeName(path).constData(), &link) != 0)
        return false;
    return link.st_uid == ::geteuid() || link.st_uid == 0;
}

} // namespace

QString checkTarget(const QString &target, const QStringList &inputs, const QString &programFolder)
{
    if (target.trimmed().isEmpty())
        return msg(MessageId::ApkTargetNoName);
    const QFileInfo info(target);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (target.endsWith(QLatin1Char('/')) || info.isDir())
        return msg(MessageId::ApkTargetIsFolder, { shown });
    // The program's own files, whether they exist yet or not: the key that
    // signs the user's wallpapers, and the work folder that every start
    // empties.
    const QString place = resolvedPlace(target);
    for (const QString &keyStore : { DefaultPublish::userKeyStore(), DefaultPublish::defaultKeyStore(programFolder) }) {
        if (resolvedPlace(keyStore) == place)
            return msg(MessageId::OutputIsKeyStore, { shown });
    }
    const QString scratch = resolvedPlace(getScratchFolder());
    if (place == scratch || place.startsWith(scratch + QLatin1Char('/')))
        return msg(MessageId::OutputInWorkFolder, { shown });
    // A link someone else put where the output goes (a shared folder such
    // as /tmp) is never followed: it could lead to any file of the user's.
    if (info.isSymLink() && !ownLink(target))
        return msg(MessageId::OutputLinkOfOtherUser, { shown });
    if (info.exists() || info.isSymLink()) {
        // A link is followed to judge what would be replaced; a dangling
        // link, a pipe or a device is not something to write an APK over.
        if (!info.exists() || !info.isFile())
            return msg(MessageId::ApkTargetNotRegular, { shown });
        const QString replaced = resolved(target);
        for (const QString &input : inputs) {
            if (!input.isEmpty() && resolved(input) == replaced)
                return msg(MessageId::ApkTargetIsInput, { shown });
        }
    }
    // A folder that does not exist yet is made when the package is placed,
    // not now, so that a build that fails leaves nothing behind; until then
    // the nearest folder that exists must take new entries.
    QString folder = info.absolutePath();
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    if (!QFileInfo(folder).isDir())
        return msg(MessageId::ApkTargetFolderNotWritable,
            { QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(ENOTDIR)) });
    // Permissions alone do not tell (read-only mounts, ACLs): try it.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quillora-XXXXXX.tmp")));
    if (!probe.open())
        return msg(MessageId::ApkTargetFolderNotWritable, { QDir::toNativeSeparators(folder), probe.errorString() });
    return QString();
}

QString checkBuiltPackage(const QString &apk)
{
    const QString shown = QDir::toNativeSeparators(apk);
    try {
        ZipReader archive(apk);
        bool manifest = false;
        bool classes = false;
        for (const ZipEntryInfo &entry : archive.entries()) {
            manifest = manifest || (entry.name == QLatin1String("AndroidManifest.xml") && entry.size > 0);
            classes = classes || (entry.name == QLatin1String("classes.dex") && entry.size > 0);
        }
        if (!manifest)
            return msg(MessageId::ApkIncomplete, { shown, QStringLiteral("AndroidManifest.xml") });
        if (!classes)
            return msg(MessageId::ApkIncomplete, { shown, QStringLiteral("classes.dex") });
    } catch (const QuilloraError &error) {
        return msg(MessageId::ApkIncomplete, { shown, error.message() });
    }
    return QString();
}

QString placeBuiltPackage(
    const QString &builtApk, const QString &target, const QStringList &inputs, const QString &programFolder)
{
    // A build takes a while: the target is judged again as it is now, just
    // before it is written.
    if (const QString refusal = checkTarget(target, inputs, programFolder); !refusal.isEmpty())
        return refusal;
    return copyBuiltPackage(builtApk, target);
}

QString copyBuiltPackage(const QString &builtApk, const QString &target)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath());
    QFile source(builtApk);
    if (!source.open(QIODevice::ReadOnly))
        return msg(MessageId::ApkNotWritten, { shown, source.errorString() });
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        return msg(MessageId::ApkTargetFolderNotWritable,
            { QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(errno)) });
    QSaveFile copy(target);
    // Writing through a link would replace the link with a file; the file
    // at the end of its links, the one checked before the build, is what the
    // user named.
    if (QFileInfo(target).isSymLink())
        copy.setFileName(resolved(target));
    if (!copy.open(QIODevice::WriteOnly))
        return msg(MessageId::ApkNotWritten, { shown, writeFailureReason(copy) });
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0) {
            copy.cancelWriting();
            return msg(MessageId::ApkNotWritten, { shown, source.errorString() });
        }
        if (got == 0)
            break;
        if (copy.write(buffer.constData(), got) != got) {
            const QString reason = writeFailureReason(copy);
            copy.cancelWriting();
            return msg(MessageId::ApkNotWritten, { shown, reason });
        }
    }
    // commitSaveFile flushes first: a disk that refuses the last buffered
    // bytes must not leave a cut-off APK under the target's name.
    if (!commitSaveFile(copy))
        return msg(MessageId::ApkNotWritten, { shown, writeFailureReason(copy) });
    return QString();
}

} // namespace ApkOutput
