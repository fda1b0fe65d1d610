#include "project/wallpaperpackage.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/imageinfo.h"
#include "project/xmlhelper.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Windows compares file names without regard to case, so entry names that
// differ only in case would meet on unpacking there.
QString nameKey(const QString &name)
{
    return name.toCaseFolded();
}

// An entry name every system can unpack: ZIP readers treat "\" and "/" as
// separators, and Windows refuses the other characters.
QString safeEntryName(const QString &fileName)
{
    static const QString invalid = QStringLiteral("/\\:*?\"<>|");
    QString name = fileName;
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || invalid.contains(c))
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// The same file listed twice (also by another spelling of its path) is packed once.
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The project file as it goes into the package: images that got another
// entry name are named by it. Written into folder; returns its path.
QString writePackageProjectCopy(
    const QString &projectFilePath, const QHash<QString, QString> &renamed, const QString &folder)
{
    XmlHelper helper(projectFilePath, XmlReadFile);
    // A bare name: the unpacked project finds it beside itself, never at an old place.
    rewritePhotoEntries(helper.getChildOfRoot(kWallpapersNode, 0),
        [&renamed](const QString &stored) { return std::optional<QString>(renamed.value(stored, stored)); });
    const QString copy = QDir(folder).filePath(QStringLiteral("project.xml"));
    helper.saveToFile(copy);
    return copy;
}

// The file inside root that an unpacked project's entry stands for: the
// entry's file name, or its folder and file name, in root; empty when root
// holds no such plain file. Where the photo lay on the exporting machine
// never counts.
QString unpackedImage(const QString &named, const QString &root, const QString &canonicalRoot)
{
    for (const QString &candidate : placesBesideProject(named, root)) {
        const QFileInfo info(candidate);
        if (info.isFile() && !info.isSymLink() && info.canonicalFilePath().startsWith(canonicalRoot + QLatin1Char('/')))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

// Points every photo entry of the unpacked project at its file inside the
// unpacked folder and removes the entries that name nothing there; returns
// what they named.
QStringList confineProjectImages(const QString &projectPath, const QString &folder)
{
    const QString root = addTrailingBackslash(QDir(folder).absolutePath());
    const QString canonicalRoot = QFileInfo(folder).canonicalFilePath();
    XmlHelper helper(projectPath, XmlReadFile);
    QStringList leftOut;
    rewritePhotoEntries(helper.getChildOfRoot(kWallpapersNode, 0), [&](const QString &named) -> std::optional<QString> {
        // An entry without a path names nothing anywhere: it stays as it is.
        if (named.isEmpty())
            return named;
        const QString inside = canonicalRoot.isEmpty() ? QString() : unpackedImage(named, root, canonicalRoot);
        if (!inside.isEmpty())
            return inside;
        if (!named.isEmpty())
            leftOut << named;
        return std::nullopt;
    });
    helper.saveToFile(projectPath);
    return leftOut;
}

bool isUsableImportFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link, even to an empty folder, would have the photos and the
    // project written wherever it leads.
    return !info.isSymLink() && info.isDir()
        && QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

QString packageProjectFilePath(const QString &packagePath, const QString &projectPath, const QString &applicationName)
{
    QString name = extractFileName(projectPath);
    if (projectPath.isEmpty() || name.isEmpty()) {
        QString stem = removeInvalidFileNameChars(applicationName).trimmed();
        if (stem.isEmpty())
            stem = QStringLiteral("wallpaper");
        name = stem + QStringLiteral(".xml");
    }
    return QDir(QFileInfo(packagePath).absolutePath()).filePath(name);
}

QStringList packageImageEntryNames(const QString &projectEntryName, const ImageInfoList &images)
{
    // A made-up name never takes the name of an image that comes later.
    QSet<QString> reserved{ nameKey(projectEntryName) };
    for (int i = 0; i < images.imageCount(); ++i)
        reserved.insert(nameKey(safeEntryName(QFileInfo(images.getImage(i).resourceImage()).fileName())));

    QSet<QString> used{ nameKey(projectEntryName) };
    QHash<QString, QString> entryOfFile;
    QStringList names;
    for (int i = 0; i < images.imageCount(); ++i) {
        const QString path = images.getImage(i).resourceImage();
        if (path.isEmpty()) {
            names << QString();
            continue;
        }
        const QString key = fileKey(path);
        if (const auto known = entryOfFile.constFind(key); known != entryOfFile.constEnd()) {
            names << known.value();
            continue;
        }
        // The file's own name: on systems where "\" is an ordinary character it is part of it.
        QString name = safeEntryName(QFileInfo(path).fileName());
        if (used.contains(nameKey(name))) {
            QString stem = fileNameWithoutExt(name);
            QString ext = extractFileExt(name);
            if (stem.isEmpty()) {
                stem = name;
                ext.clear();
            }
            QString candidate;
            for (int n = 2;; ++n) {
                candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
                if (!used.contains(nameKey(candidate)) && !reserved.contains(nameKey(candidate)))
                    break;
            }
            name = candidate;
        }
        used.insert(nameKey(name));
        entryOfFile.insert(key, name);
        names << name;
    }
    return names;
}

void exportWallpaperPackage(const QString &packagePath, const QString &projectFilePath, const ImageInfoList &images,
    const PackageProgress &progress)
{
    const QString projectEntry = safeEntryName(extractFileName(projectFilePath));
    const QStringList entries = packageImageEntryNames(projectEntry, images);
    // The same file listed twice is one entry.
    QSet<QString> distinct(entries.cbegin(), entries.cend());
    distinct.remove(QString());
    const qint64 total = 1 + distinct.size();
    if (progress)
        progress(0, total);

    // What the unpacked project would look for is the name after the last
    // "/" or "\"; images packed under another name are named by it instead.
    QHash<QString, QString> renamed;
    for (int i = 0; i < images.imageCount(); ++i) {
        const QString &path = images.getImage(i).resourceImage();
        if (!path.isEmpty() && entries.at(i) != extractFileName(path))
            renamed.insert(path, entries.at(i));
    }

    ZipWriter writer(packagePath);
    // Lives until the archive is written: the writer reads its files then.
    std::unique_ptr<QTemporaryDir> scratch;
    QString projectSource = projectFilePath;
    if (!renamed.isEmpty()) {
        scratch = std::make_unique<QTemporaryDir>();
        try {
            if (!scratch->isValid())
                throw QuilloraError(msg(MessageId::PackageNoTemporaryFolder, { scratch->errorString() }));
            projectSource = writePackageProjectCopy(projectFilePath, renamed, scratch->path());
        } catch (const QuilloraError &error) {
            throw QuilloraError(msg(MessageId::PackageProjectNotWritten, { native(packagePath), error.message() }));
        }
    }
    writer.addFile(projectSource, projectEntry, defaultZipMethod(projectEntry));
    QSet<QString> added;
    for (int i = 0; i < images.imageCount(); ++i) {
        const QString &entry = entries.at(i);
        // An entry without a path has no file to pack.
        if (entry.isEmpty() || added.contains(entry))
            continue;
        added.insert(entry);
        writer.addFile(images.getImage(i).resourceImage(), entry, defaultZipMethod(entry));
    }
    writer.commit();
    if (progress)
        progress(total, total);
}

QString defaultImportFolder(const QString &packagePath)
{
    const QFileInfo package(packagePath);
    QString stem = removeInvalidFileNameChars(fileNameWithoutExt(package.fileName())).trimmed();
    if (stem.isEmpty())
        stem = QStringLiteral("wallpaper");
    const QDir folder = package.absoluteDir();
    QString candidate = folder.filePath(stem);
    for (int n = 2; !isUsableImportFolder(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1 (%2)").arg(stem).arg(n));
    return candidate;
}

QString importWallpaperPackage(const QString &packagePath, const QString &targetFolder, QStringList *leftOut)
{
    const auto refuse = [&packagePath](const QString &reason) {
        throw QuilloraError(msg(MessageId::PackageNotImported, { native(packagePath), reason }));
    };
    if (targetFolder.isEmpty())
        refuse(msg(MessageId::PackageNoUnpackFolder));
    if (QFileInfo(targetFolder).isSymLink())
        refuse(msg(MessageId::PackageTargetIsLink, { native(targetFolder) }));
    if (!isUsableImportFolder(targetFolder))
        refuse(msg(MessageId::PackageTargetNotEmpty, { native(targetFolder) }));

    ZipReader reader(packagePath);
    QString projectEntry;
    qint64 projectSize = 0;
    for (const ZipEntryInfo &entry : reader.entries()) {
        const bool topLevel = !entry.name.contains(QLatin1Char('/')) && !entry.name.contains(QLatin1Char('\\'));
        if (topLevel && !entry.isFolder && entry.name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
            projectEntry = entry.name;
            projectSize = entry.size;
            break;
        }
    }
    if (projectEntry.isEmpty())
        refuse(msg(MessageId::PackageHoldsNoProject));
    // A project file is read whole into memory: one that could not be read
    // is refused before anything is unpacked, and counted as it unpacks.
    if (projectSize > XmlHelper::MaxFileBytes) {
        refuse(msg(MessageId::PackageProjectTooLarge, { projectEntry, XmlHelper::MaxFileBytes >> 20 }));
    }
    ZipExtractLimits limits;
    limits.maxEntryBytes.insert(projectEntry, XmlHelper::MaxFileBytes);

    const bool folderExisted = QFileInfo::exists(targetFolder);
    reader.extractAll(targetFolder, limits);
    const QString project = QDir::cleanPath(QDir(targetFolder).absoluteFilePath(projectEntry));
    try {
        const QStringList dropped = confineProjectImages(project, targetFolder);
        if (leftOut)
            *leftOut = dropped;
    } catch (const QuilloraError &error) {
        // What was unpacked goes again: the folder was empty or missing before.
        deleteFolderTree(targetFolder);
        if (folderExisted)
            QDir().mkdir(targetFolder);
        refuse(error.message());
    }
    return project;
}
