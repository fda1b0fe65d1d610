/*
 * Runs the command-line build as a child process on projects written into temporary folders. It
 * checks the build's exit code, its output and error lines against msg() texts, and the APK it
 * leaves or does not leave. Projects are written as raw XML with CDATA values, so the label, the
 * version code and the photo entries can take unusual values. runBuild keeps output and error
 * apart and can give the child a file-size limit before the program starts. aapt reads the
 * manifest of the built packages, and one slot runs the build through a bash pipeline whose reader
 * stops early.
 */
#include "apk/publish.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testfiles.h"
#include "testregistry.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Folder of the built programs, given at compile time; program names are appended to it directly,
// so it must end with a separator.
const QString kProgramDir = QStringLiteral(QUILLORA_PROGRAM_DIR);

// A project of the given photos and config values (each a CDATA value).
QString writeProject(const QTemporaryDir &dir, const QStringList &photos,
    const QString &label = QStringLiteral("Beach"), const QString &versionCode = QStringLiteral("1"))
{
    // The photo paths go into the XML as given; the tests here pass absolute paths.
    const QString project = dir.filePath(QStringLiteral("beach.xml"));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><project><config>"
                     "<ApplicationName><![CDATA["
        + label.toUtf8()
        + "]]></ApplicationName>"
          "<packageName><![CDATA[CLITEST]]></packageName>"
          "<PackagePrefix><![CDATA[com.lumra.wallpaper]]></PackagePrefix>"
          "<VersionCode><![CDATA["
        + versionCode.toUtf8() + "]]></VersionCode><VersionName><![CDATA[1.0]]></VersionName></config><wallpapers>";
    for (const QString &photo : photos)
        xml += "<imageInfo><![CDATA[" + photo.toUtf8() + "]]></imageInfo>";
    xml += "</wallpapers></project>";
    writeFile(project, xml);
    return project;
}

QString writePhoto(const QTemporaryDir &dir, const QString &name)
{
    // A 160 × 120 image of one colour, saved as a JPEG of quality 90.
    QImage photo(160, 120, QImage::Format_RGB32);
    photo.fill(QColor(30, 90, 160));
    const QString path = dir.filePath(name);
    photo.save(path, "JPEG", 90);
    return path;
}

// One run of the command-line build, its output and errors apart.
struct BuildRun
{
    // finished stays false when the build does not end within the wait; exitCode keeps -1 until
    // the process is read.
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
};

BuildRun runBuild(const QStringList &arguments, const QString &program = kProgramDir + QStringLiteral("quillora-build"),
    rlim_t fileSizeLimit = RLIM_INFINITY)
{
    QProcess build;
    // Separate channels let a test look for a line in standard output or in standard error on its
    // own.
    build.setProcessChannelMode(QProcess::SeparateChannels);
    if (fileSizeLimit != RLIM_INFINITY) {
        // As "ulimit -f" in the shell the build is started from.
        build.setChildProcessModifier([fileSizeLimit] {
            const rlimit limit{ fileSizeLimit, fileSizeLimit };
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    build.start(program, arguments);
    BuildRun run;
    // The wait lasts up to 180000 ms, which is three minutes.
    run.finished = build.waitForFinished(180000);
    // CrashExit means the process was ended by a signal, such as SIGXFSZ from a file-size limit.
    run.crashed = build.exitStatus() == QProcess::CrashExit;
    run.exitCode = build.exitCode();
    run.out = QString::fromLocal8Bit(build.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(build.readAllStandardError());
    return run;
}

} // namespace

class TestBuildCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    // The command-line build names every photo it leaves out and every
    // damaged one it adds, one line each, and still writes the APK.
    void namesMissingAndDamagedPhotos()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.jpg"));
        const QString damaged = dir.filePath(QStringLiteral("cut off.jpg"));
        const QString gone = dir.filePath(QStringLiteral("gone/away.jpg"));
        const QString pipe = dir.filePath(QStringLiteral("pipe.jpg"));
        QImage noise(160, 120, QImage::Format_RGB32);
        // A pattern that changes from pixel to pixel gives a JPEG with real data, so cutting it
        // off damages the image.
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        }
        QVERIFY(noise.save(good, "JPEG", 90));
        QByteArray bytes = readFile(good);
        // Two thirds are kept: a 30000-byte file is cut to 20000 bytes.
        bytes.truncate(bytes.size() * 2 / 3);
        writeFile(damaged, bytes);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

        const QString project = dir.filePath(QStringLiteral("beach.xml"));
        // phoneDim 33 is expected to be reported as reset to 0 below.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><project><config>"
                         "<ApplicationName><![CDATA[Beach]]></ApplicationName>"
                         "<packageName><![CDATA[CLITEST]]></packageName>"
                         "<PackagePrefix><![CDATA[com.lumra.wallpaper]]></PackagePrefix>"
                         "<VersionCode><![CDATA[1]]></VersionCode><VersionName><![CDATA[1.0]]></VersionName>"
                         "<phoneDim>33</phoneDim></config><wallpapers>";
        // The good photo's focal point lies outside it: corrected, named, built.
        for (const QString &photo : { good, gone, damaged, pipe }) {
            // Only the good photo gets a framing with focusX 7; the clamp message names it by its
            // file name alone.
            xml += "<imageInfo><![CDATA[" + photo.toUtf8() + "]]>" + (photo == good ? "<framing focusX=\"7\"/>" : "")
                + "</imageInfo>";
        }
        xml += "</wallpapers></project>";
        writeFile(project, xml);

        const QString apk = dir.filePath(QStringLiteral("out/beach.apk"));
        const BuildRun build = runBuild({ project, QStringLiteral("-o"), apk });
        QVERIFY(build.finished);
        const QString &out = build.out;
        // Exit code 0 shows that the APK is still built despite the left-out and damaged photos.
        QVERIFY2(build.exitCode == 0, qPrintable(out + build.err));
        const QStringList lines = out.split(QLatin1Char('\n'));
        // The missing photo is named directly. The pipe's line wraps the NotAPhotoFile message,
        // and each is matched as a whole line.
        QVERIFY2(lines.contains(msg(MessageId::PhotoLeftOutLine, { gone })), qPrintable(out));
        QVERIFY2(lines.contains(msg(MessageId::PhotoLeftOutLine, { msg(MessageId::NotAPhotoFile, { pipe }) })),
            qPrintable(out));
        QVERIFY2(lines.contains(msg(MessageId::PhotoDamaged, { damaged })), qPrintable(out));
        // The good photo must not be reported as damaged anywhere in the output.
        QVERIFY2(!out.contains(msg(MessageId::PhotoDamaged, { good })), qPrintable(out));
        QVERIFY2(lines.contains(msg(MessageId::ValueCorrectedLine,
                     { msg(MessageId::FramingFocusClamped, { QStringLiteral("good.jpg"), QStringLiteral("7") }) })),
            qPrintable(out));
        QVERIFY2(lines.contains(msg(MessageId::ValueCorrectedLine,
                     { msg(MessageId::PhoneSettingReset,
                         { QStringLiteral("phoneDim"), QStringLiteral("33"), QStringLiteral("0") }) })),
            qPrintable(out));
        QVERIFY(QFileInfo(apk).size() > 0);
    }

    // A language file older than the program does not stop it: the newer
    // messages are shown in the program's own English.
    void startsWithAnOlderLanguageFile()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("quillora-build"));
        // The build is run from a copy, so a Language folder can be put beside it without touching
        // the real program folder.
        QVERIFY(QFile::copy(kProgramDir + QStringLiteral("quillora-build"), program));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Language")));
        // The language file holds a single string, 0=Zero.
        writeFile(dir.filePath(QStringLiteral("Language/English.lng")), "[Strings]\n0=Zero\n");
        // gone.xml is never written, so the build must fail and name the project.
        const QString project = dir.filePath(QStringLiteral("gone.xml"));

        const BuildRun build =
            runBuild({ project, QStringLiteral("-o"), dir.filePath(QStringLiteral("gone.apk")) }, program);
        QVERIFY(build.finished);
        const QString &err = build.err;
        QCOMPARE(build.exitCode, 1);
        // Standard error names the missing project but says nothing about the language file.
        QVERIFY2(!err.contains(QStringLiteral("English.lng")), qPrintable(err));
        QVERIFY2(err.contains(QDir::toNativeSeparators(project)), qPrintable(err));
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone.apk"))));
    }

    // A project whose every photo is gone builds nothing and says which
    // are missing; it does not pass for an empty wallpaper.
    void allPhotosMissingFailTheBuild()
    {
        QTemporaryDir dir;
        const QStringList gone{ dir.filePath(QStringLiteral("gone/a.jpg")), dir.filePath(QStringLiteral("b.jpg")) };
        const QString project = writeProject(dir, gone);
        const QString apk = dir.filePath(QStringLiteral("beach.apk"));
        const BuildRun build = runBuild({ project, QStringLiteral("-o"), apk });
        QVERIFY(build.finished);
        const QString &err = build.err;
        QCOMPARE(build.exitCode, 1);
        // The message holds the project and the missing paths, one per line, in the order the
        // project lists them.
        QVERIFY2(
            err.contains(msg(MessageId::NoPhotoFound, { project, gone.join(QLatin1Char('\n')) })), qPrintable(err));
        QVERIFY(!QFileInfo::exists(apk));
    }

    // A label longer than one argument of a command line may be (128 KB)
    // reaches the manifest whole: the values go to the Java tool in a file.
    void longLabelsAreBuilt_data()
    {
        QTest::addColumn<QString>("label");
        // There are 140 × 1024 = 143360 one-byte characters, more than the 131072 bytes (128 KB)
        // that one argument may take.
        QTest::newRow("past one argument's limit") << QString(140 * 1024, QLatin1Char('w'));
        // There are 70 × 1024 = 71680 characters of two bytes each in UTF-8, plus "!", which makes
        // 143361 bytes: fewer characters than the limit but more bytes.
        QTest::newRow("letters of two bytes") << QString(70 * 1024, QChar(0xE9)) + QStringLiteral("!");
    }
    void longLabelsAreBuilt()
    {
        QFETCH(QString, label);
        QTemporaryDir dir;
        const QString project = writeProject(dir, { writePhoto(dir, QStringLiteral("a.jpg")) }, label);
        const QString apk = dir.filePath(QStringLiteral("beach.apk"));
        const BuildRun build = runBuild({ project, QStringLiteral("-o"), apk });
        QVERIFY(build.finished);
        // Only the first 2000 characters of the error are shown, so a failure stays readable.
        QVERIFY2(build.exitCode == 0, qPrintable(build.err.left(2000)));
        QProcess manifest;
        manifest.start(QStringLiteral("aapt"),
            { QStringLiteral("dump"), QStringLiteral("xmltree"), apk, QStringLiteral("AndroidManifest.xml") });
        QVERIFY(manifest.waitForFinished(60000));
        // aapt's xmltree dump shows the label in quotes; finding it whole proves that nothing was
        // cut short.
        QVERIFY(manifest.readAllStandardOutput().contains(QByteArray("\"" + label.toUtf8() + "\"")));
    }

    // Under a file-size limit ("ulimit -f") the build is not ended by
    // SIGXFSZ without a word: it names the limit and leaves no APK, whether
    // our own writer, zipalign or the Java signer meets it.
    void fileSizeLimitIsSaid_data()
    {
        QTest::addColumn<int>("percentOfApk");
        QTest::newRow("a tenth of the APK") << 10;
        QTest::newRow("half the APK") << 50;
        QTest::newRow("just under the APK") << 99;
    }
    void fileSizeLimitIsSaid()
    {
        QFETCH(int, percentOfApk);
        QTemporaryDir dir;
        // A 1200 × 900 noise image gives a PNG that compresses poorly, so the APK is large enough
        // for the percentages to fall at different stages of the build.
        QImage noise(1200, 900, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        }
        const QString photo = dir.filePath(QStringLiteral("noise.png"));
        QVERIFY(noise.save(photo));
        const QString project = writeProject(dir, { photo });
        const QString whole = dir.filePath(QStringLiteral("whole.apk"));
        // The first build has no limit, only to learn the APK's full size.
        const BuildRun unlimited = runBuild({ project, QStringLiteral("-o"), whole });
        QVERIFY2(unlimited.finished && unlimited.exitCode == 0, qPrintable(unlimited.err));
        // The limit is in bytes: for a 2000000-byte APK, the 10% row gives 200000.
        const auto limit = rlim_t(QFileInfo(whole).size() * percentOfApk / 100);

        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out")));
        const QString apk = dir.filePath(QStringLiteral("out/beach.apk"));
        const BuildRun build =
            runBuild({ project, QStringLiteral("-o"), apk }, kProgramDir + QStringLiteral("quillora-build"), limit);
        QVERIFY(build.finished);
        // The build must end with an exit code, not be killed by the signal.
        QVERIFY2(!build.crashed, "ended by a signal");
        QCOMPARE(build.exitCode, 1);
        // The message names the limit in bytes, as the child was given it.
        QVERIFY2(build.err.contains(msg(MessageId::FileSizeLimitReached, { QString::number(limit) })),
            qPrintable(build.out + build.err));
        // The out folder stays empty: no partial APK and no temporary file.
        QVERIFY(
            QDir(dir.filePath(QStringLiteral("out"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    // A project that lists no photo builds nothing and says why: no
    // <wallpapers> element, an empty one, or a photo entry that is an
    // entity Quillora does not fetch (which read as an empty entry).
    void projectWithoutPhotoIsRefused_data()
    {
        // prologue goes before the root element and can carry a DOCTYPE; wallpapers is the
        // project's photo list.
        QTest::addColumn<QByteArray>("prologue");
        QTest::addColumn<QByteArray>("wallpapers");
        QTest::addColumn<QString>("said");
        QTest::newRow("no wallpapers element") << QByteArray() << QByteArray() << "no photo";
        QTest::newRow("an empty wallpapers element") << QByteArray() << QByteArray("<wallpapers/>") << "no photo";
        QTest::newRow("an entry without a path")
            << QByteArray() << QByteArray("<wallpapers><imageInfo/></wallpapers>") << "no photo";
        // {photo} is replaced by the path of a real photo, so the refusal comes from the entity
        // itself and not from a missing file.
        QTest::newRow("an external entity")
            << QByteArray("<!DOCTYPE project [<!ENTITY photo SYSTEM \"{photo}\">]>")
            << QByteArray("<wallpapers><imageInfo>&photo;</imageInfo></wallpapers>") << "entity";
    }
    void projectWithoutPhotoIsRefused()
    {
        QFETCH(QByteArray, prologue);
        QFETCH(QByteArray, wallpapers);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString photo = writePhoto(dir, QStringLiteral("a.jpg"));
        prologue.replace("{photo}", QFile::encodeName(photo));
        const QString project = dir.filePath(QStringLiteral("beach.xml"));
        writeFile(project,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + prologue
                + "<project><config><ApplicationName>Beach</ApplicationName><packageName>CLITEST</packageName>"
                  "<PackagePrefix>com.lumra.wallpaper</PackagePrefix><VersionCode>1</VersionCode>"
                  "<VersionName>1.0</VersionName></config>"
                + wallpapers + "</project>");
        const QString apk = dir.filePath(QStringLiteral("beach.apk"));
        const BuildRun build = runBuild({ project, QStringLiteral("-o"), apk });
        QVERIFY(build.finished);
        QCOMPARE(build.exitCode, 1);
        const QString expected = said == QLatin1String("entity")
            ? msg(MessageId::PhotoEntryIsEntity, { 1, QStringLiteral("photo") })
            : msg(MessageId::WallpaperHasNoPhoto, { project });
        QVERIFY2(build.err.contains(expected), qPrintable(build.out + build.err));
        QVERIFY(!QFileInfo::exists(apk));
    }

    // A reader that stops reading (| head -1) does not stop the build.
    void closedOutputNeverStopsTheBuild()
    {
        QTemporaryDir dir;
        const QString project = writeProject(dir, { writePhoto(dir, QStringLiteral("a.jpg")) });
        const QString apk = dir.filePath(QStringLiteral("beach.apk"));
        QProcess shell;
        // In the bash script, $0, $1 and $2 are the arguments after it. head -1 exits after the
        // first line, which closes the pipe, and PIPESTATUS[0] prints the exit code of the build,
        // not that of head.
        shell.start(QStringLiteral("/bin/bash"),
            { QStringLiteral("-c"),
                QStringLiteral("\"$0\" \"$1\" -o \"$2\" | head -1 >/dev/null; echo ${PIPESTATUS[0]}"),
                kProgramDir + QStringLiteral("quillora-build"), project, apk });
        QVERIFY(shell.waitForFinished(180000));
        // 0 means the build went on to the end after its reader stopped reading.
        QCOMPARE(QString::fromLatin1(shell.readAllStandardOutput()).trimmed(), QStringLiteral("0"));
        QVERIFY(QFileInfo(apk).size() > 0);
    }

    // What Android takes is built, with a note where it is unusual: an
    // empty label and version code 0.
    void unusualIdentityIsBuiltWithNotes()
    {
        QTemporaryDir dir;
        // The label is empty and the version code is 0; each gets a note, and the build still
        // succeeds.
        const QString project =
            writeProject(dir, { writePhoto(dir, QStringLiteral("a.jpg")) }, QString(), QStringLiteral("0"));
        const QString apk = dir.filePath(QStringLiteral("beach.apk"));
        const BuildRun build = runBuild({ project, QStringLiteral("-o"), apk });
        QVERIFY(build.finished);
        const QString &out = build.out;
        QVERIFY2(build.exitCode == 0, qPrintable(out + build.err));
        const QStringList lines = out.split(QLatin1Char('\n'));
        // The label note names the empty label.
        QVERIFY2(lines.contains(msg(MessageId::LabelUnusual, { QString() })), qPrintable(out));
        // The version code note names 0 and the lowest and highest version codes Publish accepts.
        QVERIFY2(lines.contains(msg(
                     MessageId::VersionCodeUnusual, { 0, Publish::kLowestVersionCode, Publish::kHighestVersionCode })),
            qPrintable(out));
        QProcess manifest;
        manifest.start(QStringLiteral("aapt"),
            { QStringLiteral("dump"), QStringLiteral("xmltree"), apk, QStringLiteral("AndroidManifest.xml") });
        QVERIFY(manifest.waitForFinished(60000));
        // The manifest carries version code 0 as written, not a corrected value.
        QVERIFY(manifest.readAllStandardOutput().contains("android:versionCode(0x0101021b)=(type 0x10)0x0\n"));
    }
};

QUILLORA_TEST_CLASS(TestBuildCli)
#include "tst_buildcli.moc"
