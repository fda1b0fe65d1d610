/*
 * Tests the export and import of wallpaper packages, which are zip files holding a project file
 * and the images it names. Helpers create images below a temporary folder's src, write a project
 * file and export it, then list either the package entries or the files left on disk. Most tests
 * export first and then move src away, so that only the package holds the images. They then import
 * into a target folder and compare the project read back by readProjectFile: paths, settings and
 * bytes. Other tests build zip files by hand to check that hostile, oversized or non-file packages
 * and occupied targets are refused, with nothing written.
 */
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "project/wallpaperpackage.h"
#include "project/xmlhelper.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/ziparchive.h"

#include "smallvolume.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Lists the entry names in the order the reader reports them; the tests compare this order with
// the order of export.
QStringList entryNames(const QString &package)
{
    QStringList names;
    const ZipReader reader(package);
    for (const ZipEntryInfo &entry : reader.entries())
        names << entry.name;
    return names;
}

// Every file below folder, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and system files are included so that a stray dot file or a leftover temporary shows
    // up in comparisons; sorting makes results independent of iteration order.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// A wallpaper whose images lie below dir/src, each with content of its own.
struct WallpaperFixture
{
    // Image list handed to writeProjectFile and exportWallpaperPackage.
    ImageInfoList images;
    // Bytes of each image, aligned by index with images: contents.at(i) belongs to
    // images.getImage(i).
    QList<QByteArray> contents;
};

WallpaperFixture makeWallpaper(const QTemporaryDir &dir, const QStringList &relativePaths)
{
    WallpaperFixture wallpaper;
    for (const QString &relative : relativePaths) {
        const QString path = dir.filePath(QStringLiteral("src/") + relative);
        // Each path gets distinct bytes, e.g. "image z/b.png", so a swapped or wrong file fails
        // the byte comparison.
        const QByteArray content = "image " + relative.toUtf8();
        // A path listed twice is written once but added twice, so both images share one file and
        // the same content.
        if (!QFile::exists(path))
            writeFile(path, content);
        wallpaper.images.addImage(path);
        // Read back from disk rather than reusing content, so the entry is correct even when the
        // file already existed.
        wallpaper.contents << readFile(path);
    }
    return wallpaper;
}

// Exports through a freshly written project file, as the main window does.
QString exportWallpaper(const QTemporaryDir &dir, const WallpaperIdentity &config, const ImageInfoList &images)
{
    // The package is always out/Beach.pwp, whatever the label; only the project file name follows
    // the label.
    const QString package = dir.filePath(QStringLiteral("out/Beach.pwp"));
    // A fresh temporary folder has no out folder, and the project file is written there before
    // export.
    QDir().mkpath(dir.filePath(QStringLiteral("out")));
    // With no loaded project path, the name comes from the label, e.g. label "Beach" gives
    // out/Beach.xml.
    const QString project = packageProjectFilePath(package, QString(), config.label);
    writeProjectFile(project, config, images);
    exportWallpaperPackage(package, project, images);
    return package;
}

} // namespace

class TestWallpaperPackage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a loaded project path (or none), a label, and the file name expected next to
    // the package.
    void projectFilePath_data()
    {
        QTest::addColumn<QString>("projectPath");
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<QString>("name");
        QTest::newRow("loaded from a file") << "/elsewhere/Mein Strand.xml"
                                            << "Beach"
                                            << "Mein Strand.xml";
        // With no loaded project, the label becomes the name.
        QTest::newRow("new wallpaper") << QString() << "Beach"
                                       << "Beach.xml";
        // The colon, both quotes and the question mark are dropped: "Beach: \"2\"?" becomes "Beach
        // 2.xml".
        QTest::newRow("characters file names may not hold") << QString() << "Beach: \"2\"?"
                                                            << "Beach 2.xml";
        // When every character is dropped, the fallback name wallpaper.xml is used.
        QTest::newRow("nothing left of the name") << QString() << "???"
                                                  << "wallpaper.xml";
    }
    void projectFilePath()
    {
        QFETCH(QString, projectPath);
        QFETCH(QString, applicationName);
        QFETCH(QString, name);
        // Even a project loaded from /elsewhere is expected beside the package in /packages/.
        QCOMPARE(packageProjectFilePath(QStringLiteral("/packages/Beach.pwp"), projectPath, applicationName),
            QStringLiteral("/packages/") + name);
    }

    // The project file comes first, then the images in list order, not sorted, with their folders
    // stripped: "z/b.png" becomes "b.png".
    void entriesInOrder()
    {
        QTemporaryDir dir;
        const WallpaperFixture wallpaper = makeWallpaper(dir, { "z/b.png", "a/c.gif", "Été/a.jpg" });
        const QString package = dir.filePath(QStringLiteral("Beach.pwp"));
        const QString project = dir.filePath(QStringLiteral("Beach.xml"));
        WallpaperIdentity config;
        writeProjectFile(project, config, wallpaper.images);
        // Bytes taken before export, to show that export leaves the project file untouched when no
        // image needs a new name.
        const QByteArray projectBytes = readFile(project);

        QList<QPair<qint64, qint64>> calls;
        // Progress counts entries: total 4 is the project file plus three images, starting at (0,
        // 4) and ending at (4, 4).
        exportWallpaperPackage(package, project, wallpaper.images, [&calls](qint64 done, qint64 total) {
            calls.append({ done, total });
        });
        QCOMPARE(entryNames(package), QStringList({ "Beach.xml", "b.png", "c.gif", "a.jpg" }));
        QCOMPARE(calls.first(), qMakePair(qint64(0), qint64(4)));
        QCOMPARE(calls.last(), qMakePair(qint64(4), qint64(4)));

        // Byte for byte, and the project file unchanged when no image was renamed.
        ZipReader reader(package);
        const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
        // Extracted to check stored content byte for byte, including the image from the non-ASCII
        // folder.
        reader.extractAll(unpacked);
        QCOMPARE(readFile(unpacked + QStringLiteral("/Beach.xml")), projectBytes);
        QCOMPARE(readFile(unpacked + QStringLiteral("/a.jpg")), wallpaper.contents.at(2));
        QCOMPARE(readFile(project), projectBytes);

        // A wallpaper without images: the project file alone.
        exportWallpaperPackage(package, project, ImageInfoList());
        QCOMPARE(entryNames(package), QStringList({ "Beach.xml" }));
    }

    // Each row lists source images and the expected entries, project file first.
    void sameNamesLoadBackComplete_data()
    {
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QStringList>("entries");
        // The second a.jpg becomes "a (2).jpg".
        QTest::newRow("same name, two folders")
            << QStringList{ "x/a.jpg", "y/a.jpg" } << QStringList{ "Beach.xml", "a.jpg", "a (2).jpg" };
        // "a (2).jpg" is the real name of the third image, so the second a.jpg skips to "a
        // (3).jpg" and the third keeps its own name.
        QTest::newRow("made-up name belongs to a later image") << QStringList{ "x/a.jpg", "y/a.jpg",
            "z/a (2).jpg" } << QStringList{ "Beach.xml", "a.jpg", "a (3).jpg", "a (2).jpg" };
        // Names clash regardless of case: bild.jpg meets Bild.JPG and becomes "bild (2).jpg".
        QTest::newRow("names differing in letter case")
            << QStringList{ "x/Bild.JPG", "y/bild.jpg" } << QStringList{ "Beach.xml", "Bild.JPG", "bild (2).jpg" };
        // Three images but two entries, because x/a.jpg appears twice.
        QTest::newRow("same file twice is packed once")
            << QStringList{ "x/a.jpg", "y/b.jpg", "x/a.jpg" } << QStringList{ "Beach.xml", "a.jpg", "b.jpg" };
        // "beach.xml" clashes with the project entry "Beach.xml" regardless of case, so it becomes
        // "beach (2).xml".
        QTest::newRow("image named like the project file")
            << QStringList{ "x/beach.xml", "y/c.png" } << QStringList{ "Beach.xml", "beach (2).xml", "c.png" };
        // Colon, asterisk and backslash are each replaced by an underscore.
        QTest::newRow("characters other systems cannot unpack")
            << QStringList{ "x/12:30 *1*.jpg", "y/a\\b.jpg" } << QStringList{ "Beach.xml", "12_30 _1_.jpg", "a_b.jpg" };
    }
    void sameNamesLoadBackComplete()
    {
        QFETCH(QStringList, images);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        const WallpaperFixture wallpaper = makeWallpaper(dir, images);
        WallpaperIdentity config;
        config.label = QStringLiteral("Beach");
        const QString package = exportWallpaper(dir, config, wallpaper.images);
        QCOMPARE(entryNames(package), entries);

        // On another machine the images are only in the package.
        QVERIFY(QDir().rename(dir.filePath(QStringLiteral("src")), dir.filePath(QStringLiteral("gone"))));
        // The proposal is a folder named after the package beside it, out/Beach, and the project
        // inside keeps the name Beach.xml.
        const QString project = importWallpaperPackage(package, defaultImportFolder(package));
        QCOMPARE(project, dir.filePath(QStringLiteral("out/Beach/Beach.xml")));
        WallpaperIdentity loadedConfig;
        const ImageInfoList loaded = readProjectFile(project, loadedConfig);
        // The count matches the original list, so a file packed once for two images still loads as
        // two images.
        QCOMPARE(loaded.imageCount(), wallpaper.images.imageCount());
        for (int i = 0; i < loaded.imageCount(); ++i) {
            // Every image must point into the unpacked folder, not at the moved-away sources.
            QVERIFY2(loaded.getImage(i).resourceImage().startsWith(dir.filePath(QStringLiteral("out/Beach/"))),
                qPrintable(loaded.getImage(i).resourceImage()));
            QCOMPARE(readFile(loaded.getImage(i).resourceImage()), wallpaper.contents.at(i));
        }
    }

    // Checks that label, version code, package name, framing and phone settings survive the round
    // trip, with images from folders with non-ASCII names.
    void importLoadsTheWallpaper()
    {
        QTemporaryDir dir;
        WallpaperFixture wallpaper = makeWallpaper(dir, { "Фото/1.jpg", "2.png", "Фото/3.gif" });
        // Framing and the phone's settings travel with the photos.
        PhotoFraming framing;
        framing.focusX = 0.25;
        framing.focusSource = FocusSource::User;
        framing.fit = FramingFit::Fit;
        framing.barColour = QColor(0x10, 0x20, 0x30);
        framing.seconds = 90;
        // Only image 1 gets framing; images 0 and 2 must load back as default.
        wallpaper.images.getImage(1).setFraming(framing);
        WallpaperIdentity config;
        config.label = QStringLiteral("Strand am Meer");
        config.versionCode = 7;
        config.packageName = QStringLiteral("QWERTY");
        config.phone.setValue("interval", 3600);
        config.phone.setValue("shuffle", 1);
        config.phone.setValue("dim", 20);
        const QString package = exportWallpaper(dir, config, wallpaper.images);
        QVERIFY(QDir().rename(dir.filePath(QStringLiteral("src")), dir.filePath(QStringLiteral("gone"))));

        // A taken folder name moves the proposal on.
        writeFile(dir.filePath(QStringLiteral("out/Beach/keep.txt")), "mine");
        const QString target = defaultImportFolder(package);
        // The next free proposal gets the suffix " (2)".
        QCOMPARE(target, dir.filePath(QStringLiteral("out/Beach (2)")));
        const QString project = importWallpaperPackage(package, target);
        // The project is named after the label; keep.txt sits in the other folder, so the target
        // holds only the package contents.
        QCOMPARE(filesBelow(target), QStringList({ "1.jpg", "2.png", "3.gif", "Strand am Meer.xml" }));

        WallpaperIdentity loadedConfig;
        const ImageInfoList loaded = readProjectFile(project, loadedConfig);
        QCOMPARE(loaded.imagePaths(),
            QStringList({ target + QStringLiteral("/1.jpg"), target + QStringLiteral("/2.png"),
                target + QStringLiteral("/3.gif") }));
        QCOMPARE(loadedConfig.label, QStringLiteral("Strand am Meer"));
        QCOMPARE(loadedConfig.versionCode, 7);
        QCOMPARE(loadedConfig.packageName, QStringLiteral("QWERTY"));
        QVERIFY(loaded.getImage(0).framing().isDefault());
        QVERIFY(loaded.getImage(1).framing() == framing);
        QVERIFY(loaded.getImage(2).framing().isDefault());
        QCOMPARE(loadedConfig.phone.value("interval"), 3600);
        QCOMPARE(loadedConfig.phone.value("shuffle"), 1);
        QCOMPARE(loadedConfig.phone.value("dim"), 20);
    }

    // An entry without a path travels through a package as an entry, with
    // nothing packed for it.
    void emptyEntryTravelsThroughAPackage()
    {
        QTemporaryDir dir;
        WallpaperFixture wallpaper = makeWallpaper(dir, { "1.jpg", "2.png" });
        // An entry with an empty path is inserted between the two images, at index 1.
        wallpaper.images.insertImage(1, ImageInfo(QString()));
        WallpaperIdentity config;
        config.label = QStringLiteral("Beach");
        const QString package = exportWallpaper(dir, config, wallpaper.images);
        // Nothing is packed for the empty entry, so only two images appear.
        QCOMPARE(entryNames(package), QStringList({ "Beach.xml", "1.jpg", "2.png" }));
        const QString target = dir.filePath(QStringLiteral("in"));
        QStringList leftOut;
        // The optional list collects paths named by the project but not held by the package; here
        // it stays empty.
        const QString project = importWallpaperPackage(package, target, &leftOut);
        QCOMPARE(leftOut, QStringList());
        WallpaperIdentity read;
        // The empty path loads back at the same index, between the unpacked images.
        QCOMPARE(readProjectFile(project, read).imagePaths(),
            QStringList({ target + QStringLiteral("/1.jpg"), QString(), target + QStringLiteral("/2.png") }));
    }

    // A package uses only what it holds: photos still on this machine are
    // not used in place of the unpacked copies, and an entry that names a
    // photo the package does not hold (any readable file of the user) is
    // left out and named.
    void importUsesOnlyWhatThePackageHolds()
    {
        QTemporaryDir dir;
        const WallpaperFixture wallpaper = makeWallpaper(dir, { "a/beach.jpg", "b/sea.png" });
        const QString secret = dir.filePath(QStringLiteral("private/secret.jpg"));
        writeFile(secret, "the user's private photo");
        WallpaperIdentity config;
        config.label = QStringLiteral("Crafted");
        // The project names one photo more than the package holds.
        ImageInfoList named = wallpaper.images;
        named.addImage(secret);
        const QString package = dir.filePath(QStringLiteral("out/Crafted.pwp"));
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        const QString projectFile = dir.filePath(QStringLiteral("Crafted.xml"));
        writeProjectFile(projectFile, config, named);
        exportWallpaperPackage(package, projectFile, wallpaper.images);

        const QString target = dir.filePath(QStringLiteral("out/Crafted"));
        QStringList leftOut;
        const QString project = importWallpaperPackage(package, target, &leftOut);
        // The photo not held is reported by the path the project named.
        QCOMPARE(leftOut, QStringList{ secret });
        WallpaperIdentity loadedConfig;
        const ImageInfoList loaded = readProjectFile(project, loadedConfig);
        // Only the two packed photos load, both from the target; the outside photo is not used.
        QCOMPARE(loaded.imagePaths(),
            QStringList({ target + QStringLiteral("/beach.jpg"), target + QStringLiteral("/sea.png") }));
        QCOMPARE(readFile(loaded.getImage(0).resourceImage()), wallpaper.contents.at(0));
        // The outside photo is not changed by the import.
        QCOMPARE(readFile(secret), QByteArray("the user's private photo"));
    }

    // Each row deletes one input, an image or the project file, after the project file has been
    // written.
    void failedExportKeepsOldPackage_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("image missing") << "src/y/b.jpg";
        QTest::newRow("project file missing") << "out/Beach.xml";
    }
    void failedExportKeepsOldPackage()
    {
        QFETCH(QString, missing);
        QTemporaryDir dir;
        const WallpaperFixture wallpaper = makeWallpaper(dir, { "x/a.jpg", "y/b.jpg", "z/a.jpg" });
        const QString package = dir.filePath(QStringLiteral("out/Beach.pwp"));
        const QString project = dir.filePath(QStringLiteral("out/Beach.xml"));
        // A package already exists; a failed export must leave its bytes as they were.
        writeFile(package, "old package");
        writeProjectFile(project, WallpaperIdentity(), wallpaper.images);
        QVERIFY(QFile::remove(dir.filePath(missing)));
        try {
            exportWallpaperPackage(package, project, wallpaper.images);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            // The message names both the package and the missing file, e.g. "b.jpg" or
            // "Beach.xml".
            QVERIFY2(error.message().contains(QStringLiteral("Beach.pwp")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QFileInfo(missing).fileName()), qPrintable(error.message()));
        }
        QCOMPARE(readFile(package), QByteArray("old package"));
        // No temporary file is left behind.
        const QStringList left = filesBelow(dir.filePath(QStringLiteral("out")));
        // The filter matches any name containing ".pwp", so a leftover temporary named after the
        // package would appear here.
        QCOMPARE(left.filter(QStringLiteral(".pwp")), QStringList({ "Beach.pwp" }));
    }

    // Each row lists entry names for a crafted package and a substring the error message must
    // contain.
    void hostileOrUnfitPackagesAreRefused_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("reason");
        // "{abs}" is replaced by an absolute path inside the temporary folder.
        QTest::newRow("absolute path") << QStringList{ "p.xml", "{abs}/evil.txt" } << "absolute";
        QTest::newRow("parent folder") << QStringList{ "p.xml", "../evil.txt" } << "..";
        // Backslash separators must not hide a climb out of the target.
        QTest::newRow("parent folder, windows separators") << QStringList{ "p.xml", "sub\\..\\..\\evil.txt" } << "..";
        QTest::newRow("no project file") << QStringList{ "a.jpg", "notes.txt" } << "project file";
        // A project file only inside a subfolder counts as none.
        QTest::newRow("project file only in a folder") << QStringList{ "sub/p.xml", "a.jpg" } << "project file";
    }
    void hostileOrUnfitPackagesAreRefused()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // One small file is stored under every entry name.
        writeFile(dir.filePath(QStringLiteral("content")), "x");
        const QString package = dir.filePath(QStringLiteral("bad.pwp"));
        {
            ZipWriter writer(package);
            // Taken by value because replace changes the string in place.
            for (QString entry : entries)
                writer.addFile(dir.filePath(QStringLiteral("content")),
                    entry.replace(QLatin1String("{abs}"), dir.filePath(QStringLiteral("abs"))), ZipMethod::Deflate);
            writer.commit();
        }
        // Snapshot of the whole temporary folder, so a write outside the target shows up too.
        const QStringList before = filesBelow(dir.path());
        const QString target = dir.filePath(QStringLiteral("place/bad"));
        try {
            importWallpaperPackage(package, target);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("bad.pwp")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
        // Nothing written, inside the target or outside it.
        QCOMPARE(filesBelow(dir.path()), before);
        QVERIFY(!QFileInfo::exists(target));
    }

    // A package name that leads to something other than a file is said to
    // be that (not "no such file"), and nothing waits on a pipe.
    void packageThatIsNoFileSaysWhatItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reason");
        QTest::newRow("a folder") << "folder" << int(MessageId::ReasonIsFolder);
        QTest::newRow("a named pipe") << "fifo" << int(MessageId::ReasonIsPipe);
        // A symbolic link to /dev/null stands for a device.
        QTest::newRow("a device") << "device" << int(MessageId::ReasonIsDevice);
        // Nothing is created for this row, so the path does not exist.
        QTest::newRow("missing") << "missing" << int(MessageId::ReasonMissing);
    }
    void packageThatIsNoFileSaysWhatItIs()
    {
        QFETCH(QString, kind);
        QFETCH(int, reason);
        QTemporaryDir dir;
        const QString package = dir.filePath(QStringLiteral("odd.pwp"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(package));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(makeFifo(package));
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), package));
        // Made for every row; after the import it must not have fired.
        const FifoWatchdog watchdog(package);
        try {
            importWallpaperPackage(package, dir.filePath(QStringLiteral("in")));
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("odd.pwp")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(msg(reason)), qPrintable(error.message()));
        }
        QVERIFY(!watchdog.fired());
    }

    // Unpacking onto a full disk says that the disk is full.
    void importOntoAFullDiskSaysSo()
    {
        // QUILLORA_NEED_VOLUME decides whether the test can run with this volume.
        SmallVolume volume(SmallVolume::Empty);
        QUILLORA_NEED_VOLUME(volume);
        QTemporaryDir dir;
        // 200 KiB filled by formula: byte i is (i*7919 + (i>>5)*104729) & 0xFF, e.g. byte 0 is 0
        // and byte 1 is 239.
        QByteArray noise(200 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + (i >> 5) * 104729) & 0xFF);
        // Built by hand because the content is binary; contents stays empty and is not used here.
        WallpaperFixture wallpaper;
        writeFile(dir.filePath(QStringLiteral("src/big.jpg")), noise);
        wallpaper.images.addImage(dir.filePath(QStringLiteral("src/big.jpg")));
        WallpaperIdentity config;
        config.label = QStringLiteral("Beach");
        const QString package = exportWallpaper(dir, config, wallpaper.images);
        try {
            importWallpaperPackage(package, volume.path(QStringLiteral("in")));
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(msg(MessageId::DiskFull)), qPrintable(error.message()));
            // The message must not fall back to "Unknown error".
            QVERIFY2(!error.message().contains(QStringLiteral("Unknown error")), qPrintable(error.message()));
        }
        // Nothing of the target remains on the volume.
        QVERIFY(!QFileInfo::exists(volume.path(QStringLiteral("in"))));
    }

    // A small package holding a huge project file is refused before it is
    // unpacked: the project file would be read whole into memory.
    void hugeProjectFileIsRefused()
    {
        QTemporaryDir dir;
        const QString huge = dir.filePath(QStringLiteral("p.xml"));
        // Spaces padded to XmlHelper::MaxFileBytes, so the whole file exceeds that limit by the
        // length of the tags.
        writeFile(huge,
            "<project><config/><wallpapers>" + QByteArray(int(XmlHelper::MaxFileBytes), ' ')
                + "</wallpapers></project>");
        writeFile(dir.filePath(QStringLiteral("a.jpg")), "image");
        const QString package = dir.filePath(QStringLiteral("huge.pwp"));
        {
            ZipWriter writer(package);
            // Deflate shrinks the run of spaces, keeping the package small while the entry inside
            // is huge.
            writer.addFile(huge, QStringLiteral("p.xml"), ZipMethod::Deflate);
            writer.addFile(dir.filePath(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"), ZipMethod::Store);
            writer.commit();
        }
        // Confirms the package itself is small, so refusal must rest on the entry's size, not the
        // package size.
        QVERIFY(QFileInfo(package).size() < 1024 * 1024);
        const QString target = dir.filePath(QStringLiteral("place/huge"));
        try {
            importWallpaperPackage(package, target);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("huge.pwp")), qPrintable(error.message()));
            // The error must say the project file is "larger than" the limit.
            QVERIFY2(error.message().contains(QStringLiteral("larger than")), qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(target));
    }

    // Only a missing or empty folder is accepted; anything in it, a file, or a link in its place
    // is refused.
    void importNeedsAnEmptyTarget_data()
    {
        QTest::addColumn<QString>("occupant");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("missing folder") << QString() << true;
        QTest::newRow("empty folder") << "folder" << true;
        QTest::newRow("folder with a file") << "file inside" << false;
        QTest::newRow("folder with a hidden file") << "hidden file inside" << false;
        QTest::newRow("a file of that name") << "file" << false;
        // A link would have everything written where it leads, outside the place chosen.
        QTest::newRow("a link to an empty folder") << "link to folder" << false;
        QTest::newRow("a link to nothing") << "link to nothing" << false;
    }
    void importNeedsAnEmptyTarget()
    {
        QFETCH(QString, occupant);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const WallpaperFixture wallpaper = makeWallpaper(dir, { "a.jpg" });
        WallpaperIdentity config;
        config.label = QStringLiteral("New wallpaper");
        const QString package = exportWallpaper(dir, config, wallpaper.images);
        const QString target = dir.filePath(QStringLiteral("target"));
        if (occupant == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else if (occupant == QLatin1String("file inside"))
            writeFile(target + QStringLiteral("/a.jpg"), "mine");
        else if (occupant == QLatin1String("hidden file inside"))
            writeFile(target + QStringLiteral("/.keep"), "mine");
        else if (occupant == QLatin1String("file"))
            writeFile(target, "mine");
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        if (occupant == QLatin1String("link to folder"))
            QVERIFY(QDir().mkpath(elsewhere));
        // Both link rows point target at elsewhere; for "link to nothing", elsewhere does not
        // exist.
        if (occupant.startsWith(QLatin1String("link")))
            QVERIFY(QFile::link(elsewhere, target));
        // Snapshot before the import, compared after a refusal so that nothing is written.
        const QStringList before = filesBelow(dir.path());

        if (accepted) {
            const QString project = importWallpaperPackage(package, target);
            // The project in the target is named after the label.
            QCOMPARE(project, target + QStringLiteral("/New wallpaper.xml"));
            QVERIFY(QFileInfo(project).isFile());
            QCOMPARE(readFile(target + QStringLiteral("/a.jpg")), wallpaper.contents.first());
        } else {
            try {
                importWallpaperPackage(package, target);
                QFAIL("no error");
            } catch (const QuilloraError &error) {
                if (occupant.startsWith(QLatin1String("link"))) {
                    // Only the link rows check the wording; the path appears with native
                    // separators.
                    const QString said = msg(MessageId::PackageTargetIsLink, { QDir::toNativeSeparators(target) });
                    QVERIFY2(error.message().contains(said), qPrintable(error.message()));
                }
            }
            QCOMPARE(filesBelow(dir.path()), before);
            // Nothing may arrive where a link leads; for the other rows elsewhere does not exist
            // and lists empty.
            QVERIFY(filesBelow(elsewhere).isEmpty());
        }
    }
};

QUILLORA_TEST_CLASS(TestWallpaperPackage)
#include "tst_wallpaperpackage.moc"
