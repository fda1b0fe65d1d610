/*
 * Tests `ImageInfoList` and the folder scan: how `replaceFile` relocates a stored image path
 * relative to a project folder, how `saveToFile` writes the list as XML with one CDATA entry per
 * image, how `loadFromNode` reads it back, and which files `androidImagesOfFolder` lists and in
 * what order. Each test builds its files in a `QTemporaryDir` through `touch`, which writes a few
 * bytes rather than real image data, so only names, paths and file types are exercised. Table rows
 * write `{dir}` for that folder, and `expand` swaps in the real path before calls and comparisons.
 */
#include "project/imageinfo.h"
#include "project/imagesource.h"
#include "project/xmlhelper.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void touch(const QString &path)
{
    // Parent folders are created first, so rows can name files deep inside folders that do not
    // exist yet.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A few bytes make this a non-empty regular file.
    file.write("image");
}

// "{dir}" in a table row stands for the test's temporary folder.
QString expand(QString text, const QTemporaryDir &dir)
{
    // `replace` changes the by-value copy, which is then returned.
    return text.replace(QLatin1String("{dir}"), dir.path());
}

} // namespace

class TestImageInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replaceFile_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("result");
        // The folder `gone` is never created, so the file is found, if at all, only through its
        // name and its parent folder `summer`.
        const QString moved = QStringLiteral("{dir}/gone/summer/a.jpg");
        // A file still at its stored path is kept even though a copy lies beside the project file.
        QTest::newRow("at its stored path") << QStringList{ "old/summer/a.jpg", "proj/a.jpg" }
                                            << "{dir}/old/summer/a.jpg" << true << "{dir}/old/summer/a.jpg";
        // Both candidates exist, and the one directly in `proj` wins, so that place is tried
        // before the old folder's name.
        QTest::newRow("moved beside the project file")
            << QStringList{ "proj/a.jpg", "proj/summer/a.jpg" } << moved << true << "{dir}/proj/a.jpg";
        QTest::newRow("moved into a folder named like its old one")
            << QStringList{ "proj/summer/a.jpg" } << moved << true << "{dir}/proj/summer/a.jpg";
        // Backslashes are read as separators on every system, so the old folder `summer` and the
        // name `a.jpg` are recovered.
        QTest::newRow("windows path beside the project file")
            << QStringList{ "proj/a.jpg" } << "C:\\photos\\summer\\a.jpg" << true << "{dir}/proj/a.jpg";
        QTest::newRow("windows path in its folder")
            << QStringList{ "proj/summer/a.jpg" } << "C:\\photos\\summer\\a.jpg" << true << "{dir}/proj/summer/a.jpg";
        QTest::newRow("non-ascii names") << QStringList{ "proj/Été/фото 1.jpg" } << "D:\\Bilder\\Été\\фото 1.jpg"
                                         << true << "{dir}/proj/Été/фото 1.jpg";
        // When nothing is found, the path is left at the last place tried, `proj/summer/a.jpg`,
        // and false is returned.
        QTest::newRow("not found anywhere: last place tried")
            << QStringList{ "elsewhere/a.jpg" } << moved << false << "{dir}/proj/summer/a.jpg";
        // `proj/a.jpg` exists only as a folder, so it does not count as the image.
        QTest::newRow("a folder is not an image")
            << QStringList{ "proj/a.jpg/x" } << moved << false << "{dir}/proj/summer/a.jpg";
        // `a.jpg` exists one level above `proj`, which the `..` would reach, yet it is not
        // accepted.
        QTest::newRow("no way out through a parent folder")
            << QStringList{ "a.jpg" } << "C:\\photos\\..\\a.jpg" << false << "{dir}/proj/a.jpg";
        // An empty path counts as found and stays empty.
        QTest::newRow("empty path is kept") << QStringList() << QString() << true << QString();
    }
    void replaceFile()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, stored);
        QFETCH(bool, found);
        QFETCH(QString, result);
        QTemporaryDir dir;
        for (const QString &file : files)
            touch(dir.filePath(file));
        QString path = expand(stored, dir);
        // `path` is both input and output: it is rewritten to where the image was found or last
        // looked for.
        QCOMPARE(ImageInfoList::replaceFile(path, dir.filePath(QStringLiteral("proj"))), found);
        QCOMPARE(path, expand(result, dir));
    }

    void relativePathIgnoresWorkingFolder()
    {
        // The stored path "sub/a.jpg" exists in the working folder, but a
        // project's images are never looked for there.
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("cwd/sub/a.jpg")));
        QDir().mkpath(dir.filePath(QStringLiteral("proj")));
        const QString previous = QDir::currentPath();
        // The working folder is process-wide, so it is restored before the check; a failing
        // `QVERIFY` returns at once and would otherwise leave it changed.
        QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("cwd"))));
        QString path = QStringLiteral("sub/a.jpg");
        const bool found = ImageInfoList::replaceFile(path, dir.filePath(QStringLiteral("proj")));
        QDir::setCurrent(previous);
        QVERIFY(!found);
    }

    void saveToFileShape_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("two images") << QStringList{ "0.jpg", "1.png" };
        QTest::newRow("empty list") << QStringList();
    }
    void saveToFileShape()
    {
        QFETCH(QStringList, paths);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("images.xml"));
        ImageInfoList list;
        for (const QString &p : paths)
            list.addImage(p);
        list.saveToFile(path);

        const QByteArray bytes = readFile(path);
        // The declaration is matched literally, including the lowercase encoding name and the
        // double quotes.
        QVERIFY(bytes.contains("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        QDomDocument doc;
        QVERIFY(doc.setContent(bytes));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("wallpaper"));
        QStringList stored;
        // Every child of the root must be an `imageInfo` holding exactly one CDATA section, in the
        // order the images were added; an empty list gives a root with no children.
        for (QDomNode n = root.firstChild(); !n.isNull(); n = n.nextSibling()) {
            QCOMPARE(n.nodeName(), QStringLiteral("imageInfo"));
            QCOMPARE(n.childNodes().count(), 1);
            QVERIFY(n.firstChild().isCDATASection());
            stored << n.firstChild().nodeValue();
        }
        QCOMPARE(stored, paths);
    }

    void pathsRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("non-ascii") << QStringLiteral("Été фото 写真.jpg");
        // A name containing `]]>` cannot sit inside one CDATA section as written; the row checks
        // that it still comes back whole.
        QTest::newRow("cdata end inside") << QStringLiteral("a]]>b.jpg");
        QTest::newRow("cdata start inside") << QStringLiteral("a<![CDATA[b.jpg");
        QTest::newRow("markup characters") << QStringLiteral("x & <y> \"z\".jpg");
        QTest::newRow("carriage return") << QStringLiteral("line\r\nbreak.jpg");
    }
    void pathsRoundTrip()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString image = dir.filePath(name);
        touch(image);
        const QString other = dir.filePath(QStringLiteral("other.jpg"));
        touch(other);
        ImageInfoList list;
        list.addImage(image);
        list.addImage(other);
        // The same image is added twice, so the comparison also catches a duplicate being dropped
        // or entries being reordered.
        list.addImage(image);
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        list.saveToFile(path);

        XmlHelper reader(path, XmlReadFile);
        ImageInfoList loaded;
        // Passing the temporary folder as the project folder lets relocation find the files, which
        // exist at their stored paths, so the paths come back unchanged.
        QVERIFY(loaded.loadFromNode(&reader, reader.rootNode(), dir.path()));
        QCOMPARE(loaded.imagePaths(), list.imagePaths());
    }

    void unstorablePathIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        ImageInfoList good;
        good.addImage(QStringLiteral("a.jpg"));
        good.saveToFile(path);
        const QByteArray before = readFile(path);

        ImageInfoList bad;
        bad.addImage(QStringLiteral("b.jpg"));
        // `\x07` is a control character that XML 1.0 cannot hold, so the save must refuse it.
        bad.addImage(QStringLiteral("bell\x07.jpg"));
        try {
            bad.saveToFile(path);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            // The error text names the offending path.
            QVERIFY2(error.message().contains(QStringLiteral("bell")), qPrintable(error.message()));
        }
        // The earlier file must be byte-for-byte unchanged, so the bad list is refused before
        // anything reaches disk.
        QCOMPARE(readFile(path), before);
    }

    // A FIFO (or device) is never listed: reading it would block the program.
    void folderScanListsOnlyRegularFiles()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("a.jpg")));
        // The FIFO has an image extension, so only its file type keeps it out.
        QVERIFY(makeFifo(dir.filePath(QStringLiteral("b.jpg"))));
        // A link to a regular file is listed under its own name, `c.png`.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("a.jpg")), dir.filePath(QStringLiteral("c.png"))));
        QStringList found = androidImagesOfFolder(dir.path());
        // Sorting here makes the check about which files are listed, not their order.
        found.sort();
        QCOMPARE(found, (QStringList{ dir.filePath(QStringLiteral("a.jpg")), dir.filePath(QStringLiteral("c.png")) }));
    }

    // A folder's photos come by name as a person reads them, and the
    // editor's backups stay out: an edited photo is not added twice.
    void folderScanSortsNaturallyAndLeavesOutBackups_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("backups");
        // Case is ignored and digit runs compare by value: `IMG1`, `img1b`, `img2`, `img10`.
        QTest::newRow("numbers by value") << QStringList{ "img10.jpg", "img2.jpg", "IMG1.png", "img1b.jpg" }
                                          << QStringList{ "IMG1.png", "img1b.jpg", "img2.jpg", "img10.jpg" } << 0;
        // A `name_bak.ext` is left out when `name.ext` with the same extension is beside it; here
        // two are left out.
        QTest::newRow("backup beside its photo")
            << QStringList{ "beach.jpg", "beach_bak.jpg", "dune.png", "dune_bak.png" }
            << QStringList{ "beach.jpg", "dune.png" } << 2;
        // `tree_bak.png` stays because the photo beside it is `tree.jpg`, with a different
        // extension; `old_bak.jpg` has no `old.jpg`.
        QTest::newRow("a _bak name with no photo beside it is the user's")
            << QStringList{ "old_bak.jpg", "tree.jpg", "tree_bak.png" }
            << QStringList{ "old_bak.jpg", "tree.jpg", "tree_bak.png" } << 0;
        // A name that is only the suffix is kept.
        QTest::newRow("a photo named _bak alone") << QStringList{ "_bak.jpg" } << QStringList{ "_bak.jpg" } << 0;
        // Phones' and today's formats come with the rest; what no reader
        // here reads stays out.
        QTest::newRow("every type read here") << QStringList{ "b.webp", "a.heic", "c.avif", "d.txt", "e.JPG", "f.raw" }
                                              << QStringList{ "a.heic", "b.webp", "c.avif", "e.JPG" } << 0;
    }
    void folderScanSortsNaturallyAndLeavesOutBackups()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, listed);
        QFETCH(int, backups);
        QTemporaryDir dir;
        for (const QString &name : files)
            touch(dir.filePath(name));
        // Starting at -1 means a call that never writes the count fails the comparison, even for
        // rows expecting 0.
        int leftOut = -1;
        const QStringList found = androidImagesOfFolder(dir.path(), &leftOut);
        QStringList names;
        for (const QString &path : found)
            names << QFileInfo(path).fileName();
        QCOMPARE(names, listed);
        QCOMPARE(leftOut, backups);
    }

    void loadDropsMissingEntriesAndKeepsEmptyOnes()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("1.jpg")));
        touch(dir.filePath(QStringLiteral("3.jpg")));
        const QString path = dir.filePath(QStringLiteral("list.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only `1.jpg` and `3.jpg` exist in the folder. The empty `imageInfo` should stay as an
        // empty entry, `other` should be skipped, the entry for the missing `2.jpg` should be
        // dropped, and `3.jpg` is written as plain text rather than CDATA.
        file.write("<wallpaper><imageInfo><![CDATA[C:\\x\\1.jpg]]></imageInfo><imageInfo/>"
                   "<other><![CDATA[2.jpg]]></other><imageInfo><![CDATA[C:\\x\\2.jpg]]></imageInfo>"
                   "<imageInfo>C:\\x\\3.jpg</imageInfo></wallpaper>");
        file.close();

        XmlHelper reader(path, XmlReadFile);
        ImageInfoList loaded;
        QVERIFY(loaded.loadFromNode(&reader, reader.rootNode(), dir.path()));
        // An entry without a path stays one, so a file read and saved again
        // keeps its count of entries.
        QCOMPARE(loaded.imagePaths(),
            QStringList({ dir.filePath(QStringLiteral("1.jpg")), QString(), dir.filePath(QStringLiteral("3.jpg")) }));

        // An absent node adds nothing; a missing helper is refused.
        QVERIFY(loaded.loadFromNode(&reader, QDomElement(), dir.path()));
        // Loading the absent node added nothing, so the count stays at the three entries from the
        // first load.
        QCOMPARE(loaded.imageCount(), 3);
        // A null reader makes the load fail.
        QVERIFY(!loaded.loadFromNode(nullptr, reader.rootNode(), dir.path()));
    }

    void failedWriteNamesTheFile()
    {
        QTemporaryDir dir;
        ImageInfoList list;
        list.addImage(QStringLiteral("a.jpg"));
        try {
            // The folder `missing` does not exist, so the write fails, and the error must name the
            // file.
            list.saveToFile(dir.filePath(QStringLiteral("missing/images.xml")));
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("images.xml")), qPrintable(error.message()));
        }
    }
};

QUILLORA_TEST_CLASS(TestImageInfo)
#include "tst_imageinfo.moc"
