/*
 * Tests the wallpaper template in the program folder as a whole: which files the folder holds,
 * that the stored class file matches its MD5 and deciphers to a dex that dexdump lists, and that
 * the manifest positions named in the generated header hold the expected strings and integer. Some
 * tests also pack the manifest with aapt, rebuild a header from an edited manifest source, or
 * generate the settings strings from the phone settings table. Every path starts from
 * templateFolder. The bounded readers u16At and u32At feed poolString, which resolves string pool
 * entries without the template tool's own code. runTool only warns on a non-zero exit, so each
 * test judges a tool by what it produced.
 */
#include "apk/rc4.h"
#include "glimsettemplate.h"
#include "project/phonesettings.h"
#include "testfiles.h"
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

#include <zip.h>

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
    // QUILLORA_PROGRAM_DIR is joined by literal concatenation, so it must end in a separator for
    // the result to read as "…/Resources/<Folder>/".
    return QStringLiteral(QUILLORA_PROGRAM_DIR "Resources/") + QLatin1String(GlimsetTemplate::Folder)
        + QLatin1Char('/');
}

quint32 u32At(const QByteArray &data, qsizetype at)
{
    // A read that would run past the end gives the all-ones sentinel instead of touching memory.
    // With 10 bytes of data, a read at 8 needs 12 and so yields 0xFFFFFFFF, which fails any later
    // equality test.
    return at >= 0 && at + 4 <= data.size() ? qFromLittleEndian<quint32>(data.constData() + at) : 0xFFFFFFFF;
}

quint16 u16At(const QByteArray &data, qsizetype at)
{
    // Same bounds rule as u32At, with 0xFFFF as the out-of-range value; poolString's chunk type
    // check therefore fails on a truncated file.
    return at >= 0 && at + 2 <= data.size() ? qFromLittleEndian<quint16>(data.constData() + at) : 0xFFFF;
}

/** Entry index of the compiled manifest's UTF-16 string pool (the pool follows the 8-byte file header). */
QString poolString(const QByteArray &manifest, quint32 index)
{
    const qsizetype pool = 8;
    // Follows the Android string pool chunk layout: type at +0 must be 0x0001, the flags word at
    // +16 must not have 0x100 (the UTF-8 pool marker), and the index must be below the string
    // count at +8.
    if (u16At(manifest, pool) != 0x0001 || (u32At(manifest, pool + 16) & 0x100) || index >= u32At(manifest, pool + 8))
        return QStringLiteral("<no such UTF-16 pool entry>");
    // The entry starts at the pool start plus stringsStart (at +20) plus the entry's offset. The
    // offset array begins right after the chunk header, whose size is at +2. With a 28-byte header
    // and index 2, the offset is read at pool+28+8 = pool+44.
    const qsizetype at =
        pool + u32At(manifest, pool + 20) + u32At(manifest, pool + u16At(manifest, pool + 2) + 4 * index);
    // The first UTF-16 unit is the length in units. A set high bit means a two-unit length, which
    // this reader rejects rather than decodes.
    const quint16 units = u16At(manifest, at);
    // The length unit plus 2 bytes per unit must fit in the file: 5 units at offset 100 need 112
    // bytes.
    if (units & 0x8000 || at + 2 + 2 * units > manifest.size())
        return QStringLiteral("<entry out of range>");
    // Reads the units straight from the buffer as QChar, without the trailing zero unit.
    return QString(reinterpret_cast<const QChar *>(manifest.constData() + at + 2), units);
}

QString runTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    // The exit code is only logged. Callers check files or output text, so a failing tool shows up
    // as a missing file or line, next to the warning.
    const ProcessResult result = runAndCapture(program, arguments, folder);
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
        // The dex ships only enciphered under the class file's name. A plain classes.dex in the
        // folder fails this row.
        QTest::newRow("no class file in clear") << QStringLiteral("classes.dex") << QStringLiteral("absent");
    }

    void layout()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        // Each row's path is relative to the template folder; "absent" is expected when nothing of
        // that name exists there.
        const QFileInfo info(templateFolder() + path);
        const QString found = !info.exists() ? QStringLiteral("absent")
            : info.isDir()                   ? QStringLiteral("folder")
                                             : QStringLiteral("file");
        QCOMPARE(found, kind);
    }

    void classFileMatchesItsDigest()
    {
        // An empty read means the file is missing, which would otherwise only surface as a digest
        // mismatch.
        const QByteArray classFile = readFile(templateFolder() + QLatin1String(GlimsetTemplate::ClassFile));
        QVERIFY(!classFile.isEmpty());
        // The digest covers the stored, enciphered bytes, not the deciphered dex.
        const QString expected = QString::fromLatin1(GlimsetTemplate::ClassFileMd5);
        // The header constant must be 32 lower-case hex digits, the form toHex produces, so a
        // malformed constant fails here rather than as an unexplained mismatch.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(expected).hasMatch());
        QCOMPARE(QString::fromLatin1(QCryptographicHash::hash(classFile, QCryptographicHash::Md5).toHex()), expected);
    }

    void decipheredClassFileHoldsTheWallpaper()
    {
        // Deciphering uses the same key that the program uses on the stored class file.
        const QByteArray dex =
            rc4Crypt(classFileKey(), readFile(templateFolder() + QLatin1String(GlimsetTemplate::ClassFile)));
        // The length 8 includes the NUL after "dex\n035", so the whole dex magic is compared.
        QVERIFY(dex.startsWith(QByteArray("dex\n035", 8)));
        QTemporaryDir work;
        // dexdump runs on this copy; the file name matches the argument passed in the work folder.
        writeFile(work.filePath(QStringLiteral("classes.dex")), dex);

        // dexdump checks the file's checksum and structure before it lists it.
        const QString listing = runTool(QStringLiteral("dexdump"), { QStringLiteral("classes.dex") }, work.path());
        const QString service = QStringLiteral("Class descriptor  : 'Lcom/lumra/glimset/GlimsetService;'\n"
                                               "  Access flags      : 0x0001 (PUBLIC)\n"
                                               "  Superclass        : 'Landroid/service/wallpaper/WallpaperService;'");
        const QString engine =
            QStringLiteral("Class descriptor  : 'Lcom/lumra/glimset/GlimsetService$PhotoEngine;'\n"
                           "  Access flags      : 0x0001 (PUBLIC)\n"
                           "  Superclass        : 'Landroid/service/wallpaper/WallpaperService$Engine;'");
        // Only the first 2000 characters of the listing go into the failure message, to keep it
        // readable.
        QVERIFY2(listing.contains(service), qPrintable(listing.left(2000)));
        QVERIFY2(listing.contains(engine), qPrintable(listing.left(2000)));
        // The service must define onCreateEngine, the method through which the platform obtains
        // its engine.
        QVERIFY(listing.contains(QLatin1String("name          : 'onCreateEngine'")));
    }

    void manifestPositionsNameThePlaceholders_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("placeholder");
        // Each row pairs a header index with the placeholder text at that pool position. These are
        // the positions the program overwrites with real values.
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
        // The index is cast to quint32 because poolString takes pool indices unsigned.
        QCOMPARE(poolString(manifest, quint32(index)), placeholder);
    }

    void versionCodePositionHoldsTheIntegerOne()
    {
        const QByteArray manifest = readFile(templateFolder() + QStringLiteral("AndroidManifest.xml"));
        const int at = GlimsetTemplate::VersionCodePosition;
        // Requiring at ≥ 16 keeps the reads at at-12 and at-4 inside the file.
        QVERIFY(at >= 16 && at + 4 <= manifest.size());
        QCOMPARE(manifest.mid(at, 4).toHex(), QByteArray("01000000"));
        // The attribute around it: name index at -12, then a value of size 8 and type 0x10 (decimal integer).
        QCOMPARE(manifest.mid(at - 4, 4).toHex(), QByteArray("08000010"));
        // The attribute's name entry must read versionCode, so the integer 1 is that attribute's
        // value and not another one holding the same number.
        QCOMPARE(poolString(manifest, u32At(manifest, at - 12)), QStringLiteral("versionCode"));
    }

    void platformReadsTheManifest_data()
    {
        QTest::addColumn<int>("versionCode");
        QTest::addColumn<QStringList>("badging");
        QTest::addColumn<QStringList>("xmltree");
        const QStringList wallpaper{ QStringLiteral("sdkVersion:'21'"), QStringLiteral("targetSdkVersion:'35'"),
            QStringLiteral("uses-feature: name='android.software.live_wallpaper'"),
            QStringLiteral("provides-component:'wallpaper'") };
        const QStringList service{ QStringLiteral("A: android:name(0x01010003)=\"com.lumra.glimset.GlimsetService\""),
            QStringLiteral("A: android:permission(0x01010006)=\"android.permission.BIND_WALLPAPER\""),
            QStringLiteral("A: android:name(0x01010003)=\"android.service.wallpaper.WallpaperService\""),
            QStringLiteral("A: android:name(0x01010003)=\"android.service.wallpaper\"") };
        // A version code of 0 means the manifest is used unpatched.
        QTest::newRow("as built") << 0 << (QStringList{ QStringLiteral("versionCode='1'") } + wallpaper) << service;
        // 256 is 0x100, little-endian bytes 00 01 00 00. A patch that wrote only the low byte
        // would leave 0 and fail both dumps, which show versionCode='256' and 0x100.
        QTest::newRow("version code 256 patched in place")
            << 256 << (QStringList{ QStringLiteral("versionCode='256'") } + wallpaper)
            << QStringList{ QStringLiteral("A: android:versionCode(0x0101021b)=(type 0x10)0x100") };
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
        writeFile(work.filePath(QStringLiteral("AndroidManifest.xml")), manifest);
        QVERIFY(QFile::copy(
            templateFolder() + QStringLiteral("resources.arsc"), work.filePath(QStringLiteral("resources.arsc"))));
        // The package holds only the manifest and the resource table, which is enough for aapt's
        // dumps.
        runTool(QStringLiteral("aapt"),
            { QStringLiteral("add"), QStringLiteral("base.apk"), QStringLiteral("AndroidManifest.xml"),
                QStringLiteral("resources.arsc") },
            work.path());
        // runTool does not fail the test, so the package's existence is the check that aapt add
        // worked.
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

    // The template tool stops the build for a manifest that the program could
    // not rewrite correctly. Each row changes the template's manifest source.
    void toolChecksTheManifest_data()
    {
        // edits: pairs of a text in the manifest source and its replacement, in order
        QTest::addColumn<QStringList>("edits");
        // An empty refusal means the tool must accept the manifest; otherwise its output must
        // contain this text.
        QTest::addColumn<QString>("refusal");
        const QString appLabel = QStringLiteral("\"Glimset application label\"");
        const QString serviceLabel = QStringLiteral("\"Glimset wallpaper label\"");
        QTest::newRow("as in the template") << QStringList() << QString();
        QTest::newRow("version name missing")
            << QStringList{ QStringLiteral("android:versionName=\"0.0.0-glimset-version\""), QString() }
            << QStringLiteral("\"0.0.0-glimset-version\" is missing");
        QTest::newRow("package changed") << QStringList{ QStringLiteral("\"com.lumra.glimset.placeholder\""),
            QStringLiteral("\"com.lumra.glimset.other\"") }
                                         << QStringLiteral("\"com.lumra.glimset.placeholder\" is missing");
        // Equal labels share one pool entry: the application's position would be lost.
        QTest::newRow("labels equal") << QStringList{ appLabel, serviceLabel }
                                      << QStringLiteral("\"Glimset application label\" is missing");
        QTest::newRow("label from a resource") << QStringList{ serviceLabel, QStringLiteral("\"@android:string/ok\"") }
                                               << QStringLiteral("\"Glimset wallpaper label\" is missing");
        // Three replacements in order swap the labels: application → "swap", wallpaper →
        // application, then "swap" → wallpaper. Both placeholders still exist, but each sits under
        // the wrong element.
        QTest::newRow("labels swapped") << QStringList{
            appLabel, QStringLiteral("\"swap\""), serviceLabel, appLabel, QStringLiteral("\"swap\""), serviceLabel
        } << QStringLiteral("<application label> does not hold the placeholder \"Glimset application label\"");
        QTest::newRow("service name relative") << QStringList{ QStringLiteral("\"com.lumra.glimset.GlimsetService\""),
            QStringLiteral("\".GlimsetService\"") }
                                               << QStringLiteral("\".GlimsetService\" is not fully qualified");
        // Removing the attribute is reported differently from a wrong value, which the last row
        // covers.
        QTest::newRow("version code missing") << QStringList{ QStringLiteral("android:versionCode=\"1\""), QString() }
                                              << QStringLiteral("has no android:versionCode");
        // The settings screen's element ends with its android:exported.
        QTest::newRow("settings screen without exported")
            << QStringList{ QStringLiteral("android:exported=\"true\" />"), QStringLiteral("/>") }
            << QStringLiteral("\"com.lumra.glimset.GlimsetSettings\" does not say android:exported");
        // A version code of 7 compiles but is refused, since the program patches in place a value
        // built as 1.
        QTest::newRow("version code not 1")
            << QStringList{ QStringLiteral("android:versionCode=\"1\""), QStringLiteral("android:versionCode=\"7\"") }
            << QStringLiteral("must be the plain integer 1");
    }

    void toolChecksTheManifest()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, refusal);

        const QString source = QStringLiteral(QUILLORA_TESTS_SOURCE "../android/template/");
        // The edited manifest is the template's source text, not the compiled file in the program
        // folder.
        QString text = QString::fromUtf8(readFile(source + QStringLiteral("AndroidManifest.xml")));
        QVERIFY(text.contains(QLatin1String("<manifest")));
        // Edits are applied as consecutive pairs in order; an odd trailing item is ignored.
        for (int i = 0; i + 1 < edits.size(); i += 2) {
            // Each searched text must be present, so a row whose source text has changed fails
            // instead of testing the unedited manifest.
            QVERIFY2(text.contains(edits.at(i)), qPrintable(edits.at(i)));
            text.replace(edits.at(i), edits.at(i + 1));
        }
        QTemporaryDir work;
        writeFile(work.filePath(QStringLiteral("AndroidManifest.xml")), text.toUtf8());
        // aapt compiles the manifest against the framework resources, as the template build does;
        // only the compiled manifest is then taken from the package.
        runTool(QStringLiteral("aapt"),
            { QStringLiteral("package"), QStringLiteral("-f"), QStringLiteral("-M"),
                QStringLiteral("AndroidManifest.xml"), QStringLiteral("-S"), source + QStringLiteral("res"),
                QStringLiteral("-I"), QStringLiteral("/usr/share/android-framework-res/framework-res.apk"),
                QStringLiteral("-F"), QStringLiteral("base.apk") },
            work.path());
        const QByteArray compiled = readZipEntry(work.filePath(QStringLiteral("base.apk")), "AndroidManifest.xml");
        QVERIFY(!compiled.isEmpty());
        writeFile(work.filePath(QStringLiteral("compiled.xml")), compiled);
        writeFile(work.filePath(QStringLiteral("classes.dex")), QByteArray("dex\n035\0 code", 13));

        // Arguments are the dex, the compiled manifest, the output folder, the enciphered file's
        // name and the header's path, all relative to the work folder.
        const ProcessResult result = runAndCapture(QStringLiteral(GLIMSET_TEMPLATE_TOOL),
            { QStringLiteral("classes.dex"), QStringLiteral("compiled.xml"), QStringLiteral("out"),
                QStringLiteral("classes.bin"), QStringLiteral("out/glimsettemplate.h") },
            work.path());
        const QString header = QString::fromUtf8(readFile(work.filePath(QStringLiteral("out/glimsettemplate.h"))));
        if (refusal.isEmpty()) {
            QVERIFY2(result.exitCode == 0, qPrintable(result.output));
            // The same source gives the same positions as the template in the program folder.
            QVERIFY(header.contains(QStringLiteral("PackageIndex = %1;").arg(GlimsetTemplate::PackageIndex)));
            QVERIFY(header.contains(QStringLiteral("ShowIndex = %1;").arg(GlimsetTemplate::ShowIndex)));
            QVERIFY(
                header.contains(QStringLiteral("VersionCodePosition = %1;").arg(GlimsetTemplate::VersionCodePosition)));
        } else {
            QVERIFY(result.exitCode != 0);
            QVERIFY2(result.output.contains(refusal), qPrintable(result.output));
            // On refusal nothing is written: the header reads empty and the enciphered class file
            // is absent.
            QVERIFY(header.isEmpty());
            QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("out/classes.bin"))));
        }
    }

    // The settings screen's strings and their ids come from the phone
    // settings table: the template's own strings first, then each setting's
    // heading and choices, one id after another, as the code's table names
    // them. A template string that takes a setting's name is refused before
    // anything is written.
    void toolWritesTheSettingsFromTheTable()
    {
        const QString strings = QStringLiteral(QUILLORA_TESTS_SOURCE "../android/template/res/values/strings.xml");
        QTemporaryDir work;
        const ProcessResult result = runAndCapture(QStringLiteral(GLIMSET_TEMPLATE_TOOL),
            { QStringLiteral("settings"), strings, QStringLiteral("res"), QStringLiteral("smali") }, work.path());
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));

        // The template's own two strings come first in the expected order, before any setting's
        // strings.
        QStringList names{ QStringLiteral("wallpaper_description"), QStringLiteral("settings_title") };
        for (const PhoneSetting &setting : builtInPhoneSettings()) {
            names << setting.phoneTitleName;
            for (const PhoneSettingChoice &choice : setting.choices)
                names << choice.phoneName;
        }
        const QString ids = QString::fromUtf8(readFile(work.filePath(QStringLiteral("res/values/public.xml"))));
        // Matches each public.xml entry's name and hex id; anything else in the file is skipped.
        static const QRegularExpression entry(QStringLiteral("name=\"([a-z0-9_]+)\" id=\"0x([0-9a-f]+)\""));
        QStringList named;
        for (const QRegularExpressionMatch &match : entry.globalMatch(ids)) {
            // Ids run consecutively from 0x7f040000 in file order: the third entry must be
            // 0x7f040002.
            QCOMPARE(match.captured(2).toUInt(nullptr, 16), 0x7f040000u + uint(named.size()));
            named << match.captured(1);
        }
        // The names must equal the table's order, so a reordered or missing string fails even if
        // the ids were consecutive.
        QCOMPARE(named, names);

        const QString texts = QString::fromUtf8(readFile(work.filePath(QStringLiteral("res/values/settings.xml"))));
        // The apostrophe must be written escaped with a backslash, as Android string resources
        // require.
        QVERIFY(texts.contains(QStringLiteral("<string name=\"settings_pan\">Pan with the home screen\\'s pages<")));
        // Text with a percent sign is marked formatted="false", so Android does not read it as a
        // format string.
        QVERIFY(texts.contains(QStringLiteral("<string name=\"dim_20\" formatted=\"false\">By 20%<")));
        const QString table =
            QString::fromUtf8(readFile(work.filePath(QStringLiteral("smali/com/lumra/glimset/SettingsTable.smali"))));
        for (int i = 0; i < builtInPhoneSettings().size(); ++i) {
            // The class gets one constant per setting, named by its upper-cased key and holding
            // its position in the table.
            const QString position = QStringLiteral(".field public static final %1:I = 0x%2")
                                         .arg(builtInPhoneSettings().at(i).key.toUpper())
                                         .arg(i);
            QVERIFY2(table.contains(position), qPrintable(position));
        }

        QString taken = QString::fromUtf8(readFile(strings));
        // Adds a template string named dim_20, which is also a generated choice's name.
        taken.replace(
            QStringLiteral("</resources>"), QStringLiteral("<string name=\"dim_20\">20</string></resources>"));
        writeFile(work.filePath(QStringLiteral("taken.xml")), taken.toUtf8());
        const ProcessResult refused = runAndCapture(QStringLiteral(GLIMSET_TEMPLATE_TOOL),
            { QStringLiteral("settings"), QStringLiteral("taken.xml"), QStringLiteral("refused-res"),
                QStringLiteral("refused-smali") },
            work.path());
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.output.contains(QLatin1String("\"dim_20\" is taken twice")), qPrintable(refused.output));
        // The refusal leaves neither output folder behind, showing that the check runs before
        // anything is written.
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("refused-res"))));
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("refused-smali"))));
    }
};

// Registers the class with the test registry, which runs its slots.
QUILLORA_TEST_CLASS(TestTemplate)
#include "tst_template.moc"
