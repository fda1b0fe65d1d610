#include "apk/apkpackager.h"

#include "util/error.h"
#include "util/fileerror.h"
#include "util/paths.h"
#include "util/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Resources are read in place from the APK on the device, so only the
// top-level files and the assets are compressed. The resource table is read
// in place too: a phone refuses to install an app that targets API level 30
// or later when its resources.arsc is compressed.
ZipMethod applicationEntryMethod(const QString &entryName)
{
    if (defaultZipMethod(entryName) == ZipMethod::Store || entryName == QLatin1String("resources.arsc"))
        return ZipMethod::Store;
    const int slash = entryName.indexOf(QLatin1Char('/'));
    if (slash < 0 || QStringView(entryName).left(slash) == QLatin1String("assets"))
        return ZipMethod::Deflate;
    return ZipMethod::Store;
}

} // namespace

QString zipApplication(const QString &workFolder, const QString &destApkPath, QString *reason)
{
    const QString folder = addTrailingBackslash(workFolder);
    QString archivePath;
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !extractFileName(destApkPath).isEmpty()) {
        archivePath = folder + extractFileName(destApkPath);
        // Entries of an earlier run must not survive into this one.
        if (QFileInfo::exists(archivePath))
            QFile::remove(archivePath);
        try {
            ZipWriter writer(archivePath);
            writer.addFolderTree(folder, folder, applicationEntryMethod);
            writer.commit();
        } catch (const QuilloraError &error) {
            // The caller reports the missing archive, with the reason.
            if (reason)
                *reason = nameFileSizeLimit(error.message());
        }
    }
    const QString destFolder = extractFilePath(destApkPath);
    if (!destFolder.isEmpty())
        QDir().mkpath(destFolder);
    return !archivePath.isEmpty() && QFileInfo(archivePath).isFile() ? archivePath : QString();
}
