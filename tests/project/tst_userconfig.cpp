/*
 * Tests of the user settings object and its helpers, each run inside a fresh QTemporaryDir so no
 * real settings are touched. A User is built from a path without the ".xml" suffix. Values pass
 * through setters, saveConfigs writes them as CDATA elements, and a second User on the same path
 * reads them back with loadConfigs or loadConfigsKeepingDamaged. Other tests cover moving settings
 * from an earlier folder, deriving package names from a label, the recent wallpapers list, and
 * setting aside damaged or hostile files.
 */
#include "project/userconfig.h"
#include "testfiles.h"
#include "testregistry.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The child elements of Configs in the exact order saveConfigs writes them; defaultsAndFileShape
// compares the written file against this list, so any setting added to the file needs its name
// here in its place.
const QStringList kElementOrder{ "loadProjectFile", "saveProjectFile", "loadPackageFile", "savePackageFile",
    "keyStorePath", "keyStorePassword", "newKeyStorePath", "apkPath", "admobPublishId", "packageName", "PackagePrefix",
    "ApplicationName", "applicationIcon", "applicationType", "VersionCode", "VersionName", "androidSdk",
    "savedMessageFile", "recentWallpapers" };

} // namespace

class TestUserConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // earlierKind says what sits at the old path: a plain file, a link to another file, a folder,
    // or nothing. currentExists puts a settings file at the new path first. Only a plain file with
    // nothing at the new path is expected to move.
    void earlierFileIsMovedOnlyWhenItIsTheSettings_data()
    {
        QTest::addColumn<QString>("earlierKind");
        QTest::addColumn<bool>("currentExists");
        QTest::addColumn<bool>("expectMoved");
        QTest::newRow("moved into the new folder") << "file" << false << true;
        QTest::newRow("settings already there stay") << "file" << true << false;
        QTest::newRow("a link stays unread") << "link" << false << false;
        QTest::newRow("a folder stays") << "folder" << false << false;
        QTest::newRow("nothing to move") << "none" << false << false;
    }

    void earlierFileIsMovedOnlyWhenItIsTheSettings()
    {
        QFETCH(QString, earlierKind);
        QFETCH(bool, currentExists);
        QFETCH(bool, expectMoved);
        QTemporaryDir dir;
        const QString earlier = dir.filePath(QStringLiteral("Documents/lumra/Quillora/UserConfig.xml"));
        const QString current = dir.filePath(QStringLiteral("config/lumra/Quillora/UserConfig.xml"));
        const QByteArray old = "<Configs><VersionCode><![CDATA[7]]></VersionCode></Configs>";
        // The old folder is made in every row, so the "none" row still has the folder, just no
        // file in it.
        QDir().mkpath(QFileInfo(earlier).path());
        if (earlierKind == QLatin1String("file")) {
            writeFile(earlier, old);
        } else if (earlierKind == QLatin1String("link")) {
            writeFile(dir.filePath(QStringLiteral("elsewhere.xml")), old);
            // The link points at a file with the same content, so a move that followed the link
            // would show up as the content arriving at the new path.
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere.xml")), earlier));
        } else if (earlierKind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(earlier));
        }
        if (currentExists)
            writeFile(current, "<Configs/>");

        // The call succeeds in every row, including those where nothing moves; what happened is
        // checked through the files themselves.
        QVERIFY(moveEarlierConfigFile(earlier, current));
        if (expectMoved) {
            QCOMPARE(readFile(current), old);
            QVERIFY(!QFileInfo::exists(earlier));
            // The moved file must still load: VersionCode 7 is read from its CDATA section.
            User user(dir.filePath(QStringLiteral("config/lumra/Quillora/UserConfig")));
            user.loadConfigs();
            QCOMPARE(user.VersionCode(), 7);
        } else {
            // Whatever was in the old place is still there, untouched.
            if (earlierKind == QLatin1String("file"))
                QCOMPARE(readFile(earlier), old);
            if (earlierKind == QLatin1String("link"))
                QVERIFY(QFileInfo(earlier).isSymLink());
            if (earlierKind == QLatin1String("folder"))
                QVERIFY(QFileInfo(earlier).isDir());
            if (currentExists)
                QCOMPARE(readFile(current), QByteArray("<Configs/>"));
            else
                QVERIFY(!QFileInfo::exists(current));
        }
    }

    void defaultsAndFileShape()
    {
        QTemporaryDir dir;
        User user(dir.filePath(QStringLiteral("sub/folder/UserConfig")));
        // The constructor appends ".xml" and creates the missing sub/folder directories, as the
        // next line checks.
        QCOMPARE(user.userConfigFilePath(), dir.filePath(QStringLiteral("sub/folder/UserConfig.xml")));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("sub/folder"))).isDir());
        user.loadConfigs(); // no file: defaults stay
        QCOMPARE(user.PackagePrefix(), QStringLiteral("com.lumra.wallpaper"));
        QCOMPARE(user.ApplicationName(), QStringLiteral("New wallpaper"));
        QCOMPARE(user.VersionCode(), 1);
        QCOMPARE(user.VersionName(), QStringLiteral("1.0"));
        QCOMPARE(user.applicationType(), 0);
        QVERIFY(user.packageName().isEmpty());

        // "a]]>b" contains the end marker of a CDATA section. It is not reported as unwritable:
        // the file still parses, and the value reads back as "ab" further down.
        user.setApkPath(QStringLiteral("a]]>b"));
        QCOMPARE(user.saveConfigs(), QStringList());
        QFile file(user.userConfigFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(&file));
        QCOMPARE(doc.documentElement().tagName(), QStringLiteral("Configs"));
        QStringList names;
        // Every element, including empty ones such as packageName, must hold exactly one node, and
        // that node must be a CDATA section.
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            names << e.tagName();
            QCOMPARE(e.childNodes().count(), 1);
            QVERIFY(e.firstChild().isCDATASection());
        }
        QCOMPARE(names, kElementOrder);

        User again(dir.filePath(QStringLiteral("sub/folder/UserConfig")));
        again.loadConfigs();
        QCOMPARE(again.apkPath(), QStringLiteral("ab"));
    }

    void readRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<QString>("versionName");
        // Unreadable or empty numbers leave VersionCode at the 7 set before loading. The negative
        // row shows that plain text without CDATA is read too, sign included.
        QTest::newRow("not a number keeps value")
            << QByteArray("<VersionCode><![CDATA[abc]]></VersionCode>") << 7 << QString() << QString();
        QTest::newRow("empty keeps value")
            << QByteArray("<VersionCode><![CDATA[]]></VersionCode>") << 7 << QString() << QString();
        QTest::newRow("negative number") << QByteArray("<VersionCode>-3</VersionCode>") << -3 << QString() << QString();
        // Element order is free and unknown elements are skipped. ApplicationName and VersionName
        // become empty in the other rows because they are missing from the body.
        QTest::newRow("plain text, any order, unknown ignored")
            << QByteArray("<VersionName>2.5</VersionName><Bogus>1</Bogus><ApplicationName>Beach</ApplicationName>"
                          "<VersionCode>12</VersionCode>")
            << 12 << QStringLiteral("Beach") << QStringLiteral("2.5");
    }
    void readRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, versionCode);
        QFETCH(QString, applicationName);
        QFETCH(QString, versionName);
        QTemporaryDir dir;
        // The document element's name is not checked.
        writeFile(dir.filePath(QStringLiteral("UserConfig.xml")),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Settings>" + body + "</Settings>");
        User user(dir.filePath(QStringLiteral("UserConfig")));
        // Setting 7 before loading lets each row tell a value kept from before apart from one read
        // from the file.
        user.setVersionCode(7);
        user.loadConfigs();
        QCOMPARE(user.VersionCode(), versionCode);
        // A missing text element gives the empty text, not the default.
        QCOMPARE(user.ApplicationName(), applicationName);
        QCOMPARE(user.VersionName(), versionName);
    }

    // A new wallpaper's package is named after it, in what Android accepts,
    // and set apart from others of the same name.
    void packageNameFromTheLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("unique");
        QTest::addColumn<QString>("name");
        // The label is lowercased and stripped to letters and digits, then "_" and the lowercased
        // unique part are appended: "Beach" + "ABCDE" gives "beach_abcde".
        QTest::newRow("plain") << "Beach"
                               << "ABCDE"
                               << "beach_abcde";
        // Accents are dropped and blanks removed: "Été à Zürich" becomes "eteazurich".
        QTest::newRow("accents and blanks") << QString::fromUtf8("Été à Zürich") << "q1"
                                            << "eteazurich_q1";
        // "ß" becomes "ss", and an empty unique part adds no "_" suffix.
        QTest::newRow("sharp s") << QString::fromUtf8("Straße 7") << ""
                                 << "strasse7";
        // A name that would start with a digit gets a leading "w".
        QTest::newRow("starts with a digit") << "2024 trip"
                                             << "x"
                                             << "w2024trip_x";
        // When no ASCII letter or digit is left, the name falls back to "wallpaper".
        QTest::newRow("nothing ASCII") << QString::fromUtf8("東京") << "k"
                                       << "wallpaper_k";
        QTest::newRow("punctuation only") << "!!! ..."
                                          << ""
                                          << "wallpaper";
        // The label part is cut to 40 characters before the suffix is added.
        QTest::newRow("long") << QString(300, QLatin1Char('b')) << "z" << QString(40, QLatin1Char('b')) + "_z";
    }
    void packageNameFromTheLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, unique);
        QFETCH(QString, name);
        QCOMPARE(packageNameFromLabel(label, unique), name);
    }

    void newWallpaperPackageFollowsItsName()
    {
        QTemporaryDir dir;
        User user(dir.filePath(QStringLiteral("UserConfig")));
        // With this identity string the suffix used below is "aidmp", its last five letters
        // lowercased.
        user.resetPackageIdentity(QStringLiteral("APBPCANCLIVAIDMP"));
        const WallpaperIdentity identity = user.newWallpaperIdentity(QStringLiteral("Garden"));
        QCOMPARE(identity.packageName, QStringLiteral("garden_aidmp"));
        // The full name joins the default PackagePrefix "com.lumra.wallpaper" and the package name
        // with a dot.
        QCOMPARE(identity.fullPackageName(), QStringLiteral("com.lumra.wallpaper.garden_aidmp"));
    }

    // The recent wallpapers: newest first, each once, as many as are kept,
    // through the file; a hand-edited list is read as far as it makes sense,
    // and a path the file cannot hold never costs the others their place.
    void recentWallpapers()
    {
        QTemporaryDir dir;
        User user(dir.filePath(QStringLiteral("UserConfig")));
        QCOMPARE(user.recentWallpaperList(), QStringList());
        QStringList expected;
        // Two more paths than kRecentCount are added. Each new one goes to the front, so the two
        // oldest, w0 and w1, fall off the end.
        for (int i = 0; i < User::kRecentCount + 2; ++i) {
            const QString path = QStringLiteral("/walls/w%1.xml").arg(i);
            user.addRecentWallpaper(path);
            expected.prepend(path);
        }
        expected = expected.mid(0, User::kRecentCount);
        QCOMPARE(user.recentWallpaperList(), expected);
        // Adding a path already in the list moves it to the front; it never appears twice.
        user.addRecentWallpaper(QStringLiteral("/walls/w5.xml")); // again: to the front, not twice
        expected.removeAll(QStringLiteral("/walls/w5.xml"));
        expected.prepend(QStringLiteral("/walls/w5.xml"));
        QCOMPARE(user.recentWallpaperList(), expected);
        // A newline, a control character, a leading blank and the empty string are each refused,
        // and the list stays exactly as it was.
        for (const char *hostile : { "/walls/two\nlines.xml", "/walls/bell\x07.xml", " /walls/space.xml", "" })
            user.addRecentWallpaper(QString::fromLatin1(hostile));
        QCOMPARE(user.recentWallpaperList(), expected);
        // removeAll on expected also works when the path is absent, so this check does not depend
        // on kRecentCount.
        user.removeRecentWallpaper(QStringLiteral("/walls/w9.xml"));
        expected.removeAll(QStringLiteral("/walls/w9.xml"));
        QCOMPARE(user.saveConfigs(), QStringList());
        User again(dir.filePath(QStringLiteral("UserConfig")));
        again.loadConfigs();
        QCOMPARE(again.recentWallpaperList(), expected);

        // Setting the list from text splits it at newlines. Blank lines and relative paths are
        // dropped, a repeat is kept once, and surrounding blanks are trimmed. This differs from
        // addRecentWallpaper, which refuses a path with a leading blank.
        again.setRecentWallpapers(QStringLiteral("\n/a.xml\nrelative.xml\n/a.xml\n  /b.xml  \n"));
        QCOMPARE(again.recentWallpaperList(), (QStringList{ "/a.xml", "/b.xml" }));
    }

    // A remembered file name with a control character (Linux allows it) is
    // reported and left out; the file stays readable and keeps the rest.
    void valueXmlCannotHoldIsReportedNotWritten()
    {
        QTemporaryDir dir;
        User user(dir.filePath(QStringLiteral("UserConfig")));
        user.setLoadProjectFile(QStringLiteral("/photos/beach\x01.xml"));
        user.setSavedMessageFile(QStringLiteral("/logs/\x1b[31mred.log"));
        user.setApplicationName(QStringLiteral("Beach"));
        user.setVersionCode(9);
        // saveConfigs names the elements whose values it could not write, in file order, and still
        // writes the other values.
        QCOMPARE(user.saveConfigs(), (QStringList{ "loadProjectFile", "savedMessageFile" }));

        User again(dir.filePath(QStringLiteral("UserConfig")));
        // An empty result means the file loaded in place, not set aside; the next line confirms it
        // is still there.
        QCOMPARE(again.loadConfigsKeepingDamaged(), QString());
        QVERIFY(QFile::exists(user.userConfigFilePath()));
        QCOMPARE(again.ApplicationName(), QStringLiteral("Beach"));
        QCOMPARE(again.VersionCode(), 9);
        // Values that could not be written come back empty, not with their old text.
        QCOMPARE(again.loadProjectFile(), QString());
        QCOMPARE(again.savedMessageFile(), QString());
    }

    // A settings file nested absurdly deep, or a FIFO in its place, keeps
    // the program from starting no more: it is set aside and defaults used.
    void hostileFileIsSetAsideQuickly_data()
    {
        // One row writes 200,000 nested elements; the other puts a FIFO where the file should be.
        QTest::addColumn<bool>("fifo");
        QTest::newRow("200,000 levels deep") << false;
        QTest::newRow("a FIFO") << true;
    }
    void hostileFileIsSetAsideQuickly()
    {
        QFETCH(bool, fifo);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UserConfig.xml"));
        if (fifo)
            QVERIFY(makeFifo(path));
        else
            writeFile(path,
                "<Configs>" + QByteArray("<a>").repeated(200000) + QByteArray("</a>").repeated(200000) + "</Configs>");
        const FifoWatchdog watchdog(path);
        User user(dir.filePath(QStringLiteral("UserConfig")));
        // The value set before loading must survive, since nothing is read from a file that gets
        // set aside.
        user.setVersionCode(4);
        QVERIFY(!user.loadConfigsKeepingDamaged().isEmpty());
        // The watchdog must not have fired, meaning reading did not block waiting on the FIFO.
        QVERIFY2(!watchdog.fired(), "the settings waited on the FIFO");
        QCOMPARE(user.VersionCode(), 4);
        // In both rows the settings path is left empty, so the next start is not tripped by the
        // same file.
        QVERIFY(!QFileInfo::exists(path));
    }

    void damagedFileIsKeptAside()
    {
        QTemporaryDir dir;
        // Truncated XML that cannot parse.
        writeFile(dir.filePath(QStringLiteral("UserConfig.xml")), "<Configs><VersionCode>5</Vers");
        User user(dir.filePath(QStringLiteral("UserConfig")));
        // The returned path is where the damaged file now lives, with its bytes unchanged.
        const QString aside = user.loadConfigsKeepingDamaged();
        QVERIFY(!aside.isEmpty());
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("<Configs><VersionCode>5</Vers"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("UserConfig.xml"))));
        // Nothing is taken from the damaged file, so VersionCode stays at its default of 1.
        QCOMPARE(user.VersionCode(), 1);
    }

    // A damaged file kept aside never replaces one kept earlier under the
    // same name (two damaged starts within one second).
    void damagedFilesKeptAsideTwiceInOneSecond()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UserConfig.xml"));
        const QDateTime now = QDateTime::currentDateTime();
        QStringList earlier;
        // The names the damaged file could take for this second and the next are occupied first,
        // so loading has to choose another name without overwriting either.
        for (int second = 0; second < 2; ++second) {
            earlier << path + QStringLiteral(".damaged-")
                    + now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
            writeFile(earlier.last(), "kept earlier");
        }
        writeFile(path, "<Configs><VersionCode>5</Vers");
        User user(dir.filePath(QStringLiteral("UserConfig")));
        const QString aside = user.loadConfigsKeepingDamaged();
        QVERIFY(!aside.isEmpty());
        // The chosen name differs from both occupied names, and the next checks show both earlier
        // copies are untouched.
        QVERIFY(!earlier.contains(aside));
        QCOMPARE(readFile(aside), QByteArray("<Configs><VersionCode>5</Vers"));
        for (const QString &copy : earlier)
            QCOMPARE(readFile(copy), QByteArray("kept earlier"));
    }
};

QUILLORA_TEST_CLASS(TestUserConfig)
#include "tst_userconfig.moc"
