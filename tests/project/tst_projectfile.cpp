#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "project/xmlhelper.h"
#include "smallvolume.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList kConfigOrder{ "ApplicationName", "VersionCode", "VersionName", "packageName", "PackagePrefix",
    "ApplicationIcon", "applicationType", "keyStorePath", "newKeyStorePath", "apkPath", "admobPublishId" };

void touch(const QString &path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("image");
}

void fillAll(TWallpaperIdentity &identity, const QString &marker)
{
    identity.label = QStringLiteral("Été ") + marker;
    identity.versionCode = 42;
    identity.versionName = QStringLiteral("4.2-β");
    identity.packageName = QStringLiteral("pkg") + marker;
    identity.packagePrefix = QStringLiteral("org.example.") + marker;
    identity.icon = QStringLiteral("/icons/иконка.png");
    identity.type = -7;
    identity.keyStorePath = QStringLiteral("/keys/鍵.key");
    identity.newKeyStorePath = QStringLiteral("/keys/new ") + marker;
    identity.apkPath = QStringLiteral("/out/app.apk");
    identity.admobPublishId = QStringLiteral("pub-") + marker;
}

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip()
    {
        QTemporaryDir dir;
        QStringList images;
        for (const char *name : { "Фото/b.jpg", "写真 1.png", "a.jpg", "Фото/b.jpg" }) {
            images << dir.filePath(QString::fromUtf8(name));
            touch(images.last());
        }
        TImageInfoList list;
        for (const QString &image : images)
            list.addImage(image);

        TWallpaperIdentity written;
        fillAll(written, QStringLiteral("Ω"));
        const QString path = dir.filePath(QStringLiteral("Sommer ü.xml"));
        WriteProjectFile(path, written, list);
        QVERIFY(!CurrentXmlHelper);

        // The file's shape: "project" holding "config" (eleven CDATA values) then "wallpapers".
        QDomDocument doc;
        QVERIFY(doc.setContent(readFile(path)));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("project"));
        QCOMPARE(root.firstChildElement().tagName(), QStringLiteral("config"));
        QCOMPARE(root.lastChildElement().tagName(), QStringLiteral("wallpapers"));
        QStringList names;
        for (QDomElement e = root.firstChildElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            names << e.tagName();
            QCOMPARE(e.childNodes().count(), 1);
            QVERIFY(e.firstChild().isCDATASection());
        }
        QCOMPARE(names, kConfigOrder);
        QCOMPARE(
            TXmlHelper::getValueOfChild(root.firstChildElement(), QStringLiteral("VersionCode")), QStringLiteral("42"));

        TWallpaperIdentity read;
        fillAll(read, QStringLiteral("old"));
        const TImageInfoList loaded = ReadProjectFile(path, read);
        QVERIFY(!CurrentXmlHelper);
        QCOMPARE(loaded.imagePaths(), images);
        QVERIFY(read == written);
    }

    void readRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<int>("applicationType");
        QTest::addColumn<QString>("versionName");
        QTest::addColumn<int>("images");
        QTest::newRow("empty config gives the defaults")
            << QByteArray("<project><config/><wallpapers/></project>") << QString() << 1 << 0 << QString() << 0;
        QTest::newRow("a type that is not an integer, an empty version code") << QByteArray(
            "<project><config><VersionCode> </VersionCode><applicationType>1.5</applicationType>"
            "</config></project>") << QString() << 1 << 0 << QString() << 0;
        // Android takes any 32-bit version code; the build says which are unusual.
        QTest::newRow("version code 0") << QByteArray(
            "<project><config><VersionCode>0</VersionCode></config></project>")
                                        << QString() << 0 << 0 << QString() << 0;
        QTest::newRow("a negative version code")
            << QByteArray("<project><config><VersionCode>-5</VersionCode></config></project>") << QString() << -5 << 0
            << QString() << 0;
        QTest::newRow("the highest version code")
            << QByteArray("<project><config><VersionCode>+2147483647</VersionCode></config></project>") << QString()
            << 2147483647 << 0 << QString() << 0;
        QTest::newRow("empty photo entries are kept")
            << QByteArray("<project><config/><wallpapers><imageInfo/><imageInfo><![CDATA[a.jpg]]></imageInfo>"
                          "<imageInfo><![CDATA[]]></imageInfo></wallpapers></project>")
            << QString() << 1 << 0 << QString() << 3;
        QTest::newRow("another document element, plain text values")
            << QByteArray("<wallpaperProject><other/><config><ApplicationName>Beach</ApplicationName>"
                          "<VersionCode> 9 </VersionCode><applicationType>2</applicationType>"
                          "<VersionName>2.0</VersionName></config>"
                          "<wallpapers><imageInfo><![CDATA[a.jpg]]></imageInfo></wallpapers></wallpaperProject>")
            << QStringLiteral("Beach") << 9 << 2 << QStringLiteral("2.0") << 1;
        QTest::newRow("no wallpapers element")
            << QByteArray("<project><config><ApplicationName><![CDATA[Only config]]></ApplicationName></config>"
                          "<imageInfo><![CDATA[a.jpg]]></imageInfo></project>")
            << QStringLiteral("Only config") << 1 << 0 << QString() << 0;
        QTest::newRow("first config and first wallpapers count")
            << QByteArray("<project><config><ApplicationName>first</ApplicationName></config>"
                          "<config><ApplicationName>second</ApplicationName></config>"
                          "<wallpapers><imageInfo>a.jpg</imageInfo></wallpapers>"
                          "<wallpapers><imageInfo>a.jpg</imageInfo><imageInfo>a.jpg</imageInfo></wallpapers></project>")
            << QStringLiteral("first") << 1 << 0 << QString() << 1;
    }
    void readRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, applicationName);
        QFETCH(int, versionCode);
        QFETCH(int, applicationType);
        QFETCH(QString, versionName);
        QFETCH(int, images);
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("a.jpg")));
        const QString path = dir.filePath(QStringLiteral("p.xml"));
        writeFile(path, content);
        TWallpaperIdentity user;
        fillAll(user, QStringLiteral("before"));
        const TImageInfoList list = ReadProjectFile(path, user);
        QCOMPARE(user.label, applicationName);
        QCOMPARE(user.versionCode, versionCode);
        QCOMPARE(user.type, applicationType);
        QCOMPARE(user.versionName, versionName);
        // Every value is assigned: absent texts empty their fields.
        QVERIFY(user.packagePrefix.isEmpty());
        QVERIFY(user.admobPublishId.isEmpty());
        QCOMPARE(list.imageCount(), images);
    }

    void unreadableFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << QByteArray() << "opened";
        QTest::newRow("empty file") << QByteArray("") << "well-formed";
        QTest::newRow("malformed") << QByteArray("<project><config><ApplicationName>x</config>") << "well-formed";
        QTest::newRow("no config element")
            << QByteArray("<project><wallpapers><imageInfo>a.jpg</imageInfo></wallpapers>"
                          "<other><config/></other></project>")
            << "config";
        // A version code is never quietly made 1: the value is named.
        for (const char *code :
            { "2147483648", "-2147483649", "99999999999999999999", "abc", "0x10", "1e3", "1.5", "12 34" }) {
            QTest::addRow("version code %s", code)
                << QByteArray("<project><config><VersionCode>") + code + "</VersionCode></config></project>"
                << QStringLiteral("\"%1\"").arg(QLatin1String(code));
        }
    }
    void unreadableFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.xml"));
        if (!content.isNull())
            writeFile(path, content);
        TWallpaperIdentity user;
        fillAll(user, QStringLiteral("before"));
        const TWallpaperIdentity before = user;
        try {
            ReadProjectFile(path, user);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("broken.xml")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
        QVERIFY(user == before);
        QVERIFY(!CurrentXmlHelper);
    }

    void windowsProjectFindsImagesBesideIt()
    {
        // Written on Windows: byte-order mark, CR LF, drive-letter paths.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sommer.xml"));
        QVERIFY(QFile::copy(QStringLiteral(QUILLORA_TEST_DATA "project/windows-project.xml"), path));
        for (const char *name : { "a.jpg", "Strand/Möwe.png", "b.jpg", "summer/a.jpg" })
            touch(dir.filePath(QString::fromUtf8(name)));
        TWallpaperIdentity user;
        const TImageInfoList list = ReadProjectFile(path, user);
        // gone.jpg is found nowhere and left out; the others keep their order.
        QCOMPARE(list.imagePaths(),
            QStringList({ dir.filePath(QStringLiteral("a.jpg")), dir.filePath(QString::fromUtf8("Strand/Möwe.png")),
                dir.filePath(QStringLiteral("b.jpg")) }));
        QCOMPARE(user.label, QStringLiteral("Sommer am Meer"));
        QCOMPARE(user.versionCode, 3);
        QCOMPARE(user.keyStorePath, QString::fromUtf8("C:\\Users\\Jörg\\keys\\release.key"));
    }

    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("image");
        QTest::newRow("control character in a value") << QStringLiteral("bad\x01name") << QStringLiteral("a.jpg");
        QTest::newRow("control character in an image path") << QStringLiteral("name") << QStringLiteral("a\x1b.jpg");
    }
    void failedWriteKeepsOldFile()
    {
        QFETCH(QString, value);
        QFETCH(QString, image);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keep.xml"));
        writeFile(path, "old project");
        TWallpaperIdentity user;
        user.label = value;
        TImageInfoList list;
        list.addImage(image);
        try {
            WriteProjectFile(path, user, list);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("keep.xml")), qPrintable(error.message()));
        }
        QCOMPARE(readFile(path), QByteArray("old project"));
        QVERIFY(!CurrentXmlHelper);
        QVERIFY_THROWS_EXCEPTION(
            QuilloraError, WriteProjectFile(dir.filePath(QStringLiteral("no/folder/p.xml")), TWallpaperIdentity(), {}));
    }

    void fullDiskIsSaidToBeFullAndKeepsTheOldFile()
    {
        SmallVolume volume(SmallVolume::Empty);
        QUILLORA_NEED_VOLUME(volume);
        const QString path = volume.path(QStringLiteral("beach.xml"));
        writeFile(path, "old project");
        volume.fill();
        TWallpaperIdentity user;
        user.label = QString(3000, QLatin1Char('n')); // more than the few bytes left
        TImageInfoList list;
        for (int i = 0; i < 50; ++i)
            list.addImage(QStringLiteral("/photos/beach %1.jpg").arg(i));
        try {
            WriteProjectFile(path, user, list);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
            QVERIFY2(error.message().endsWith(Msg(MessageId::DiskFull)), qPrintable(error.message()));
        }
        QCOMPARE(readFile(path), QByteArray("old project"));
    }
};

QUILLORA_TEST_CLASS(TestProjectFile)
#include "tst_projectfile.moc"
