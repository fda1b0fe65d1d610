// quillora-build PROJECT.xml -o OUT.apk
//
// Builds a wallpaper project into a signed, aligned APK with the same
// pipeline as the desktop program, printing its progress lines. Exits
// non-zero with the error text on failure.
#include "apk/apkoutput.h"
#include "apk/defaultpublish.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/jpegcodec.h"
#include "util/memory.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/scratch.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

// A reader that went away (quillora-build ... | head -1) only ends what is
// printed: the build goes on and writes its APK.
void printLine(FILE *stream, const QString &text)
{
    if (std::ferror(stream))
        return;
    std::fprintf(stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    // A closed output gives write errors, not the end of the build.
    std::signal(SIGPIPE, SIG_IGN);
    ignoreFileSizeSignal();
    QCoreApplication app(argc, argv);
    returnLargeBuffersAtOnce();
    QCoreApplication::setApplicationName(QStringLiteral("quillora-build"));
    QCoreApplication::setApplicationVersion(getVersionText().trimmed());
    QImageReader::setAllocationLimit(1024);
    JpegCodec::limitScanBuffers(qint64(1024) << 20);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds a Quillora wallpaper project into an Android APK."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("The wallpaper project file (.xml)."));
    const QCommandLineOption output({ QStringLiteral("o"), QStringLiteral("output") },
        QStringLiteral("Where to write the APK."), QStringLiteral("apk"));
    parser.addOption(output);
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(output)) {
        printLine(stderr, QStringLiteral("usage: quillora-build PROJECT.xml -o OUT.apk"));
        return 2;
    }
    const QString project = QFileInfo(parser.positionalArguments().first()).absoluteFilePath();
    const QString requested = parser.value(output);
    const QString apk = requested.isEmpty() ? QString() : QFileInfo(requested).absoluteFilePath();

    // The tool's templates, tools and language files are those of the
    // folder it is installed in.
    const QString programFolder = installedProgramFolder();
    // A language file older than the program leaves the newer messages in
    // the program's own English.
    MessageTable messages(languageFolderOf(programFolder));
    loadProgramMessages(messages, QStringLiteral("Language/English.lng"));
    const MessagesInstalled installed(&messages);
    if (const QString missing = missingLanguageFileText(messages); !missing.isEmpty()) {
        printLine(stderr, missing);
        return 1;
    }

    // What builds that were killed left in the scratch folder goes; what a
    // running copy (of this tool or of the program) holds stays.
    cleanScratchFolder();
    DefaultPublish::removeKeyStoreLeftovers();
    int status = 0;
    try {
        // The wallpaper is read into a model of this run; no settings of the
        // desktop program are read or written.
        WallpaperIdentity identity;
        QStringList leftOut;
        QStringList corrected;
        const ImageInfoList images = readProjectFile(project, identity, &leftOut, &corrected);
        Wallpaper wallpaper;
        wallpaper.reset(identity, images, project);
        for (const QString &line : leftOutPhotoLines(leftOut))
            printLine(stdout, msg(MessageId::PhotoLeftOutLine, { line }));
        for (const QString &line : corrected)
            printLine(stdout, msg(MessageId::ValueCorrectedLine, { line }));
        // A wallpaper whose every photo is gone is not built as an empty one.
        if (images.imageCount() == 0 && !leftOut.isEmpty()) {
            printLine(stderr,
                msg(MessageId::NoPhotoFound,
                    { QDir::toNativeSeparators(project), leftOutPhotoLines(leftOut).join(QLatin1Char('\n')) }));
            return 1;
        }
        // A wallpaper with no photo is none: nothing is built.
        const QStringList photoPaths = images.imagePaths();
        if (std::all_of(photoPaths.cbegin(), photoPaths.cend(), [](const QString &path) { return path.isEmpty(); })) {
            printLine(stderr, msg(MessageId::WallpaperHasNoPhoto, { QDir::toNativeSeparators(project) }));
            return 1;
        }
        // The output is checked before anything is built: a build never
        // ends by replacing one of its own inputs.
        const QString refusal = ApkOutput::checkTarget(
            requested.isEmpty() ? QString() : apk, QStringList{ project } + images.imagePaths(), programFolder);
        if (!refusal.isEmpty()) {
            printLine(stderr, refusal);
            return 1;
        }
        auto photos = std::make_unique<PhotoPublish>(
            programFolder, wallpaper.photos(), [](const QString &line) { printLine(stdout, line); },
            wallpaper.identity().phoneSettings());
        photos->setProposeFraming(wallpaper.identity().proposeFraming != 0);
        DefaultPublish driver(
            std::move(photos), wallpaper.identity(),
            [&apk, &status, &project, &images, &programFolder](const QString &packageFile, const QString &) {
                QString problem = ApkOutput::checkBuiltPackage(packageFile);
                if (problem.isEmpty())
                    problem = ApkOutput::placeBuiltPackage(
                        packageFile, apk, QStringList{ project } + images.imagePaths(), programFolder);
                QFile::remove(packageFile);
                if (!problem.isEmpty()) {
                    printLine(stderr, problem);
                    status = 1;
                }
            },
            [&status](const QString &text) {
                printLine(stderr, text);
                status = 1;
            });
        driver.publishApplication(QString());
    } catch (const QuilloraError &error) {
        printLine(stderr, error.message());
        status = 1;
    }
    if (status == 0)
        printLine(stdout, msg(MessageId::BuildApkWritten, { QDir::toNativeSeparators(apk) }));
    return status;
}
