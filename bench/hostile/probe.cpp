// hostile_probe PROGRAM_FOLDER COMMAND ARGS...
//
// Runs one of the core's file operations the way the desktop program does,
// for the hostile-input replay (bench/hostile/run.py):
//   import PACKAGE           unpacks beside the package and reads the project
//   export PROJECT PACKAGE   the output check, then the package export
//   settings STEM            loads STEM.xml as the settings, keeping a damaged
//                            one aside, and saves the package defaults
//   project PROJECT          reads a project file
//   thumbnail PHOTO          reads the photo's thumbnail as the photo list
//                            does, through the user's thumbnail cache
// Exit 0 on success, 1 with the program's message on stderr when refused.
#include "apk/apkoutput.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/userconfig.h"
#include "project/wallpaperpackage.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/scratch.h"
#include "util/thumbnailcache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <cstdio>

namespace {

// Writes the text in the local 8-bit encoding with a newline, so messages reach the replay as one
// line each.
void print(FILE *stream, const QString &text)
{
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
}

void printPhotos(const ImageInfoList &images, const QStringList &leftOut)
{
    // The count comes first; each left-out photo then gets one line worded by the loaded message
    // table.
    print(stdout, QStringLiteral("photos: %1").arg(images.imageCount()));
    for (const QString &line : leftOutPhotoLines(leftOut))
        print(stdout, msg(MessageId::PhotoLeftOutLine, { line }));
}

// The identity read from the file is not used. The result is always 0: a failure that is thrown as
// QuilloraError ends in main's catch, which exits 1.
int readProject(const QString &path)
{
    WallpaperIdentity identity;
    QStringList leftOut;
    const ImageInfoList images = readProjectFile(path, identity, &leftOut);
    printPhotos(images, leftOut);
    return 0;
}

// The 256 x 256 box is the one the photo list asks for. A null thumbnail is turned into a
// QuilloraError that carries the reader's message, so main prints that message and exits 1.
int readThumbnail(const QString &photo)
{
    const ThumbnailCache cache;
    QString error;
    const QImage thumbnail = readCachedThumbnail(cache, photo, QSize(256, 256), &error);
    if (thumbnail.isNull())
        throw QuilloraError(error);
    print(stdout, QStringLiteral("thumbnail: %1 x %2").arg(thumbnail.width()).arg(thumbnail.height()));
    return 0;
}

int importPackage(const QString &package)
{
    QStringList leftOut;
    // The package is unpacked into the folder that defaultImportFolder derives from the package,
    // next to it.
    const QString project = importWallpaperPackage(package, defaultImportFolder(package), &leftOut);
    print(stdout, QStringLiteral("project: %1").arg(project));
    for (const QString &named : leftOut)
        print(stdout, QStringLiteral("left out: %1").arg(named));
    // The project just unpacked is read again, so a replay also tests reading what the import
    // wrote.
    return readProject(project);
}

int exportPackage(const QString &programFolder, const QString &project, const QString &package)
{
    WallpaperIdentity identity;
    const ImageInfoList images = readProjectFile(project, identity);
    // The check is given the project and every one of its photo paths. A non-empty refusal stops
    // the export before any file is written.
    const QString refusal =
        ApkOutput::checkTarget(package, QStringList{ project } + images.imagePaths(), programFolder);
    if (!refusal.isEmpty()) {
        print(stderr, refusal);
        return 1;
    }
    ScratchArea area(QStringLiteral("export"));
    if (!area.isValid()) {
        print(stderr, area.errorString());
        return 1;
    }
    // A copy of the project is written in the scratch area under the name packageProjectFilePath
    // gives it, and the export packs that copy. The project file given on the command line is
    // never written.
    const QString projectFile = area.path() + extractFileName(packageProjectFilePath(package, project, identity.label));
    writeProjectFile(projectFile, identity, images);
    exportWallpaperPackage(package, projectFile, images);
    return 0;
}

int loadSettings(const QString &stem)
{
    User settings(stem);
    // A non-empty result names where a damaged settings file was kept aside.
    const QString aside = settings.loadConfigsKeepingDamaged();
    if (!aside.isEmpty())
        print(stdout, QStringLiteral("kept aside: %1").arg(aside));
    // The package identity is reset before saving, so the saved file holds the package defaults.
    settings.resetPackageIdentity(QStringLiteral("PROBE"));
    const QStringList notStored = settings.saveConfigs();
    if (!notStored.isEmpty()) {
        print(stderr, QStringLiteral("not stored: %1").arg(notStored.join(QStringLiteral(", "))));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // QImageReader counts this limit in megabytes.
    QImageReader::setAllocationLimit(1024);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // At least a program folder, a command and one file are needed.
    if (args.size() < 3) {
        print(stderr,
            QStringLiteral("usage: hostile_probe PROGRAM_FOLDER import|export|settings|project|thumbnail FILE..."));
        return 2;
    }
    const QString programFolder = args[0];
    // Loading the English message table makes refusals read as the program's own text. installed
    // keeps the table in use for the rest of main.
    MessageTable messages(languageFolderOf(programFolder));
    loadMessageTable(messages, kHighestMessage, QStringLiteral("Language/English.lng"), QStringLiteral("Strings"));
    const MessagesInstalled installed(&messages);
    const QString command = args[1];
    // Relative arguments are made absolute. A missing index gives an empty string.
    const auto path = [&args](int i) { return QFileInfo(args.value(i)).absoluteFilePath(); };
    cleanScratchFolder();
    try {
        if (command == QLatin1String("import"))
            return importPackage(path(2));
        // An export with other than exactly two files falls through to "unknown command" and exits
        // 2.
        if (command == QLatin1String("export") && args.size() == 4)
            return exportPackage(programFolder, path(2), path(3));
        if (command == QLatin1String("settings"))
            return loadSettings(path(2));
        if (command == QLatin1String("project"))
            return readProject(path(2));
        if (command == QLatin1String("thumbnail"))
            return readThumbnail(path(2));
    } catch (const QuilloraError &error) {
        print(stderr, error.message());
        return 1;
    }
    print(stderr, QStringLiteral("unknown command %1").arg(command));
    return 2;
}
