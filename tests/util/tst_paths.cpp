/*
 * Checks the path, text and folder helpers against fixed cases. Most tests are data-driven: each
 * _data slot builds named rows, and QTest feeds them one at a time to the slot of the same name
 * without the suffix. The text helpers are compared to exact strings. The folder tests build real
 * trees in a QTemporaryDir with writeFile and readFile, then check what copyFolderTree and
 * deleteFolderTree left behind. The test that changes HOME, an XDG variable and the working folder
 * puts all three back before its checks, so a failing comparison cannot leave them changed for the
 * slots that run after it.
 */
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"
#include "util/scratch.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace { } // namespace

// Registered by QUILLORA_TEST_CLASS at the end of the file; QTest runs its private slots as tests,
// in the order they are declared.
class TestPaths : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row names the helper to call as a string, so one test slot covers eight helpers; the
    // rows pin edge cases such as empty input, which AddTrailingBackslash leaves empty instead of
    // turning it into a lone separator.
    void pathText_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("add to empty") << "AddTrailingBackslash"
                                      << ""
                                      << "";
        // A bare drive gains a forward slash, while the next two rows show that an existing
        // separator of either kind is kept as it is.
        QTest::newRow("add to drive") << "AddTrailingBackslash"
                                      << "C:"
                                      << "C:/";
        QTest::newRow("add keeps backslash") << "AddTrailingBackslash"
                                             << "C:\\x\\"
                                             << "C:\\x\\";
        QTest::newRow("add keeps slash") << "AddTrailingBackslash"
                                         << "/x/"
                                         << "/x/";
        QTest::newRow("remove one only") << "RemoveTrailingBackslash"
                                         << "C:\\x\\\\"
                                         << "C:\\x\\";
        QTest::newRow("remove from empty") << "RemoveTrailingBackslash"
                                           << ""
                                           << "";
        QTest::newRow("stem of dotted name") << "FileNameWithoutExt"
                                             << "C:\\a\\photo.big.jpg"
                                             << "photo.big";
        QTest::newRow("stem without ext") << "FileNameWithoutExt"
                                          << "C:\\a\\readme"
                                          << "readme";
        // A name whose only dot is its first character is all extension, so its stem is empty; a
        // trailing dot, as in the next row, just ends the stem.
        QTest::newRow("stem of .svn") << "FileNameWithoutExt"
                                      << ".svn"
                                      << "";
        QTest::newRow("stem of a.") << "FileNameWithoutExt"
                                    << "a."
                                    << "a";
        // The drive colon ends the folder part here, yet the ExtractFileName row below keeps a
        // colon inside a name on a slash path.
        QTest::newRow("stem after drive") << "FileNameWithoutExt"
                                          << "C:photo.png"
                                          << "photo";
        QTest::newRow("stem unix path") << "FileNameWithoutExt"
                                        << "/home/u/Été.jpeg"
                                        << "Été";
        QTest::newRow("colon is a name char here") << "ExtractFileName"
                                                   << "/p/a:b.jpg"
                                                   << "a:b.jpg";
        // Only the last dot counts, so x.tar.gz has the extension .gz.
        QTest::newRow("ext") << "ExtractFileExt"
                             << "/p/x.tar.gz"
                             << ".gz";
        QTest::newRow("folder part") << "ExtractFilePath"
                                     << "C:\\pics\\a.jpg"
                                     << "C:\\pics\\";
        // Every row joins parent and name with a forward slash whatever the input used; a file
        // straight under a drive root has an empty parent, giving /a.jpg.
        QTest::newRow("parent and name") << "ParentAndFileName"
                                         << "C:\\pics\\summer\\a.jpg"
                                         << "summer/a.jpg";
        QTest::newRow("parent of drive root") << "ParentAndFileName"
                                              << "C:\\a.jpg"
                                              << "/a.jpg";
        QTest::newRow("parent unix") << "ParentAndFileName"
                                     << "/home/u/pics/a.jpg"
                                     << "pics/a.jpg";
        // Separators, the colon, wildcards, the quote and angle brackets and the bar are all
        // dropped, while the dot before the extension stays.
        QTest::newRow("invalid chars") << "RemoveInvalidFileNameChars"
                                       << "a/b\\c:d*e?f\"g<h>i|j.k"
                                       << "abcdefghij.k";
    }
    // Dispatches on the function column; a name matching no branch leaves actual empty, which
    // would pass only a row expecting empty text.
    void pathText()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        if (function == QLatin1String("AddTrailingBackslash"))
            actual = addTrailingBackslash(input);
        else if (function == QLatin1String("RemoveTrailingBackslash"))
            actual = removeTrailingBackslash(input);
        else if (function == QLatin1String("FileNameWithoutExt"))
            actual = fileNameWithoutExt(input);
        else if (function == QLatin1String("ExtractFileName"))
            actual = extractFileName(input);
        else if (function == QLatin1String("ExtractFileExt"))
            actual = extractFileExt(input);
        else if (function == QLatin1String("ExtractFilePath"))
            actual = extractFilePath(input);
        else if (function == QLatin1String("ParentAndFileName"))
            actual = parentAndFileName(input);
        else if (function == QLatin1String("RemoveInvalidFileNameChars"))
            actual = removeInvalidFileNameChars(input);
        QCOMPARE(actual, expected);
    }

    // isImageFile knows the formats this build reads, in any letter case; isAndroidImageFile
    // accepts only photo.JPEG and notes.jp of these rows, the second because it matches a
    // substring and not a whole extension.
    void imageExtensions_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("android");
        QTest::newRow("JPEG capitals") << "photo.JPEG" << true << true;
        QTest::newRow("jp is no format, but the Android test looks for a substring") << "notes.jp" << false << true;
        QTest::newRow("no extension") << "notes" << false << false;
        QTest::newRow("bmp not for android") << "scan.bmp" << true << false;
        QTest::newRow("tiff") << "a.tiff" << true << false;
        // webp and the HEIF family, HEIC, heif and avif, count as images here; pcx and jpx do not.
        QTest::newRow("webp, which Qt reads") << "a.webp" << true << false;
        QTest::newRow("HEIC from a phone") << "IMG_0001.HEIC" << true << false;
        QTest::newRow("heif") << "a.heif" << true << false;
        QTest::newRow("avif") << "a.avif" << true << false;
        QTest::newRow("no reader for it") << "a.pcx" << false << false;
        QTest::newRow("jpx") << "a.jpx" << false << false;
    }
    void imageExtensions()
    {
        QFETCH(QString, path);
        QFETCH(bool, image);
        QFETCH(bool, android);
        QCOMPARE(isImageFile(path), image);
        QCOMPARE(isAndroidImageFile(path), android);
    }

    // Empty text adds no pieces, but each delimiter present, even a trailing one, yields a piece
    // on both sides of it, so a lone ; gives two empty pieces.
    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("empty adds nothing") << ""
                                            << ";" << QStringList();
        QTest::newRow("lone delimiter") << ";"
                                        << ";" << QStringList{ "", "" };
        QTest::newRow("crlf with trailing") << "a\r\nb\r\n"
                                            << "\r\n"
                                            << QStringList{ "a", "b", "" };
        QTest::newRow("no delimiter") << "abc"
                                      << ";" << QStringList{ "abc" };
    }
    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, pieces);
        // The list starts with one entry to show that splitText appends to it and keeps what was
        // already there.
        QStringList list{ QStringLiteral("kept") };
        ::splitText(text, delimiter, list);
        QCOMPARE(list, QStringList{ QStringLiteral("kept") } + pieces);
    }

    void splitLinesTreatsBothLineEnds()
    {
        // Both line ends in one text split alike, and no empty piece follows a last line that has
        // no line end.
        QCOMPARE(splitLines(QStringLiteral("a\r\nb\nc")), (QStringList{ "a", "b", "c" }));
    }

    // isNumberText checks which characters appear and where, so empty text, a lone minus or dot,
    // and -1-2 pass, while 1-2, a second dot or a letter fail; textToFloat gives 0 for all of
    // these rows.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << "" << true << 0.0;
        QTest::newRow("lone minus") << "-" << true << 0.0;
        QTest::newRow("lone dot") << "." << true << 0.0;
        QTest::newRow("minus twice, first in front") << "-1-2" << true << 0.0;
        QTest::newRow("minus inside") << "1-2" << false << 0.0;
        QTest::newRow("two dots") << "1.5.5" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        QTest::newRow("decimal") << "12.5" << true << 12.5;
        QTest::newRow("negative fraction") << "-0.25" << true << -0.25;
        QTest::newRow("trailing dot") << "3." << true << 3.0;
        // Only nine decimals survive, so 0.1234567891 reads as 0.123456789.
        QTest::newRow("nine decimals at most") << "0.1234567891" << true << 0.123456789;
        // Blanks around the number are trimmed for both checks.
        QTest::newRow("blanks trimmed") << "  42 " << true << 42.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        QCOMPARE(isNumberText(text), isNumber);
        QCOMPARE(textToFloat(text), value);
    }

    // width is the least count of characters before the dot, padded with zeros, and decimals the
    // count after it; extra decimals are cut, not rounded, so 125.7 gives 125 and 0.129 gives
    // 0.12.
    void fixedText_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("truncates") << 1 << 0 << 125.7 << "125";
        QTest::newRow("pads decimals") << 3 << 2 << 1.5 << "1.50";
        QTest::newRow("cuts decimals") << 3 << 2 << 0.129 << "0.12";
        QTest::newRow("pads width") << 3 << 0 << 5.0 << "005";
        QTest::newRow("tiny is exponent form") << 1 << 0 << 0.0000001 << "0";
        QTest::newRow("whole with decimals") << 3 << 2 << 2.0 << "2.00";
        // The minus counts toward the width and the zeros go in front of it, so -5 at width 4
        // becomes 00-5.
        QTest::newRow("zero in front of minus") << 4 << 0 << -5.0 << "00-5";
        QTest::newRow("zoom label") << 1 << 0 << 33.9 << "33";
        // With five decimals, 0.00001 is written out in full.
        QTest::newRow("small but not exponent") << 1 << 5 << 0.00001 << "0.00001";
    }
    void fixedText()
    {
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(floatToFixedText(width, decimals, value), expected);
    }

    // Numbers become column letters counted from 1: 27 is AA, 52 = 1*26 + 26 is AZ, 702 = 26*26 +
    // 26 is ZZ and 703 needs three letters; zero and negatives give empty text.
    void letters_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("letters");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("negative") << -3 << "";
        QTest::newRow("1") << 1 << "A";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        QTest::newRow("702") << 702 << "ZZ";
        QTest::newRow("703") << 703 << "AAA";
    }
    void letters()
    {
        QFETCH(int, n);
        QFETCH(QString, letters);
        QCOMPARE(numberToLetters(n), letters);
    }

    // Only the length of at least six and the A to Z range are checked; the letters themselves are
    // not compared.
    void uniqueNameIsCapitalLetters()
    {
        const QString name = makeUniqueName();
        QVERIFY(name.size() >= 6);
        for (QChar c : name)
            QVERIFY2(c >= QLatin1Char('A') && c <= QLatin1Char('Z'), qPrintable(name));
    }

    void uniqueFileName()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.jpg"));
        // A name not yet taken comes back unchanged.
        QCOMPARE(makeUniqueFileName(path, QStringLiteral("_%d")), path);
        writeFile(path);
        writeFile(dir.filePath(QStringLiteral("a_1.jpg")));
        QDir().mkpath(dir.filePath(QStringLiteral("a_2.jpg"))); // a folder does not count
        // a.jpg and a_1.jpg are taken, so the %d pattern takes the next number; a_2.jpg exists
        // only as a folder and is still chosen.
        QCOMPARE(makeUniqueFileName(path, QStringLiteral("_%d")), dir.filePath(QStringLiteral("a_2.jpg")));
    }

    void copyFolderTree()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src/"));
        const QString dst = dir.filePath(QStringLiteral("dst/"));
        // The contents new and old show which copy of top.txt ends up in the destination.
        writeFile(src + QStringLiteral("top.txt"), "new");
        writeFile(src + QStringLiteral("sub/inner.txt"));
        // .svn is written once as a folder and once as a file, so both kinds are shown to be
        // skipped.
        writeFile(src + QStringLiteral(".svn/entries"));
        writeFile(src + QStringLiteral("sub/.svn"));
        QDir().mkpath(src + QStringLiteral("empty"));
        writeFile(dst + QStringLiteral("top.txt"), "old");
        writeFile(dst + QStringLiteral("onlyInDest.txt"));
        writeFile(dst + QStringLiteral("sub/onlyInDestSub.txt"));

        // Source and destination overlap on purpose: the shared top.txt must take the source's
        // contents and the empty folder must be made.
        QVERIFY(::copyFolderTree(src, dst));
        QFile top(dst + QStringLiteral("top.txt"));
        QVERIFY(top.open(QIODevice::ReadOnly));
        QCOMPARE(top.readAll(), QByteArray("new"));
        QVERIFY(QFile::exists(dst + QStringLiteral("sub/inner.txt")));
        QVERIFY(QFileInfo(dst + QStringLiteral("empty")).isDir());
        QVERIFY(!QFile::exists(dst + QStringLiteral(".svn")));
        QVERIFY(!QFile::exists(dst + QStringLiteral("sub/.svn")));
        // An extra file at the destination's top stays, but one inside the copied subfolder is
        // gone, so sub ends up holding only what the source's sub holds.
        QVERIFY(QFile::exists(dst + QStringLiteral("onlyInDest.txt")));
        QVERIFY(!QFile::exists(dst + QStringLiteral("sub/onlyInDestSub.txt")));
    }

    void copyFolderTreeReportsFailureInSubfolder()
    {
        // The destination holds a file where the subfolder must go, so the
        // subfolder's files cannot be copied: the copy as a whole fails.
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src/"));
        writeFile(src + QStringLiteral("sub/inner.txt"));
        writeFile(dir.filePath(QStringLiteral("dst/sub")));
        QVERIFY(!::copyFolderTree(src, dir.filePath(QStringLiteral("dst"))));
    }

    void deleteFolderTree()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("tree"));
        writeFile(root + QStringLiteral("/a/b/c.txt"));
        writeFile(root + QStringLiteral("/.hidden"));
        // The hidden file is removed along with the nested folders.
        QVERIFY(::deleteFolderTree(root));
        QVERIFY(!QFileInfo::exists(root));
        // A second call on the folder that is now gone returns false.
        QVERIFY(!::deleteFolderTree(root));
    }

    // No link is followed at any level: each is removed as a link and what
    // it points to keeps every file.
    void deleteFolderTreeNeverFollowsLinks_data()
    {
        QTest::addColumn<QString>("link"); // where the link to "outside" lies, below the dir
        QTest::addColumn<QString>("deleted"); // the folder handed to deleteFolderTree
        QTest::newRow("in the folder") << "tree/link"
                                       << "tree";
        QTest::newRow("two levels down") << "tree/a/b/link"
                                         << "tree";
        // Here tree is itself the link to outside; it must be removed as a link, with or without a
        // trailing slash on the path given.
        QTest::newRow("the folder itself") << "tree"
                                           << "tree";
        QTest::newRow("the folder itself, trailing slash") << "tree"
                                                           << "tree/";
        // A link to a path that does not exist must also go without failure.
        QTest::newRow("dangling link") << "tree/a/gone"
                                       << "tree";
    }
    void deleteFolderTreeNeverFollowsLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, deleted);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("outside/keep.txt")), "kept");
        writeFile(dir.filePath(QStringLiteral("outside/sub/deep.txt")), "deep");
        // When tree is itself the link, no real tree is written, since the link has to be made at
        // that very path.
        if (link != QLatin1String("tree"))
            writeFile(dir.filePath(QStringLiteral("tree/a/b/c.txt")));
        // Only the dangling row points at nothing, a path that is never created.
        const QString target = link.endsWith(QLatin1String("gone")) ? dir.filePath(QStringLiteral("nothing"))
                                                                    : dir.filePath(QStringLiteral("outside"));
        QVERIFY(QFile::link(target, dir.filePath(link)));
        QVERIFY(::deleteFolderTree(dir.filePath(deleted)));
        QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("tree"))).exists());
        // exists() follows links and is false for a dangling one, so isSymLink is checked as well
        // to catch a link left behind at tree.
        QVERIFY(!QFileInfo(dir.filePath(QStringLiteral("tree"))).isSymLink());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("outside/keep.txt"))), QByteArray("kept"));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("outside/sub/deep.txt"))), QByteArray("deep"));
    }

    void deleteFolderTreeStopsAtFileThatCannotGo()
    {
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("tree"));
        writeFile(root + QStringLiteral("/locked/file.txt"));
        // Without write rights on locked, its file cannot be removed by an ordinary user; if the
        // remove works anyway, the process can delete any file and the test is skipped.
        QFile::setPermissions(root + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (QFile::remove(root + QStringLiteral("/locked/file.txt")))
            QUILLORA_SKIP_AS_ROOT("running with rights that delete any file");
        // The delete reports failure and leaves the file where it was.
        QVERIFY(!::deleteFolderTree(root));
        QVERIFY(QFile::exists(root + QStringLiteral("/locked/file.txt")));
        // Write rights are given back so that QTemporaryDir can remove the tree when the test
        // ends.
        QFile::setPermissions(
            root + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void folders()
    {
        QVERIFY(getUserDataFolder().endsWith(QStringLiteral("/lumra/Quillora/")));
        // The user's own cache folder, never a path under the shared temporary folder.
        QCOMPARE(getScratchFolder(),
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                + QStringLiteral("/lumra/Quillora/scratch/"));
        QVERIFY(!getScratchFolder().startsWith(addTrailingBackslash(QDir::tempPath())));
        // The program folder is the executable's own folder with one trailing slash.
        QCOMPARE(installedProgramFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }

    // A relative XDG folder is ignored, as the XDG rules say: the user's
    // folders lie under home, and nothing is made at the root or in the
    // working folder.
    void relativeXdgFoldersAreIgnored_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("underHome");
        QTest::newRow("cache") << QByteArray("XDG_CACHE_HOME") << QStringLiteral("/.cache/lumra/Quillora/scratch/");
        QTest::newRow("data") << QByteArray("XDG_DATA_HOME") << QStringLiteral("/.local/share/lumra/Quillora/");
    }
    void relativeXdgFoldersAreIgnored()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, underHome);
        QTemporaryDir home;
        QTemporaryDir working;
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedValue = qgetenv(variable.constData());
        const QString savedFolder = QDir::currentPath();
        // HOME points at an empty temporary folder and the variable holds a relative value, so a
        // helper that used that value would create its folder inside working.
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv(variable.constData(), "quillora-relative-xdg-test");
        QDir::setCurrent(working.path());
        // Each row calls the helper that reads its variable: openScratchFolder for the cache,
        // getPrivateDataFolder for data.
        const QString folder = variable == "XDG_CACHE_HOME" ? openScratchFolder() : getPrivateDataFolder();
        QDir::setCurrent(savedFolder);
        qputenv("HOME", savedHome);
        qputenv(variable.constData(), savedValue);
        // The folder lies under the temporary HOME, nothing was made at the root, and the working
        // folder stayed empty.
        QCOMPARE(folder, home.path() + underHome);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/quillora-relative-xdg-test")));
        QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void versionText()
    {
        const QString text = getVersionText();
        QVERIFY(text.startsWith(QStringLiteral("%1.%2.%3 ")
                                    .arg(QUILLORA_VERSION_MAJOR)
                                    .arg(QUILLORA_VERSION_MINOR)
                                    .arg(QUILLORA_VERSION_PATCH)));
        // The text starts with major.minor.patch and a space, and it ends with Beta only when the
        // build is a prerelease.
        QCOMPARE(text.endsWith(QLatin1String(" Beta")), bool(QUILLORA_PRERELEASE));
    }
};

QUILLORA_TEST_CLASS(TestPaths)
#include "tst_paths.moc"
