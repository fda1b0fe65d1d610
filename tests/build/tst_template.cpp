#include "build/rc4.h"
#include "glimsettemplate.h"
#include "testregistry.h"
#include "util/process.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QtEndian>

/*
 * The wallpaper template as the build put it into the program folder, checked
 * against the header that describes it and read by the Android tools as the
 * platform reads it. The compiled manifest's string pool is read here on its
 * own, not with the template tool's reader, so a fault in one is not hidden
 * by the same fault in the other.
 */
namespace {

QString templateFolder()
{
    return QStringLiteral(QUILLORA_PROGRAM_DIR "Resources/") + QLatin1String(GlimsetTemplate::Folder)
        + QLatin1Char('/');
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

quint32 u32At(const QByteArray &data, qsizetype at)
{
    return at >= 0 && at + 4 <= data.size() ? qFromLittleEndian<quint32>(data.constData() + at) : 0xFFFFFFFF;
}

quint16 u16At(const QByteArray &data, qsizetype at)
{
    return at >= 0 && at + 2 <= data.size() ? qFromLittleEndian<quint16>(data.constData() + at) : 0xFFFF;
}

/** Entry index of the compiled manifest's UTF-16 string pool (the pool follows the 8-byte file header). */
QString poolString(const QByteArray &manifest, quint32 index)
{
    const qsizetype pool = 8;
    if (u16At(manifest, pool) != 0x0001 || (u32At(manifest, pool + 16) & 0x100) || index >= u32At(manifest, pool + 8))
        return QStringLiteral("<no such UTF-16 pool entry>");
    const qsizetype at
        = pool + u32At(manifest, pool + 20) + u32At(manifest, pool + u16At(manifest, pool + 2) + 4 * index);
    const quint16 units = u16At(manifest, at);
    if (units & 0x8000 || at + 2 + 2 * units > manifest.size())
        return QStringLiteral("<entry out of range>");
    return QString(reinterpret_cast<const QChar *>(manifest.constData() + at + 2), units);
}

QString runTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    const ProcessResult result = RunAndCapture(program, arguments, folder);
    if (result.exitCode != 0)
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "ended with" << result.exitCode;
    return result.output;
}

} // namespace

class TestTemplate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::newRow("manifest") << QStringLiteral("AndroidManifest.xml") << QStringLiteral("file");
        QTest::newRow("resource table") << QStringLiteral("resources.arsc") << QStringLiteral("file");
        QTest::newRow("resources") << QStringLiteral("res/xml/wallpaper.xml") << QStringLiteral("file");
        QTest::newRow("assets") << QStringLiteral("assets") << QStringLiteral("folder");
        QTest::newRow("class file") << QString::fromLatin1(GlimsetTemplate::ClassFile) << QStringLiteral("file");
        QTest::newRow("no class file in clear") << QStringLiteral("classes.dex") << QStringLiteral("absent");
    }

    void layout()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        const QFileInfo info(templateFolder() + path);
        const QString found = !info.exists() ? QStringLiteral("absent")
            : info.isDir()                   ? QStringLiteral("folder")
                                             : QStringLiteral("file");
        QCOMPARE(found, kind);
    }

    void classFileMatchesItsDigest()
    {
        const QByteArray classFile = readFile(templateFolder() + QLatin1String(GlimsetTemplate::ClassFile));
        QVERIFY(!classFile.isEmpty());
        const QString expected = QString::fromLatin1(GlimsetTemplate::ClassFileMd5);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(expected).hasMatch());
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(classFile, QCryptographicHash::Md5).toHex()), expected);
    }

    void decipheredClassFileHoldsTheWallpaper()
    {
        const QByteArray dex
            = rc4Crypt(classFileKey(), readFile(templateFolder() + QLatin1String(GlimsetTemplate::ClassFile)));
        QVERIFY(dex.startsWith(QByteArray("dex\n035", 8)));
        QTemporaryDir work;
        QVERIFY(writeFile(work.filePath(QStringLiteral("classes.dex")), dex));

        // dexdump checks the file's checksum and structure before it lists it.
        const QString listing = runTool(QStringLiteral("dexdump"), { QStringLiteral("classes.dex") }, work.path());
        const QString service = QStringLiteral("Class descriptor  : 'Lcom/lumra/glimset/GlimsetService;'\n"
                                               "  Access flags      : 0x0001 (PUBLIC)\n"
                                               "  Superclass        : 'Landroid/service/wallpaper/WallpaperService;'");
        const QString engine
            = QStringLiteral("Class descriptor  : 'Lcom/lumra/glimset/GlimsetService$PhotoEngine;'\n"
                             "  Access flags      : 0x0001 (PUBLIC)\n"
                             "  Superclass        : 'Landroid/service/wallpaper/WallpaperService$Engine;'");
        QVERIFY2(listing.contains(service), qPrintable(listing.left(2000)));
        QVERIFY2(listing.contains(engine), qPrintable(listing.left(2000)));
        QVERIFY(listing.contains(QLatin1String("name          : 'onCreateEngine'")));
    }

    void manifestPositionsNameThePlaceholders_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("PackageIndex") << GlimsetTemplate::PackageIndex
                                      << QStringLiteral("com.lumra.glimset.placeholder");
        QTest::newRow("AppIndex") << GlimsetTemplate::AppIndex << QStringLiteral("Glimset application label");
        QTest::newRow("ShowIndex") << GlimsetTemplate::ShowIndex << QStringLiteral("Glimset wallpaper label");
        QTest::newRow("VersionNameIndex")
            << GlimsetTemplate::VersionNameIndex << QStringLiteral("0.0.0-glimset-version");
    }

    void manifestPositionsNameThePlaceholders()
    {
        QFETCH(int, index);
        QFETCH(QString, placeholder);
        const QByteArray manifest = readFile(templateFolder() + QStringLiteral("AndroidManifest.xml"));
        QCOMPARE(poolString(manifest, quint32(index)), placeholder);
    }

    void versionCodePositionHoldsTheIntegerOne()
    {
        const QByteArray manifest = readFile(templateFolder() + QStringLiteral("AndroidManifest.xml"));
        const int at = GlimsetTemplate::VersionCodePosition;
        QVERIFY(at >= 16 && at + 4 <= manifest.size());
        QCOMPARE(manifest.mid(at, 4).toHex(), QByteArray("01000000"));
        // The attribute around it: name index at -12, then a value of size 8 and type 0x10 (decimal integer).
        QCOMPARE(manifest.mid(at - 4, 4).toHex(), QByteArray("08000010"));
        QCOMPARE(poolString(manifest, u32At(manifest, at - 12)), QStringLiteral("versionCode"));
    }

    void platformReadsTheManifest_data()
    {
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<QStringList>("badging");
        QTest::addColumn<QStringList>("xmltree");
        const QStringList wallpaper { QStringLiteral("sdkVersion:'21'"), QStringLiteral("targetSdkVersion:'29'"),
            QStringLiteral("uses-feature: name='android.software.live_wallpaper'"),
            QStringLiteral("provides-component:'wallpaper'") };
        const QStringList service { QStringLiteral("A: android:name(0x01010003)=\"com.lumra.glimset.GlimsetService\""),
            QStringLiteral("A: android:permission(0x01010006)=\"android.permission.BIND_WALLPAPER\""),
            QStringLiteral("A: android:name(0x01010003)=\"android.service.wallpaper.WallpaperService\""),
            QStringLiteral("A: android:name(0x01010003)=\"android.service.wallpaper\"") };
        QTest::newRow("as built") << 0 << (QStringList { QStringLiteral("versionCode='1'") } + wallpaper) << service;
        QTest::newRow("version code 256 patched in place")
            << 256 << (QStringList { QStringLiteral("versionCode='256'") } + wallpaper)
            << QStringList { QStringLiteral("A: android:versionCode(0x0101021b)=(type 0x10)0x100") };
    }

    void platformReadsTheManifest()
    {
        QFETCH(int, versionCode);
        QFETCH(QStringList, badging);
        QFETCH(QStringList, xmltree);

        QTemporaryDir work;
        QByteArray manifest = readFile(templateFolder() + QStringLiteral("AndroidManifest.xml"));
        if (versionCode != 0)
            qToLittleEndian<qint32>(versionCode, manifest.data() + GlimsetTemplate::VersionCodePosition);
        QVERIFY(writeFile(work.filePath(QStringLiteral("AndroidManifest.xml")), manifest));
        QVERIFY(QFile::copy(
            templateFolder() + QStringLiteral("resources.arsc"), work.filePath(QStringLiteral("resources.arsc"))));
        runTool(QStringLiteral("aapt"),
            { QStringLiteral("add"), QStringLiteral("base.apk"), QStringLiteral("AndroidManifest.xml"),
                QStringLiteral("resources.arsc") },
            work.path());
        QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("base.apk"))));

        const QString badgingText = runTool(QStringLiteral("aapt"),
            { QStringLiteral("dump"), QStringLiteral("badging"), QStringLiteral("base.apk") }, work.path());
        for (const QString &line : badging)
            QVERIFY2(badgingText.contains(line), qPrintable(line + QStringLiteral(" missing in:\n") + badgingText));
        const QString tree = runTool(QStringLiteral("aapt"),
            { QStringLiteral("dump"), QStringLiteral("xmltree"), QStringLiteral("base.apk"),
                QStringLiteral("AndroidManifest.xml") },
            work.path());
        for (const QString &line : xmltree)
            QVERIFY2(tree.contains(line), qPrintable(line + QStringLiteral(" missing in:\n") + tree));
    }
};

QUILLORA_TEST_CLASS(TestTemplate)
#include "tst_template.moc"
