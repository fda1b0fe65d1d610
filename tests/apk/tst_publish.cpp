/*
 * Tests the build that turns photos into a signed wallpaper APK, both stage by stage and as a
 * whole. Small helpers make one-colour photos, a progressive JPEG, a JPEG with a huge number of
 * scans and an unsigned APK; the platform tools apksigner, zipalign and aapt are run, and their
 * text output is checked. OpenPhotoPublish opens protected steps of PhotoPublish, so the manifest
 * patch and the photo step can run alone in a temporary folder. DefaultPublish drives whole builds
 * and reports through callbacks, which the tests collect into lists and count. Tests that change
 * environment variables or the global tool time scale undo the change through a scope guard, so
 * later tests see the old values.
 */
#include "apk/apkpackager.h"
#include "apk/appresource.h"
#include "apk/conversioncache.h"
#include "apk/defaultpublish.h"
#include "apk/jarsigner.h"
#include "apk/publish.h"
#include "apk/resample.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpaper.h"
#include "project/wallpapergeometry.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/imageio.h"
#include "util/jpegcodec.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/scratch.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "defaultkeystore.h"
#include "glimsettemplate.h"
#include "smallvolume.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Comes from a compile-time macro. The relative parts joined to it ("Resources/Glimset/",
// "Tools/", "jre/bin/java") are added with no separator between them, so the value has to end with
// one for these paths to resolve.
const QString kProgramDir = QStringLiteral(QUILLORA_PROGRAM_DIR);

/** A small progressive JPEG of one colour. */
QByteArray progressiveJpeg()
{
    // A single flat colour at 320 x 240 keeps the encoded file small. This makes a repeated scan
    // in withEndlessScans short, and a few thousand copies of it stay near a megabyte.
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // On encoder failure the result is an empty array, never partial data, so callers get nothing
    // to splice into.
    return JpegCodec::encode(image, &buffer, 80, true, nullptr) ? buffer.data() : QByteArray();
}

/** jpeg with its last scan repeated thousands of times: a minute of work for a file of one megabyte. */
QByteArray withEndlessScans(QByteArray jpeg)
{
    // The last FF D9 (end of image) and, searching back from there, the last FF DA (start of scan)
    // frame the final scan: its header and its entropy-coded data.
    const qsizetype end = jpeg.lastIndexOf(QByteArrayLiteral("\xFF\xD9"));
    const qsizetype last = jpeg.lastIndexOf(QByteArrayLiteral("\xFF\xDA"), end);
    // The copies go in just before the end marker, so the file is still a run of complete scans
    // that ends with FF D9. A decoder walks all of them, while the size grows only by 5000 times
    // that one scan's length.
    jpeg.insert(end, jpeg.mid(last, end - last).repeated(5000));
    return jpeg;
}

// The null format lets the suffix of path choose the encoder, so ".png" and ".jpg" give different
// formats, and quality 90 applies only to the lossy one. The parent folder is made first, so
// callers can name paths in folders that do not exist yet. The default colour, with red 200, is
// the value photoSizeRule checks at the centre of its output.
QString makePhoto(const QString &path, QSize size, QColor color = QColor(200, 120, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QDir().mkpath(extractFilePath(path));
    image.save(path, nullptr, 90);
    return path;
}

// A small template of our own under a program folder of our own.
class TestTemplate : public AppResource
{
public:
    // The template name "Tiny" places its files under Resources/Tiny/ of programFolder, where
    // classFileCheck and templateCopyRules write them. The single class entry is numbered 1 and
    // pairs the expected MD5 with code.bin. Asking for number 2 therefore finds no entry.
    TestTemplate(const QString &programFolder, const QString &md5) : AppResource(programFolder, QStringLiteral("Tiny"))
    {
        m_classes.append({ 1, md5, QStringLiteral("code.bin") });
    }
};

// Opens the pipeline's protected steps to the tests.
class OpenPhotoPublish : public PhotoPublish
{
public:
    using PhotoPublish::PhotoPublish;
    using Publish::prepareManifest;
    // Chooses the first template. Tests call it before prepareManifest or appResource(), which
    // work from the chosen template's folder.
    void useTemplate() { initAppSource(0); }
    // Runs only the photo step: it converts each listed photo into folder's assets and writes the
    // list the phone reads, without the manifest, packaging or signing steps of a full build.
    void writePhotos(const QString &folder) { copyResources(folder, QString()); }
};

ProcessResult runTool(const QString &program, const QStringList &arguments)
{
    // The system temp folder is the working directory, so relative output of the tools lands
    // nowhere near the test's files. The exit code and the captured text are what the checks read.
    return runAndCapture(program, arguments, QDir::tempPath());
}

// What a phone asks of an APK that targets API level 35, as the platform's
// own tools check it: signatures of the schemes v1, v2 and v3 that verify
// from API level 21 on, every stored entry aligned (shared libraries on
// pages), and the resource table stored, not compressed.
// A small unsigned APK at path, of the template's own compiled files and a photo.
void writeUnsignedApk(const QString &path)
{
    // The content folder is deleted when this helper returns, which happens only after the archive
    // has been moved out of it.
    QTemporaryDir content;
    QVERIFY(QDir().mkpath(content.filePath(QStringLiteral("assets"))));
    // The template's real compiled manifest and resource table make this a genuine APK layout,
    // which apksigner and zipalign accept.
    for (const QString &name : { QStringLiteral("AndroidManifest.xml"), QStringLiteral("resources.arsc") })
        QVERIFY(QFile::copy(kProgramDir + QStringLiteral("Resources/Glimset/") + name, content.filePath(name)));
    // The asset is never decoded. Only its entry in the archive matters to signing and alignment.
    writeFile(content.filePath(QStringLiteral("assets/image1.jpg")), QByteArray(1001, 'j'));
    // QVERIFY in a void helper returns only from the helper, so its callers check
    // QTest::currentTestFailed() before going on.
    QVERIFY(QFile::rename(zipApplication(content.path() + QLatin1Char('/'), path), path));
}

void checkSignedAndAligned(const QString &apk)
{
    // Verifies with --min-sdk-version 21, so apksigner requires every scheme that phones from API
    // level 21 on check, rather than the newest scheme alone.
    const ProcessResult verify = runTool(QStringLiteral("apksigner"),
        { QStringLiteral("verify"), QStringLiteral("-v"), QStringLiteral("--min-sdk-version"), QStringLiteral("21"),
            apk });
    // A zero exit code alone is not enough: the output also has to start with the word apksigner
    // prints for a verified file.
    QVERIFY2(verify.exitCode == 0 && verify.output.startsWith(QLatin1String("Verifies")), qPrintable(verify.output));
    // Each of the three schemes must be reported as verified on its own line, so an APK signed
    // with v1 only, or with v2 and v3 only, fails here.
    for (const char *scheme :
        { "v1 scheme (JAR signing)", "v2 scheme (APK Signature Scheme v2)", "v3 scheme (APK Signature Scheme v3)" }) {
        QVERIFY2(verify.output.contains(QStringLiteral("Verified using %1: true").arg(QLatin1String(scheme))),
            qPrintable(verify.output));
    }
    // -c only checks and writes nothing, -p adds the page alignment of shared libraries, -v lists
    // each entry, and 4 is the alignment in bytes for stored entries.
    const ProcessResult aligned = runTool(QStringLiteral("zipalign"),
        { QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("-v"), QStringLiteral("4"), apk });
    QVERIFY2(aligned.exitCode == 0, qPrintable(aligned.output));
    // The anchored pattern accepts only a line ending in "(OK)" for resources.arsc. A line with
    // more text after OK, as zipalign prints for a compressed entry, does not match, so the table
    // has to be stored.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^ *\\d+ resources\\.arsc \\(OK\\)$"), QRegularExpression::MultilineOption)
            .match(aligned.output)
            .hasMatch(),
        qPrintable(aligned.output));
}

} // namespace

// QTest runs these private slots in declaration order. A slot named X_data supplies the rows that
// slot X fetches with QFETCH.
class TestPublish : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    // Checks the resampler's arithmetic on inputs whose right output is known without a reference:
    // a flat colour, an unchanged size and a checkerboard.
    void hermiteResample()
    {
        // Odd sides shrunk to other odd sides (37 x 23 to 13 x 9) give each output pixel a
        // fractional span of source pixels. A flat colour only comes back exact if every output
        // pixel's weights add up to exactly one.
        QImage flat(37, 23, QImage::Format_RGB32);
        flat.fill(QColor(10, 128, 250));
        const QImage smaller = ::hermiteResample(flat, QSize(13, 9));
        QCOMPARE(smaller.size(), QSize(13, 9));
        for (int y = 0; y < smaller.height(); ++y) {
            for (int x = 0; x < smaller.width(); ++x)
                QCOMPARE(smaller.pixel(x, y), flat.pixel(0, 0)); // weights sum to one
        }
        // Same size: a copy, byte for byte.
        QImage noise(16, 16, QImage::Format_RGB32);
        // The multipliers 7, 13 and 31 make the three channels differ from pixel to pixel. A
        // resampler that mixed neighbours even slightly at the same size would change some bytes.
        for (int i = 0; i < 256; ++i)
            noise.setPixel(i % 16, i / 16, qRgb(i * 7 % 256, i * 13 % 256, i * 31 % 256));
        QCOMPARE(::hermiteResample(noise, noise.size()), noise);
        // A black and white checker halved averages to grey.
        QImage checker(8, 8, QImage::Format_RGB32);
        // Alternating black and white on (x + y) parity puts an equal number of each into every 2
        // x 2 block of the source.
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x)
                checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
        // Halving 8 x 8 to 4 x 4 blends black and white in equal parts, so red lands near 128; the
        // tolerance of 2 allows for rounding in the weights.
        const QImage grey = ::hermiteResample(checker, QSize(4, 4));
        QVERIFY(qAbs(qRed(grey.pixel(1, 1)) - 128) <= 2);
    }

    // The vector code (both passes in one, two rows at a time, the taps
    // padded to pairs) and the row-by-row resampling a decoder feeds (a
    // few rows held at a time) give the very bytes of the plain arithmetic.
    void vectorResampleMatchesPlainArithmetic_data()
    {
        // from and to are the source and target sizes; grey picks an 8-bit single-channel image
        // instead of 32-bit RGB.
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<bool>("grey");
        // The rows cover sizes that stress the edges of the vector code: odd output rows,
        // shrinking in one direction only, enlarging, a filter wider than the source row (3
        // columns to 1), and one column widened to two.
        QTest::newRow("a photo's shrink, odd sides") << QSize(601, 403) << QSize(347, 231) << false;
        QTest::newRow("an odd number of rows out") << QSize(64, 40) << QSize(37, 7) << false;
        QTest::newRow("shrunk to a third") << QSize(300, 90) << QSize(100, 30) << false;
        QTest::newRow("rows only") << QSize(50, 60) << QSize(50, 17) << false;
        QTest::newRow("columns only") << QSize(61, 20) << QSize(19, 20) << false;
        QTest::newRow("enlarged") << QSize(21, 13) << QSize(50, 31) << false;
        QTest::newRow("taps wider than the row") << QSize(3, 40) << QSize(1, 9) << false;
        QTest::newRow("one column to two") << QSize(1, 5) << QSize(2, 3) << false;
        QTest::newRow("grey") << QSize(99, 70) << QSize(40, 33) << true;
        QTest::newRow("grey, rows only") << QSize(30, 70) << QSize(30, 9) << true;
        // The same size must also take the same path and come out byte for byte equal to the plain
        // arithmetic.
        QTest::newRow("unchanged") << QSize(17, 11) << QSize(17, 11) << false;
    }
    // Compares three resamplers on the same random image: the scalar reference, ::hermiteResample,
    // and RowResampler fed one source row at a time as a decoder would feed it.
    void vectorResampleMatchesPlainArithmetic()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QFETCH(bool, grey);
        QImage source(from, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        // A fixed seed of 7 makes every run draw the same bytes, so a failing row can be repeated
        // and looked into.
        QRandomGenerator random(7);
        for (int y = 0; y < source.height(); ++y) {
            uchar *line = source.scanLine(y);
            // Every byte of the line is filled, including any padding and the alpha byte of RGB32,
            // so no uninitialised memory can leak into a comparison.
            for (int i = 0; i < source.bytesPerLine(); ++i)
                line[i] = uchar(random.bounded(256));
        }
        // The scalar version is the reference; the other two must match it exactly, not merely
        // within a tolerance.
        const QImage plain = hermiteResampleScalar(source, to);
        // start takes the source size and format. rowBuffer(y) then gives the place for source row
        // y, and rowWritten(y) tells the resampler that the row is complete.
        RowResampler rows(to);
        QVERIFY(rows.start(from, source.format()));
        for (int y = 0; y < from.height(); ++y) {
            // The result has to stay null while rows are still coming in; it appears only after
            // finish.
            QVERIFY(rows.result().isNull());
            // Copies only width times bytes per pixel (1 for grey, 4 for RGB32), not bytesPerLine,
            // because the resampler's own row buffer may have a different stride.
            std::memcpy(rows.rowBuffer(y), source.constScanLine(y), size_t(from.width() * (grey ? 1 : 4)));
            rows.rowWritten(y);
        }
        rows.finish(QColorSpace(), 0, 0);
        // Only the pixel bytes of each row are compared. Padding at the end of a scan line may
        // differ between images without being part of the picture.
        const int bytes = to.width() * (grey ? 1 : 4);
        // Both the whole-image vector path and the row-fed path have to equal the scalar output in
        // size, format and every pixel byte.
        for (const QImage &result : { ::hermiteResample(source, to), rows.result() }) {
            QCOMPARE(result.size(), to);
            QCOMPARE(result.format(), plain.format());
            for (int y = 0; y < to.height(); ++y) {
                QVERIFY2(std::memcmp(result.constScanLine(y), plain.constScanLine(y), size_t(bytes)) == 0,
                    qPrintable(QStringLiteral("row %1 differs").arg(y)));
            }
        }
    }

    // Writes code.bin under the Tiny template and checks validateClasses against its MD5: a match,
    // a changed case of the hash, an entry that does not exist, and changed content.
    void classFileCheck()
    {
        QTemporaryDir program;
        const QString folder = program.filePath(QStringLiteral("Resources/Tiny/"));
        // The bytes are arbitrary. Only their MD5 matters to the check.
        const QByteArray code("dex\n035 some class file bytes");
        writeFile(folder + QStringLiteral("code.bin"), code);
        // toHex gives lower-case hex digits, which is the form the template entry carries.
        const QString md5 = QString::fromLatin1(QCryptographicHash::hash(code, QCryptographicHash::Md5).toHex());
        QVERIFY(TestTemplate(program.path(), md5).validateClasses(1));
        // The same digits in capitals are refused, so the comparison is a plain string match and
        // does not ignore case.
        QVERIFY(!TestTemplate(program.path(), md5.toUpper()).validateClasses(1)); // capitals do not match
        QVERIFY(!TestTemplate(program.path(), md5).validateClasses(2)); // no such entry
        QByteArray changed = code;
        // Changing a single byte, the fourth, changes the MD5, so the check has to read the file's
        // current content.
        changed[3] = 'X';
        writeFile(folder + QStringLiteral("code.bin"), changed);
        QVERIFY(!TestTemplate(program.path(), md5).validateClasses(1));
    }

    // Each row deletes one part of a complete template and says whether copyResources must still
    // succeed. Only the assembly descriptor may be missing.
    void templateCopyRules_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("copied");
        QTest::newRow("complete") << QString() << true;
        QTest::newRow("no assembly descriptor is fine") << "assembly-descriptor.xml" << true;
        QTest::newRow("no resources.arsc") << "resources.arsc" << false;
        QTest::newRow("no assets") << "assets" << false;
        QTest::newRow("no res") << "res" << false;
        QTest::newRow("no class file") << "code.bin" << false;
    }
    // Builds a complete Tiny template, deletes the part the row names, then copies it into work/
    // with class entry 1 and checks what arrives.
    void templateCopyRules()
    {
        QFETCH(QString, missing);
        QFETCH(bool, copied);
        QTemporaryDir program;
        const QString folder = program.filePath(QStringLiteral("Resources/Tiny/"));
        const QByteArray dex("dex\n035 class file");
        writeFile(folder + QStringLiteral("assets/a.txt"), "a");
        writeFile(folder + QStringLiteral("res/drawable/icon.png"), "png");
        writeFile(folder + QStringLiteral("resources.arsc"), "arsc");
        writeFile(folder + QStringLiteral("assembly-descriptor.xml"), "<d/>");
        // The template holds the class file enciphered.
        writeFile(program.filePath(QStringLiteral("plain.dex")), dex);
        // Writes code.bin from plain.dex. After copyResources the test expects classes.dex in the
        // work folder to equal dex again, so the two steps have to be each other's inverse.
        QVERIFY(AppResource::decryptClasses(
            program.filePath(QStringLiteral("plain.dex")), folder + QStringLiteral("code.bin")));
        if (!missing.isEmpty()) {
            const QString path = folder + missing;
            // The row may name a folder (assets, res) or a single file, and each needs its own way
            // of removal.
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        const QString work = program.filePath(QStringLiteral("work/"));
        // The entry is given an empty MD5, yet the complete template copies, so this path does not
        // refuse a class file over its hash.
        QCOMPARE(TestTemplate(program.path(), QString()).copyResources(work, 1), copied);
        if (copied) {
            QCOMPARE(readFile(work + QStringLiteral("classes.dex")), dex); // deciphered
            QVERIFY(QFile::exists(work + QStringLiteral("res/drawable/icon.png")));
            // The descriptor is expected only in the complete row. In the row that deletes it the
            // copy still succeeds, but the descriptor must not appear.
            QCOMPARE(QFile::exists(work + QStringLiteral("assembly-descriptor.xml")), missing.isEmpty());
        }
    }

    // The work folder's name is "Glimset" followed by exactly ten digits, each from 1 to 8, and
    // nothing else.
    void workFolderName()
    {
        const QString name = PhotoResource(kProgramDir).applicationFolder();
        QVERIFY(QRegularExpression(QStringLiteral("^Glimset[1-8]{10}$")).match(name).hasMatch());
    }

    // The version code is stored as a 32-bit little-endian integer. 256 becomes 00 01 00 00, and
    // -2 is its two's complement ff ff ff fe, written low byte first as fe ff ff ff.
    void versionCodePatch_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("1") << 1 << QByteArray::fromHex("01000000");
        QTest::newRow("256") << 256 << QByteArray::fromHex("00010000");
        QTest::newRow("negative") << -2 << QByteArray::fromHex("feffffff");
    }
    // Patches the version code into a copy of the template's binary manifest and checks that
    // exactly four bytes, at GlimsetTemplate::VersionCodePosition, changed.
    void versionCodePatch()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, bytes);
        // No photos and no progress callback: prepareManifest needs neither.
        OpenPhotoPublish publish(kProgramDir, {}, {});
        publish.useTemplate();
        publish.publishInfo().setVersionCode(code);
        const QString templateFolder = publish.appResource()->getRootPath();
        // Works on a copy in the build's folder and leaves the template's own manifest alone,
        // which lets the lines below compare the two files.
        const QString folder = publish.prepareManifest(templateFolder);
        // In the build's own folder in the scratch folder.
        QCOMPARE(folder, publish.workArea());
        QVERIFY(folder.startsWith(getScratchFolder() + QStringLiteral("build-")));
        const QByteArray original = readFile(templateFolder + QStringLiteral("AndroidManifest.xml"));
        const QByteArray patched = readFile(folder + QStringLiteral("AndroidManifest.xml"));
        const int at = GlimsetTemplate::VersionCodePosition;
        // Everything before and after the four patched bytes must equal the template's, so the
        // patch neither shifts nor resizes the binary manifest.
        QCOMPARE(patched.mid(at, 4), bytes);
        QCOMPARE(patched.left(at), original.left(at));
        QCOMPARE(patched.mid(at + 4), original.mid(at + 4));
    }

    // A folder without AndroidManifest.xml makes prepareManifest return an empty path. The reason
    // has to name the missing file with native separators, as the user would see it.
    void manifestFailureSaysWhich()
    {
        OpenPhotoPublish publish(kProgramDir, {}, {});
        publish.useTemplate();
        QTemporaryDir empty;
        QString reason;
        QCOMPARE(publish.prepareManifest(empty.path(), &reason), QString());
        QVERIFY2(reason.contains(QDir::toNativeSeparators(empty.filePath(QStringLiteral("AndroidManifest.xml")))),
            qPrintable(reason));
    }

    // The aligner's success is read from its text in both spellings seen in its output. Signing
    // counts as failed when the output shows a signer warning or an exception, even with exit code
    // 0.
    void toolOutputChecks_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("aligned");
        QTest::addColumn<bool>("signFailed");
        QTest::newRow("aligned, one spelling") << "Verification succesful" << true << false;
        QTest::newRow("aligned, other spelling") << "Verification successful" << true << false;
        QTest::newRow("alignment failed") << "Verification FAILED" << false << false;
        QTest::newRow("signer warns with its name") << "warning from jarsigner: x" << false << true;
        QTest::newRow("signer exception") << "Exception: Keystore was tampered with" << false << true;
    }
    void toolOutputChecks()
    {
        QFETCH(QString, output);
        QFETCH(bool, aligned);
        QFETCH(bool, signFailed);
        // Text the aligner does not report as success (here "FAILED", a warning, an exception)
        // counts as not aligned.
        QCOMPARE(JarSigner::alignmentSucceeded(output), aligned);
        QCOMPARE(JarSigner::signingFailed(output, 0), signFailed);
        // A non-zero exit code counts as a failed signing whatever the text says.
        QVERIFY(JarSigner::signingFailed(QStringLiteral("Error: Unable to access jarfile"), 1));
    }

    // The full name is prefix and name joined with a dot. Blanks are removed from the prefix but
    // kept in the name, where they make the name unusable.
    void packageNames_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("full");
        QTest::addColumn<bool>("usable");
        QTest::newRow("default") << "com.lumra.wallpaper"
                                 << "ABCDEF"
                                 << "com.lumra.wallpaper.ABCDEF" << true;
        QTest::newRow("blanks in the prefix go") << "com.my company"
                                                 << "album"
                                                 << "com.mycompany.album" << true;
        QTest::newRow("blank in the name stays") << "com.x"
                                                 << "my album"
                                                 << "com.x.my album" << false;
        // An empty name still gets the dot, so the full name ends in "com.x." and is refused
        // because its last part is empty.
        QTest::newRow("empty name") << "com.x"
                                    << ""
                                    << "com.x." << false;
        QTest::newRow("part starts with a digit") << "com.x"
                                                  << "1abc"
                                                  << "com.x.1abc" << false;
        QTest::newRow("hyphen") << "com.x"
                                << "a-b"
                                << "com.x.a-b" << false;
        QTest::newRow("non-ASCII") << "com.x"
                                   << "été"
                                   << "com.x.été" << false;
        // Underscores and digits after the first character are allowed in a part.
        QTest::newRow("underscore") << "com.x"
                                    << "a_1"
                                    << "com.x.a_1" << true;
        // The package manager refuses names over 223 characters.
        QTest::newRow("223 characters") << "com.x" << QString(217, QLatin1Char('a'))
                                        << "com.x." + QString(217, QLatin1Char('a')) << true;
        // "com.x." is 6 characters, so 218 more make 224, one over the limit: refused. The row
        // above, with 217, makes exactly 223 and is accepted.
        QTest::newRow("224 characters") << "com.x" << QString(218, QLatin1Char('a'))
                                        << "com.x." + QString(218, QLatin1Char('a')) << false;
        // Far over the limit as well (6 + 298 = 304), so a length check that wraps or only looks
        // near the limit would show here.
        QTest::newRow("304 characters") << "com.x" << QString(298, QLatin1Char('a'))
                                        << "com.x." + QString(298, QLatin1Char('a')) << false;
    }
    // packageNameProblem returns an empty string for a name a phone accepts, and an explanation
    // otherwise.
    void packageNames()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, name);
        QFETCH(QString, full);
        QFETCH(bool, usable);
        PublishInfo info;
        info.setPackagePrefix(prefix);
        info.setPackageName(name);
        QCOMPARE(info.fullPackageName(), full);
        QCOMPARE(Publish::packageNameProblem(full).isEmpty(), usable);
    }

    // An entry without a path stays an empty entry of the list, with a gap
    // in the numbering.
    void photosWithAnEmptyMiddleEntry()
    {
        // The second entry has no path. Its position still counts, so the later photos keep
        // numbers 3 and 4.
        QTemporaryDir dir;
        ImageInfoList images;
        images.addImage(makePhoto(dir.filePath(QStringLiteral("a.png")), QSize(40, 30)));
        images.addImage(QString());
        images.addImage(makePhoto(dir.filePath(QStringLiteral("c.jpg")), QSize(30, 40)));
        images.addImage(makePhoto(dir.filePath(QStringLiteral("d.jpg")), QSize(20, 20)));
        QStringList lines;
        OpenPhotoPublish publish(kProgramDir, images, [&lines](const QString &line) { lines << line; });
        const QString work = dir.filePath(QStringLiteral("work/"));
        // Runs only the photo step; the numbered JPEGs and images.xml appear under work/assets.
        publish.writePhotos(work);

        QVERIFY(QFile::exists(work + QStringLiteral("assets/image1.jpg")));
        // No file is made for the empty entry, and later names are not moved up to fill the gap.
        QVERIFY(!QFile::exists(work + QStringLiteral("assets/image2.jpg")));
        QVERIFY(QFile::exists(work + QStringLiteral("assets/image3.jpg")));
        QVERIFY(QFile::exists(work + QStringLiteral("assets/image4.jpg")));
        // The source was a PNG. The written file is read back by content, not by name, to show it
        // really is JPEG.
        QCOMPARE(QImageReader(work + QStringLiteral("assets/image1.jpg")).format(),
            QByteArray("jpeg")); // PNG written as JPEG
        // Progress lines come only for real photos; each carries its position (1, 3, 4) and the
        // total of 4, which counts the empty entry.
        QCOMPARE(lines,
            (QStringList{ msg(MessageId::AddingPhotoToBuild, { images.getImage(0).resourceImage(), 1, 4 }),
                msg(MessageId::AddingPhotoToBuild, { images.getImage(2).resourceImage(), 3, 4 }),
                msg(MessageId::AddingPhotoToBuild, { images.getImage(3).resourceImage(), 4, 4 }) }));
        const QByteArray listFile = readFile(work + QStringLiteral("assets/images.xml"));
        QVERIFY(listFile.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
        // The list is written compactly, with no whitespace between elements, and each file name
        // is in a CDATA section.
        QVERIFY2(listFile.contains("<wallpaper><imageInfo><![CDATA[image1.jpg]]></imageInfo><imageInfo>"),
            listFile.constData()); // no indentation, nothing but the elements
        QDomDocument list;
        QVERIFY(list.setContent(listFile));
        QCOMPARE(list.documentElement().tagName(), QStringLiteral("wallpaper"));
        QStringList entries;
        for (QDomElement e = list.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            entries << e.text();
        // The empty entry's element is present with empty text, so the phone's list keeps four
        // entries in their order.
        QCOMPARE(entries, (QStringList{ "image1.jpg", "", "image3.jpg", "image4.jpg" }));
    }

    // The list the phone reads carries each photo's framing on its entry and
    // the settings the wallpaper starts with on its document element.
    void framingAndPhoneSettingsReachTheList()
    {
        // Only the second photo gets a framing of its own; the first keeps the default and must
        // appear with no attributes.
        QTemporaryDir dir;
        ImageInfoList images;
        PhotoFraming framing;
        // The focus sits on the left edge at the bottom (x 0, y 1); fit mode, orange bars and 120
        // seconds are values the default framing does not have, so each one must really be
        // written.
        framing.focusX = 0;
        framing.focusY = 1;
        framing.fit = FramingFit::Fit;
        framing.barColour = QColor(0xff, 0x80, 0x00);
        framing.seconds = 120;
        framing.focusSource = FocusSource::User;
        images.addImage(makePhoto(dir.filePath(QStringLiteral("a.png")), QSize(40, 30)));
        images.addImage(ImageInfo(makePhoto(dir.filePath(QStringLiteral("b.png")), QSize(30, 40)), framing));
        WallpaperIdentity identity;
        // The phone settings given to the build. "pan" is not set here, so the 1 expected for it
        // below comes from a default, not from this test.
        identity.phone.setValue("interval", 300);
        identity.phone.setValue("shuffle", 1);
        identity.phone.setValue("fade", 0);
        identity.phone.setValue("dim", 40);
        OpenPhotoPublish publish(kProgramDir, images, TextCallback(), identity.phoneSettings());
        const QString work = dir.filePath(QStringLiteral("work/"));
        publish.writePhotos(work);

        QDomDocument list;
        QVERIFY(list.setContent(readFile(work + QStringLiteral("assets/images.xml"))));
        const QDomElement root = list.documentElement();
        const QList<QPair<QString, QString>> expected{ { "interval", "300" }, { "shuffle", "1" }, { "fade", "0" },
            { "pan", "1" }, { "dim", "40" } };
        for (const auto &[name, value] : expected)
            QCOMPARE(root.attribute(name), value);
        const QDomElement first = root.firstChildElement();
        const QDomElement second = first.nextSiblingElement();
        // The default framing writes nothing on its entry, not even default values.
        QCOMPARE(first.attributes().count(), 0);
        QCOMPARE(first.text(), QStringLiteral("image1.jpg"));
        QCOMPARE(second.text(), QStringLiteral("image2.jpg"));
        QCOMPARE(second.attribute("focusX"), QStringLiteral("0"));
        QCOMPARE(second.attribute("focusY"), QStringLiteral("1"));
        QCOMPARE(second.attribute("fit"), QStringLiteral("fit"));
        // The bar colour is written as #rrggbb with lower-case hex digits.
        QCOMPARE(second.attribute("bars"), QStringLiteral("#ff8000"));
        QCOMPARE(second.attribute("seconds"), QStringLiteral("120"));
        // Reading the attributes back gives a framing equal to the one set, so what is written
        // loses nothing that == compares.
        QVERIFY(PhotoFraming::fromAttributes(second, QString()) == framing);
    }

    // A wide photo with a face at its left end: the build proposes a focus
    // on the face where nobody has placed one and proposals are on; a focus
    // proposed before (by the window, for the screen its phone view shows)
    // is kept as the window showed it; off, the photo keeps the middle it
    // had before proposals; the user's own focus is never replaced. The
    // list the phone reads holds only the focus, not who placed it.
    void proposedFocusReachesTheList_data()
    {
        // Each row sets whether proposals are on and who placed the focus the project holds, and
        // says what focusX the list must carry.
        QTest::addColumn<bool>("propose");
        // Held as an int because QTest columns take registered types; the test turns it back into
        // FocusSource.
        QTest::addColumn<int>("source"); // FocusSource of the entry as the project holds it
        QTest::addColumn<QString>("focusX"); // as the list holds it; "": the middle
        QTest::newRow("proposed: the face") << true << int(FocusSource::Unset) << "face";
        QTest::newRow("an earlier proposal is kept") << true << int(FocusSource::Proposed) << "0.7";
        QTest::newRow("proposals off: the middle") << false << int(FocusSource::Unset) << "";
        QTest::newRow("proposals off: an earlier proposal is not kept") << false << int(FocusSource::Proposed) << "";
        QTest::newRow("the user's focus stays") << true << int(FocusSource::User) << "0.9";
    }
    // Builds a wide photo with a portrait at its left end, sets the row's framing, runs the photo
    // step and reads focusX back from the first entry of the list.
    void proposedFocusReachesTheList()
    {
        QFETCH(bool, propose);
        QFETCH(int, source);
        QFETCH(QString, focusX);
        QTemporaryDir dir;
        // The portrait drawn 1024 pixels high at the left end of a 3072 x
        // 1024 photo: its face at about x 0.11 to 0.17.
        QImage wide(3072, 1024, QImage::Format_RGB32);
        // A flat grey-green background gives the face search nothing to find outside the drawn
        // portrait.
        wide.fill(QColor(120, 130, 125));
        {
            // The painter lives in its own block, so painting ends before the image is saved.
            QPainter painter(&wide);
            painter.drawImage(
                QRect(0, 0, 1024, 1024), QImage(QStringLiteral(QUILLORA_TEST_DATA "faces/astronaut.jpg")));
        }
        const QString photo = dir.filePath(QStringLiteral("wide.jpg"));
        QVERIFY(wide.save(photo, "JPEG", 90));
        PhotoFraming framing;
        framing.focusSource = FocusSource(source);
        // A user focus of 0.9 lies far from the face, so a build that replaced it with a proposal
        // would fail the comparison.
        if (framing.focusSource == FocusSource::User)
            framing.focusX = 0.9;
        else if (framing.focusSource == FocusSource::Proposed)
            framing = framing.withProposedFocus(QPointF(0.7, 0.2));
        ImageInfoList images;
        images.addImage(ImageInfo(photo, framing));
        OpenPhotoPublish publish(kProgramDir, images, TextCallback());
        // The rows with proposals off must write no focusX at all, even over an earlier proposal.
        publish.setProposeFraming(propose);
        const QString work = dir.filePath(QStringLiteral("work/"));
        publish.writePhotos(work);

        QDomDocument list;
        QVERIFY(list.setContent(readFile(work + QStringLiteral("assets/images.xml"))));
        const QDomElement entry = list.documentElement().firstChildElement();
        // Who placed the focus stays in the project; the list the phone reads never carries it.
        QVERIFY(!entry.hasAttribute(QStringLiteral("focusBy")));
        if (focusX.isEmpty()) {
            QVERIFY(!entry.hasAttribute(QStringLiteral("focusX")));
        } else if (focusX == QLatin1String("face")) {
            const double x = entry.attribute(QStringLiteral("focusX")).toDouble();
            // The portrait covers x 0 to 1024 of 3072, and the face inside it falls at about 0.11
            // to 0.17 of the whole width, about pixels 340 to 520.
            QVERIFY2(x > 0.11 && x < 0.17, qPrintable(entry.attribute(QStringLiteral("focusX"))));
        } else {
            QCOMPARE(entry.attribute(QStringLiteral("focusX")), focusX);
        }
    }

    // Photos whose files are gone (deleted while the wallpaper was open, or
    // during the build) fail it, every one of them named; their paths on
    // this computer never go into the APK.
    void missingPhotosFailTheBuild()
    {
        // Two of the four entries name files that do not exist: one in a folder that was never
        // made, one plainly absent.
        QTemporaryDir dir;
        const QString gone = dir.filePath(QStringLiteral("gone/missing.jpg"));
        const QString alsoGone = dir.filePath(QStringLiteral("deleted.jpg"));
        ImageInfoList images;
        images.addImage(makePhoto(dir.filePath(QStringLiteral("a.png")), QSize(40, 30)));
        images.addImage(gone);
        images.addImage(makePhoto(dir.filePath(QStringLiteral("c.jpg")), QSize(30, 40)));
        images.addImage(alsoGone);
        OpenPhotoPublish publish(kProgramDir, images, {});
        const QString work = dir.filePath(QStringLiteral("work/"));
        try {
            publish.writePhotos(work);
            // The photo step must throw rather than skip the missing photos.
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            // One message names both missing paths, one per line in list order, so the user learns
            // of every missing photo at once.
            QCOMPARE(error.message(),
                msg(MessageId::PhotosMissingFromBuild, { QString(gone + QLatin1Char('\n') + alsoGone) }));
        }
        // No list is written for a build that failed, so nothing with the paths on this computer
        // reaches the assets.
        QVERIFY(!QFile::exists(work + QStringLiteral("assets/images.xml")));
    }

    // A build converts its photos on all cores within one budget: two photos
    // that take more than half of it each are converted one after the
    // other, and take no more memory together than one alone.
    void photosOfABuildShareOneMemoryBudget()
    {
        // Two 8000 x 8000 grey PNGs, each 64 megapixels, so converting them both at once would
        // need about twice the memory of one.
        QTemporaryDir dir;
        ImageInfoList images;
        for (const QString &name : { QStringLiteral("a.png"), QStringLiteral("b.png") }) {
            // 64 megapixels of grey: about 440 MB of the budget while
            // converted, as 32-bit pixels and in the resampling passes.
            QVERIFY(writePngBomb(dir.filePath(name), 8000, 8000, false, true));
            images.addImage(dir.filePath(name));
        }
        // The peak is reset before each measurement, so "alone" and "together" each count only
        // their own conversion.
        resetPeakMemory();
        qint64 before = peakMemoryMB();
        // One photo converted by itself gives the baseline peak.
        PhotoPublish::convertImage(dir.filePath(QStringLiteral("a.png")), dir.filePath(QStringLiteral("alone.jpg")));
        const qint64 alone = peakMemoryMB() - before;

        OpenPhotoPublish publish(kProgramDir, images, [](const QString &) {});
        const QString work = dir.filePath(QStringLiteral("work/"));
        resetPeakMemory();
        before = peakMemoryMB();
        publish.writePhotos(work);
        // The same two photos through the photo step, whose conversions share one memory budget.
        const qint64 together = peakMemoryMB() - before;
        for (const char *name : { "assets/image1.jpg", "assets/image2.jpg" })
            QCOMPARE(QImage(work + QLatin1String(name)).size(), wallpaperPhotoSize(QSize(8000, 8000)));
        // Under one and a half times the single peak: with a single peak of 440 MB the pair must
        // stay under 660 MB, well below the 880 MB of two conversions at once.
        QVERIFY2(
            together < alone * 3 / 2, qPrintable(QStringLiteral("%1 MB, one alone %2 MB").arg(together).arg(alone)));
    }

    // Each row gives a source size and the size written. The cap is 8,000,000 pixels, and when a
    // photo is over it the sides are scaled by the square root of cap over pixels and rounded.
    void photoSizeRule_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("written");
        // 4000 x 2000 is exactly 8,000,000 pixels, on the cap, so the photo is written unchanged.
        QTest::newRow("8 MP stays") << QSize(4000, 2000) << QSize(4000, 2000);
        // 4000 x 2001 is 8,004,000, over the cap. The scale of about 0.99975 gives 3999.0 x
        // 2000.5, which is written as 3999 x 2000, or 7,998,000 pixels.
        QTest::newRow("one row more shrinks") << QSize(4000, 2001) << QSize(3999, 2000);
        // Over half the sides stay: decoded whole, then resampled.
        QTest::newRow("24 MP") << QSize(6000, 4000) << QSize(3464, 2309);
        // Exactly half the sides stay: the decoder's half is the photo written.
        QTest::newRow("32 MP halved exactly onto the cap") << QSize(8000, 4000) << QSize(4000, 2000);
        // Scaled sizes around the cap: exactly on it (3199.93 x 2500.05), and
        // rounded to two pixels under it.
        QTest::newRow("scaled exactly onto the cap") << QSize(6401, 5001) << QSize(3200, 2500);
        // 4000 x 2002 is 8,008,000; the scale of about 0.9995 gives 3998 x 2001, which is
        // 7,999,998 pixels, two under the cap.
        QTest::newRow("rounded to just under the cap") << QSize(4000, 2002) << QSize(3998, 2001);
        // Under half the sides stay: the decoder halves it first (3500 x 2500).
        QTest::newRow("35 MP shrunk by the decoder first") << QSize(7000, 5000) << QSize(3347, 2390);
    }
    // Converts a one-colour JPEG of the row's size and checks the written size and that the colour
    // survives resampling.
    void photoSizeRule()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, written);
        QTemporaryDir dir;
        const QString source = makePhoto(dir.filePath(QStringLiteral("big.jpg")), size);
        const QString target = dir.filePath(QStringLiteral("out.jpg"));
        PhotoPublish::convertImage(source, target);
        const QImage result(target);
        QCOMPARE(result.size(), written);
        // makePhoto's default red is 200. Within 3 allows for JPEG rounding, while a wrong channel
        // order or darkening from filter weights would fail.
        QVERIFY(qAbs(qRed(result.pixel(written.width() / 2, written.height() / 2)) - 200) <= 3);
    }

    // The turned row's expected size swaps the sides (400 x 300 to 300 x 400), and the smaller row
    // follows the size rule's 4000 x 2001 case.
    void colourProfileIsKept_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QSize>("written");
        QTest::newRow("as it is") << QSize(400, 300) << false << QSize(400, 300);
        QTest::newRow("turned by its orientation tag") << QSize(400, 300) << true << QSize(300, 400);
        QTest::newRow("made smaller") << QSize(4000, 2001) << false << QSize(3999, 2000);
    }
    // Saves a Display P3 JPEG, turned or not and large or not, converts it, and checks that the
    // written JPEG still carries the Display P3 space and the expected size.
    void colourProfileIsKept()
    {
        // A photo's colours are only right with its profile: a wide-gamut
        // photo read without it looks washed out.
        QFETCH(QSize, size);
        QFETCH(bool, turned);
        QFETCH(QSize, written);
        QTemporaryDir dir;
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(200, 120, 40));
        // Tagging the image with Display P3 makes the saved JPEG carry that profile, which the
        // conversion must pass on.
        image.setColorSpace(QColorSpace::DisplayP3);
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&jpeg, "jpeg", 90));
        const QString source = dir.filePath(QStringLiteral("wide.jpg"));
        // In the turned row the photo gets an orientation tag, so the profile has to survive the
        // path that turns pixels.
        writeFile(source, turned ? withExifOrientation6(jpeg.data()) : jpeg.data());
        const QString target = dir.filePath(QStringLiteral("out.jpg"));
        PhotoPublish::convertImage(source, target);
        const QImage result(target);
        QCOMPARE(result.size(), written);
        // The written photo must carry the same colour space, not a converted or dropped one.
        QCOMPARE(result.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
    }

    // The photos of phones and of the web today go into the wallpaper as JPEG.
    void modernPhotosAreConverted_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("HEIC") << "heic";
        QTest::newRow("AVIF") << "avif";
        QTest::newRow("WebP") << "webp";
    }
    void modernPhotosAreConverted()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        // The helper makes a small test photo in the named format in dir; an empty path means it
        // could not be made.
        const QString source = makeModernPhoto(dir.path(), QStringLiteral("phone"), format);
        QVERIFY(!source.isEmpty());
        const QString target = dir.filePath(QStringLiteral("out.jpg"));
        PhotoPublish::convertImage(source, target);
        QImageReader written(target);
        // The format is read from the written content, so a file that only has a .jpg name would
        // fail.
        QCOMPARE(written.format(), QByteArray("jpeg"));
        const QImage result = written.read();
        QCOMPARE(result.size(), QSize(64, 48));
        // The photo's left side is red and its right side blue: sampling at x 8 and x 56 of 64
        // shows that the colours and their left-right order survived decoding.
        QVERIFY(qRed(result.pixel(8, 24)) > 200 && qBlue(result.pixel(56, 24)) > 200);
    }

    // A path that does not exist gets the PhotoMissing message with that path. Text that is not a
    // picture throws as well, and neither case leaves an output file.
    void conversionFailures()
    {
        QTemporaryDir dir;
        try {
            PhotoPublish::convertImage(dir.filePath(QStringLiteral("none.jpg")), dir.filePath(QStringLiteral("o.jpg")));
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QCOMPARE(error.message(), msg(MessageId::PhotoMissing, { dir.filePath(QStringLiteral("none.jpg")) }));
        }
        writeFile(dir.filePath(QStringLiteral("bad.jpg")), "not a photo");
        QVERIFY_THROWS_EXCEPTION(QuilloraError,
            PhotoPublish::convertImage(dir.filePath(QStringLiteral("bad.jpg")), dir.filePath(QStringLiteral("o.jpg"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("o.jpg"))));
    }

    // A small file that claims a huge picture ends within a bounded memory:
    // decoded at reduced size where the decoder allows, refused with the
    // photo's name where it does not; the build's budget is shared.
    void hostilePhotos_data()
    {
        // An invalid written size in a row means the photo must be refused; reason is text the
        // error message must contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("written");
        QTest::addColumn<QString>("reason");
        // A PNG that claims 16000 x 16000 is accepted, because its decoder can reduce it as it
        // reads; the output follows the size rule for that size.
        QTest::newRow("PNG claiming 16000 x 16000, decoded small")
            << "bomb" << wallpaperPhotoSize(QSize(16000, 16000)) << QString();
        // 1.6 GB as pixels, decoded at a quarter by the decoder itself.
        QTest::newRow("JPEG of 20000 x 20000, decoded small")
            << "large JPEG" << wallpaperPhotoSize(QSize(20000, 20000)) << QString();
        QTest::newRow("interlaced PNG claiming 16000 x 16000, refused")
            << "interlaced" << QSize() << "16000 x 16000 pixels";
        QTest::newRow("grey PNG claiming 16000 x 16000, refused") << "grey" << QSize() << "16000 x 16000 pixels";
        // Decoded at 1/8 it would be small, but its decoder keeps every
        // coefficient of the whole picture: about 2.6 GB.
        QTest::newRow("progressive JPEG claiming 30000 x 30000, refused")
            << "progressive" << QSize() << "30000 x 30000 pixels";
        // The reason names the FIFO as no photo file; it is made in the test.
        QTest::newRow("FIFO named as a photo") << "fifo" << QSize() << QString();
        // A plain 1000 x 1000 photo given a budget of only 1 MB: its refusal names the budget.
        QTest::newRow("photo larger than the budget left") << "budget" << QSize() << "more than the 1 MB";
    }
    // Makes the row's hostile file, converts it with a watchdog on FIFOs and the peak memory
    // reset, and checks either the output size or the refusal and its wording.
    void hostilePhotos()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, written);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("hostile.png"));
        if (kind == QLatin1String("fifo")) {
            QVERIFY(makeFifo(source));
            // The reason names the FIFO's own path, which exists only once the temporary folder is
            // made, so it is built here and not in the data.
            reason = msg(MessageId::NotAPhotoFile, { QDir::toNativeSeparators(source) });
        } else if (kind == QLatin1String("budget"))
            makePhoto(source, QSize(1000, 1000));
        else if (kind == QLatin1String("progressive"))
            QVERIFY(writeProgressiveJpegBomb(source, 30000, 30000));
        else if (kind == QLatin1String("large JPEG"))
            writeFile(source, largeGreyJpeg(20000, 20000));
        else
            QVERIFY(
                writePngBomb(source, 16000, 16000, kind == QLatin1String("interlaced"), kind == QLatin1String("grey")));
        const QString target = dir.filePath(QStringLiteral("out.jpg"));
        // 1 << 20 is 1,048,576 bytes, the "1 MB" the budget row's reason names.
        MemoryBudget small(1 << 20);
        const FifoWatchdog watchdog(source);
        resetPeakMemory();
        try {
            // Only the budget row is given the small budget; every other row converts with no
            // budget of its own.
            PhotoPublish::convertImage(source, target, kind == QLatin1String("budget") ? &small : nullptr);
            // Reaching this line means no exception, which only the rows with a valid written size
            // allow.
            QVERIFY2(written.isValid(), "the photo was not refused");
            QCOMPARE(QImage(target).size(), written);
        } catch (const QuilloraError &error) {
            QVERIFY2(!written.isValid(), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("hostile.png")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
            // A refused photo leaves no partial output file behind.
            QVERIFY(!QFileInfo::exists(target));
        }
        QVERIFY2(!watchdog.fired(), "the conversion waited on the FIFO");
        // The whole picture would take 1 GB as 32-bit pixels.
        QVERIFY2(!kPeakMemoryMeasured || peakMemoryMB() < 400, qPrintable(QString::number(peakMemoryMB())));
    }

    // Each row makes a different cause of failure at the same path, photo.jpg, and the message
    // must give that cause.
    void conversionFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a picture") << "not a picture";
        QTest::newRow("a folder named as a photo") << "folder";
        QTest::newRow("a named pipe named as a photo") << "pipe";
        QTest::newRow("unreadable") << "unreadable";
    }
    // Makes the row's failing file, computes the reason it must give and the error code the
    // message carries, then checks the exact message and that no output was written.
    void conversionFailuresSayWhy()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("photo.jpg"));
        const QString target = dir.filePath(QStringLiteral("o.jpg"));
        QString reason;
        // EIO is the error code the message carries for all rows except the unreadable file.
        int code = EIO;
        if (kind == QLatin1String("not a picture")) {
            writeFile(source, "not a photo at all");
            QImageReader reader(source);
            QVERIFY(reader.read().isNull());
            // The reason carries Qt's own reader error for the same bytes, so the message shows
            // what the decoder said.
            reason = msg(MessageId::PhotoUndecodable, { reader.errorString() });
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(source));
            // A folder at the photo's path is named as no photo file, with native separators.
            reason = msg(MessageId::NotAPhotoFile, { QDir::toNativeSeparators(source) });
        } else if (kind == QLatin1String("pipe")) {
            // Opening a pipe for reading would wait for a writer for ever.
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
            reason = msg(MessageId::NotAPhotoFile, { QDir::toNativeSeparators(source) });
        } else {
            // Permission bits do not keep root from reading, so this row cannot fail as root and
            // is skipped.
            if (::geteuid() == 0)
                QUILLORA_SKIP_AS_ROOT("root reads every file");
            makePhoto(source, QSize(8, 8));
            // Write permission only, for the owner, makes opening for reading fail with EACCES,
            // whose system text must appear in the reason.
            QVERIFY(QFile::setPermissions(source, QFileDevice::WriteOwner));
            reason = msg(MessageId::PhotoUnreadable, { QString::fromLocal8Bit(std::strerror(EACCES)) });
            // For this row the test expects ENOENT as the code in the first line of the message,
            // next to the EACCES text in the reason.
            code = ENOENT;
        }
        try {
            PhotoPublish::convertImage(source, target);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            // The message is the not-converted line with source, target and code, then a newline,
            // then the reason.
            QCOMPARE(error.message(),
                msg(MessageId::PhotoNotConverted, { source, target, code }) + QLatin1Char('\n') + reason);
        }
        QVERIFY(!QFile::exists(target));
    }

    // complete says whether the file still ends with its end mark; named is the message id that
    // must name the photo in the progress, or 0 for none.
    void damagedJpegIsNamedAndTheBuildGoesOn_data()
    {
        QTest::addColumn<QString>("cut");
        QTest::addColumn<bool>("complete"); // ends with its end mark
        QTest::addColumn<int>("named"); // the message that names it, 0 none
        QTest::newRow("complete") << "none" << true << 0;
        QTest::newRow("data after its end") << "appended" << true << 0;
        QTest::newRow("cut in its picture data") << "half" << false << int(MessageId::PhotoDamaged);
        QTest::newRow("cut just before its end mark") << "end mark" << false << int(MessageId::PhotoDamaged);
        QTest::newRow("zeroed in its picture data") << "zeroed" << true << int(MessageId::PhotoDamagedData);
        QTest::newRow("a header that claims 20000 x 20000")
            << "huge header" << true << int(MessageId::PhotoDamagedData);
    }
    // Damages a real JPEG as the row says, checks isCompleteJpeg on it, then runs it through the
    // photo step, which must still write it and name it in the progress at most once.
    void damagedJpegIsNamedAndTheBuildGoesOn()
    {
        QFETCH(QString, cut);
        QFETCH(bool, complete);
        QFETCH(int, named);
        QTemporaryDir dir;
        // The pattern varies in both directions, so the JPEG has real entropy data to cut or zero,
        // unlike a flat colour.
        QImage noise(320, 240, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        }
        const QString source = dir.filePath(QStringLiteral("beach.jpg"));
        QVERIFY(noise.save(source, "JPEG", 90));
        QByteArray bytes = readFile(source);
        QSize size(320, 240);
        if (cut == QLatin1String("appended")) {
            // Bytes after the end mark, including an FF 00 pair, must not make the file count as
            // incomplete or as damaged.
            bytes += QByteArray("a camera's own trailer \xFF\x00 after the picture");
        } else if (cut == QLatin1String("half")) {
            bytes.truncate(bytes.size() / 2);
        } else if (cut == QLatin1String("end mark")) {
            // Removes exactly the final FF D9, so the picture data is whole but the end mark is
            // missing.
            bytes.chop(2);
        } else if (cut == QLatin1String("zeroed")) {
            // The middle third, starting a third into the file, is set to zero bytes; the length
            // is kept, so the end mark stays.
            bytes.replace(bytes.size() / 3, bytes.size() / 3, QByteArray(bytes.size() / 3, '\0'));
        } else if (cut == QLatin1String("huge header")) {
            // The frame header's height and width (after its length and precision).
            const qsizetype frame = bytes.indexOf(QByteArrayLiteral("\xFF\xC0"));
            QVERIFY(frame > 0);
            // frame + 5 holds the height and frame + 7 the width, each a big-endian 16-bit value.
            for (const qsizetype at : { frame + 5, frame + 7 }) {
                // 20000 is 0x4E20, so the high byte 0x4E comes first and the low byte 0x20 second.
                bytes[at] = char(20000 >> 8);
                bytes[at + 1] = char(20000 & 0xFF);
            }
            // The header is believed, so the expected output follows the size rule for 20000 x
            // 20000, though the data holds only 320 x 240 of picture.
            size = wallpaperPhotoSize(QSize(20000, 20000));
        }
        writeFile(source, bytes);
        QCOMPARE(isCompleteJpeg(source), complete);

        // Through the photo step of a build: named in the progress, still converted.
        ImageInfoList images;
        images.addImage(source);
        QStringList lines;
        OpenPhotoPublish publish(kProgramDir, images, [&lines](const QString &line) { lines << line; });
        const QString work = dir.filePath(QStringLiteral("work/"));
        // The assets folder is made beforehand, as the photo step writes into it.
        QVERIFY(QDir().mkpath(work + QStringLiteral("assets")));
        publish.writePhotos(work);
        // Even a damaged photo is still converted, at the size expected for its row.
        QCOMPARE(QImageReader(work + QStringLiteral("assets/image1.jpg")).size(), size);
        // The message's text up to its first %s, then the photo's path, is how a line naming this
        // photo begins. For the rows with 0 the prefix is never checked.
        const QString prefix = msg(named).section(QStringLiteral("%s"), 0, 0) + source;
        QStringList naming;
        for (const QString &line : std::as_const(lines)) {
            // The first progress line is the usual "adding" line, which also names the path, so it
            // is left out of the lines that name damage.
            if (line.contains(source) && line != lines.first())
                naming << line;
        }
        if (named == 0) {
            QCOMPARE(naming, QStringList());
        } else {
            // A damaged photo is named exactly once, not at each stage that notices the damage.
            QCOMPARE(naming.size(), 1);
            QVERIFY2(naming.first().startsWith(prefix), qPrintable(naming.first()));
        }
    }

    // A progressive JPEG whose scan repeats thousands of times (a minute of
    // work for a photo of one megabyte) is refused at once, and named.
    void endlessScansAreRefused()
    {
        // Builds a progressive JPEG with about 5000 extra scans and checks that conversion,
        // thumbnails and the editor's reading all refuse it with the scan limit in the message.
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("scans.jpg"));
        writeFile(source, withEndlessScans(progressiveJpeg()));
        const QString target = dir.filePath(QStringLiteral("out.jpg"));
        try {
            PhotoPublish::convertImage(source, target);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(source), qPrintable(error.message()));
            // The reason carries JpegCodec::kMaxScans, so the message shows the limit the photo
            // went over.
            QVERIFY2(error.message().contains(msg(MessageId::ReasonTooManyScans, { JpegCodec::kMaxScans })),
                qPrintable(error.message()));
        }
        QVERIFY(!QFile::exists(target));
        // The thumbnail and the editor's reading refuse it as well.
        QString error;
        // The thumbnail reader returns a null image and fills error rather than throwing.
        QVERIFY(readThumbnail(source, QSize(96, 96), &error).isNull());
        QVERIFY2(error.contains(msg(MessageId::ReasonTooManyScans, { JpegCodec::kMaxScans })), qPrintable(error));
    }

    // The list checks every photo at each opening: a progressive photo's
    // count of scans within the limit is kept by its file's stamp and read
    // back while the file is unchanged. Rewritten in place with endless
    // scans, its size kept and its time set back, it is counted again and
    // refused, and a refusal is never kept.
    void aScanCountIsKeptWhileTheFileIsUnchanged()
    {
        // Uses a conversion cache in its own folder to show that a clean scan count is stored and
        // reused, while a changed file is counted again.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("conversions"));
        const ConversionCache cache(folder);
        QVERIFY2(cache.isValid(), qPrintable(cache.errorString()));
        // Lists only the cache's files, so each step can check how many entries it holds.
        const auto entries = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot); };
        const QString source = dir.filePath(QStringLiteral("photo.jpg"));
        const QByteArray endless = withEndlessScans(progressiveJpeg());
        // As long as the endless one: what follows the end of a JPEG is not read.
        QByteArray fine = progressiveJpeg();
        // Zero bytes pad the good file to the size of the endless one, so the rewrite below keeps
        // the size and size alone cannot reveal the change.
        fine += QByteArray(endless.size() - fine.size(), '\0');
        writeFile(source, fine);
        QCOMPARE(PhotoPublish::conversionProblem(source, &cache), QString());
        // The clean result is stored as exactly one entry.
        QCOMPARE(entries().size(), 1);

        // Read back, not counted and kept again: the entry is marked used in place.
        const QString kept = folder + QLatin1Char('/') + entries().first();
        {
            QFile entry(kept);
            QVERIFY(entry.open(QIODevice::ReadWrite));
            // The entry's time is set 1000 seconds back, so a later use that touches it shows up
            // as a clear jump.
            QVERIFY(entry.setFileTime(QDateTime::currentDateTime().addSecs(-1000), QFileDevice::FileModificationTime));
        }
        struct stat keptBefore = {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &keptBefore), 0);
        QCOMPARE(PhotoPublish::conversionProblem(source, &cache), QString());
        struct stat keptAfter = {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &keptAfter), 0);
        // The same inode shows the entry was updated in place, not replaced by a new file.
        QCOMPARE(keptAfter.st_ino, keptBefore.st_ino);
        // A time more than 500 seconds later than before shows the read marked the entry as used.
        QVERIFY(keptAfter.st_mtim.tv_sec > keptBefore.st_mtim.tv_sec + 500);

        struct stat before = {};
        QCOMPARE(::stat(QFile::encodeName(source).constData(), &before), 0);
        // O_WRONLY without O_TRUNC and a write at offset 0 of the same length replace the content
        // while the file keeps its size.
        const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::pwrite(fd, endless.constData(), size_t(endless.size()), 0), ssize_t(endless.size()));
        // Access and modification times go back to their old values, so the file's size and times
        // match what was stored.
        const timespec times[2] = { before.st_atim, before.st_mtim };
        QCOMPARE(::futimens(fd, times), 0);
        ::close(fd);
        // Run twice: the refusal is found both times, and the count of entries stays at one, so a
        // refusal is never stored.
        for (int round = 0; round < 2; ++round) {
            const QString problem = PhotoPublish::conversionProblem(source, &cache);
            QVERIFY2(
                problem.contains(msg(MessageId::ReasonTooManyScans, { JpegCodec::kMaxScans })), qPrintable(problem));
            QCOMPARE(entries().size(), 1);
        }
    }

    // Converts to a target on a full volume and expects the not-converted message with ENOSPC,
    // followed by the disk-full advice.
    void fullDiskIsSaidToBeFull()
    {
        SmallVolume volume(SmallVolume::Full);
        QUILLORA_NEED_VOLUME(volume);
        QTemporaryDir dir;
        const QString source = makePhoto(dir.filePath(QStringLiteral("big.jpg")), QSize(600, 400));
        const QString target = volume.path(QStringLiteral("image1.jpg"));
        try {
            PhotoPublish::convertImage(source, target);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            // The code in the first line is ENOSPC, and the second line is the disk-full advice,
            // not a general write error.
            QCOMPARE(error.message(),
                msg(MessageId::PhotoNotConverted, { source, target, ENOSPC }) + QLatin1Char('\n')
                    + msg(MessageId::DiskFull));
        }
    }

    // Points the temp and cache folders at a read-only volume and checks that the build's one
    // error names that folder and the read-only error, not the template copy.
    void unwritableScratchFolderIsNamed()
    {
        SmallVolume volume(SmallVolume::ReadOnly);
        QUILLORA_NEED_VOLUME(volume);
        const QByteArray oldTemp = qgetenv("TMPDIR");
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        // Both TMPDIR and XDG_CACHE_HOME point at the read-only volume, so wherever the scratch
        // folder is placed it cannot be written.
        qputenv("TMPDIR", QFile::encodeName(volume.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(volume.path()));
        // The guard puts back the old values even when a QVERIFY below returns early, so later
        // tests see the normal folders.
        auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", oldTemp);
            qputenv("XDG_CACHE_HOME", oldCache);
        });
        QTemporaryDir dir;
        WallpaperIdentity settings;
        settings.label = QStringLiteral("Beach");
        settings.packageName = QStringLiteral("BEACH");
        QStringList errors;
        DefaultPublish driver(
            std::make_unique<PhotoPublish>(kProgramDir, ImageInfoList(), TextCallback()), settings,
            [](const QString &, const QString &) {}, [&errors](const QString &text) { errors << text; });
        // Publishing fails, and the build reports its one error through the errors callback.
        QVERIFY(!driver.publishApplication(QString()));
        QCOMPARE(errors.size(), 1);
        // The error must not be the generic template-copy failure; it has to name the folder and
        // the system's EROFS text.
        QVERIFY2(!errors.first().contains(msg(MessageId::TemplateCopyFailed)), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(QDir::toNativeSeparators(volume.path())), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(QString::fromLocal8Bit(std::strerror(EROFS))), qPrintable(errors.first()));
    }

    // One whole build with the real template, tools and Java runtime.
    void endToEndBuild()
    {
        // Starts from a clean scratch folder, as the program does, so leftovers of earlier tests
        // cannot be counted in the work area below.
        cleanScratchFolder(); // as at program start
        QTemporaryDir dir;
        WallpaperIdentity settings;
        // Accents and double quotes in the label test how the build escapes the label for the
        // manifest.
        settings.label = QStringLiteral("Été à Paris \"2\"");
        settings.packagePrefix = QStringLiteral("com.lumra.wallpaper");
        settings.packageName = QStringLiteral("TESTBUILD");
        settings.versionCode = 42;
        settings.versionName = QStringLiteral("4.2");
        ImageInfoList images;
        images.addImage(makePhoto(dir.filePath(QStringLiteral("one.jpg")), QSize(64, 48)));
        // The second photo is a PNG in a different colour, so the build converts two formats.
        images.addImage(makePhoto(dir.filePath(QStringLiteral("two.png")), QSize(48, 64), Qt::blue));

        QStringList lines;
        QString built;
        QString device;
        QStringList errors;
        DefaultPublish driver(
            std::make_unique<PhotoPublish>(kProgramDir, images, [&lines](const QString &line) { lines << line; }),
            settings,
            [&](const QString &apk, const QString &label) {
                built = apk;
                device = label;
            },
            [&errors](const QString &text) { errors << text; });
        // The device label given here must reach the finish callback unchanged.
        QVERIFY(driver.publishApplication(QStringLiteral("Pixel 7 (Android 14)")));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        // The finish callback gets the APK the publisher built, in its temporary place.
        QCOMPARE(built, driver.publisher().tempApkFile());
        QCOMPARE(device, QStringLiteral("Pixel 7 (Android 14)"));
        // The line that names a key store made by this build comes first.
        if (lines.first().startsWith(msg(MessageId::KeyStoreMade).section(QLatin1Char('"'), 0, 0)))
            lines.removeFirst();
        // The manifest is the first step reported, and signing with alignment the last.
        QCOMPARE(lines.first(), msg(MessageId::ManifestWritten));
        QCOMPARE(lines.last(), msg(MessageId::SigningAndAligning));
        QVERIFY(lines.contains(msg(MessageId::SigningWithKeyStore, { DefaultPublish::defaultKeyStore(kProgramDir) })));
        // Only the APK and the manifest copy stay in the build's own folder.
        QStringList left = QDir(driver.publisher().workArea()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        left.sort();
        // After a build only the APK and the manifest copy remain in the work area; the photos and
        // other intermediate files are removed.
        QCOMPARE(left, (QStringList{ "AndroidManifest.xml", "temp_application_package.apk" }));

        const ProcessResult badging =
            runTool(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), built });
        // aapt reads the package name, version code and version name straight from the built APK.
        QVERIFY2(badging.output.contains(QStringLiteral(
                     "package: name='com.lumra.wallpaper.TESTBUILD' versionCode='42' versionName='4.2'")),
            qPrintable(badging.output));
        // aapt escapes the label's double quotes with a backslash, and the accents must come
        // through unchanged.
        QVERIFY2(badging.output.contains(QStringLiteral("application-label:'Été à Paris \\\"2\\\"'")),
            qPrintable(badging.output));
        QVERIFY(badging.output.contains(QStringLiteral("provides-component:'wallpaper'")));
        // The minimum and target API levels the APK declares: 21 and 35.
        QVERIFY2(badging.output.contains(QStringLiteral("sdkVersion:'21'")), qPrintable(badging.output));
        QVERIFY2(badging.output.contains(QStringLiteral("targetSdkVersion:'35'")), qPrintable(badging.output));
        checkSignedAndAligned(built);
    }

    // Aligned first, then signed into the destination; a failure of either
    // tool leaves the archive, removes the aligned copy and never touches
    // the destination (an APK of an earlier build stays as it was).
    void signApkFileAlignsThenSigns_data()
    {
        // storePassword is given for both the store and the key; archive says whether the input is
        // a real APK; failure names the step that must fail.
        QTest::addColumn<QString>("storePassword");
        QTest::addColumn<QString>("archive"); // "good" or "broken" (not a ZIP archive)
        QTest::addColumn<QString>("failure"); // "", "signing" or "alignment"
        const QString password = QString::fromLatin1(DefaultKeyStore::password);
        QTest::newRow("signed") << password << "good" << QString();
        QTest::newRow("wrong password") << QStringLiteral("not the store's password") << "good"
                                        << "signing";
        QTest::newRow("alignment fails") << password << "broken"
                                         << "alignment";
    }
    // Signs a good or broken input into a destination that already holds an older APK, then checks
    // the work folder, the input and the destination for each outcome.
    void signApkFileAlignsThenSigns()
    {
        QFETCH(QString, storePassword);
        QFETCH(QString, archive);
        QFETCH(QString, failure);
        DefaultPublish::makeUserKeyStore(kProgramDir);
        QTemporaryDir dir;
        const QString apk = dir.filePath(QStringLiteral("work/unsigned.apk"));
        const QString dest = dir.filePath(QStringLiteral("out/wallpaper.apk"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("work"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
        // The destination already holds an older APK, which must survive any failure unchanged.
        writeFile(dest, "an APK of an earlier build");
        if (archive == QLatin1String("good"))
            writeUnsignedApk(apk);
        else
            writeFile(apk, "not an archive");
        // writeUnsignedApk may have failed a check and returned early, so the test stops here
        // rather than signing a missing file.
        if (QTest::currentTestFailed())
            return;
        // A snapshot of the input, so a failure can be shown to leave it byte for byte as it was.
        const QByteArray before = readFile(apk);

        JarSigner signer(kProgramDir);
        QString error;
        try {
            signer.signApkFile({ DefaultPublish::userKeyStore(), storePassword,
                QString::fromLatin1(DefaultKeyStore::alias), storePassword, apk, dest });
        } catch (const QuilloraError &e) {
            error = e.message();
        }
        // Hidden files count as well, so an aligned copy left behind under a dot name would still
        // show.
        QStringList work = QDir(dir.filePath(QStringLiteral("work"))).entryList(QDir::Files | QDir::Hidden);
        if (failure.isEmpty()) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // A successful signing leaves the work folder empty: the unsigned input and the
            // aligned copy are both gone.
            QCOMPARE(work, QStringList());
            checkSignedAndAligned(dest);
        } else {
            // A failed alignment begins with the alignment message for the input path. A wrong
            // password shows as the signer's exception.
            QVERIFY2(failure == QLatin1String("alignment")
                    ? error.startsWith(msg(MessageId::AlignmentFailed, { apk, QString() }))
                    : error.contains(QLatin1String("Exception")),
                qPrintable(error));
            // What the build's log shows of a failure never names a password.
            QVERIFY2(!error.contains(storePassword), qPrintable(error));
            // After a failure the input stays and no aligned copy is left next to it.
            QCOMPARE(work, QStringList{ QStringLiteral("unsigned.apk") });
            QCOMPARE(readFile(apk), before);
            QCOMPARE(readFile(dest), QByteArray("an APK of an earlier build"));
        }
        // The output folder holds only wallpaper.apk, with no temporary or partly signed file
        // beside it.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{ QStringLiteral("wallpaper.apk") });
    }

    // A signer started ahead is let go only for the very request it was
    // started for: asked for another APK, archive, key or password, the
    // signing does what the request asks, never what was started.
    void signsWhatTheRequestAsksWhateverWasStarted_data()
    {
        // The field of the request that differs from the one started ahead; signs says whether
        // signing must still succeed.
        QTest::addColumn<QString>("differs"); // the field of the request that differs from the one started
        QTest::addColumn<bool>("signs");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("the APK") << "output" << true;
        QTest::newRow("the archive") << "input" << true;
        QTest::newRow("the key's alias") << "keyAlias" << false;
        QTest::newRow("the key's password") << "keyPassword" << false;
        QTest::newRow("the store's password") << "storePassword" << false;
    }
    // Starts a signer for one request, then asks it to sign a request that differs in one field,
    // and checks the result follows what was asked.
    void signsWhatTheRequestAsksWhateverWasStarted()
    {
        QFETCH(QString, differs);
        QFETCH(bool, signs);
        DefaultPublish::makeUserKeyStore(kProgramDir);
        QTemporaryDir dir;
        const QString password = QString::fromLatin1(DefaultKeyStore::password);
        // The request the signer is started for: the user's key store, its alias, the same
        // password for store and key, and files named "started".
        const SigningRequest started{ DefaultPublish::userKeyStore(), password,
            QString::fromLatin1(DefaultKeyStore::alias), password, dir.filePath(QStringLiteral("started.apk")),
            dir.filePath(QStringLiteral("started-signed.apk")) };
        SigningRequest asked = started;
        if (differs == QLatin1String("output"))
            asked.output = dir.filePath(QStringLiteral("asked-signed.apk"));
        else if (differs == QLatin1String("input"))
            asked.input = dir.filePath(QStringLiteral("asked.apk"));
        else if (differs == QLatin1String("keyAlias"))
            asked.keyAlias = QStringLiteral("no-such-key");
        else if (differs == QLatin1String("keyPassword"))
            asked.keyPassword = QStringLiteral("not the key's password");
        else if (differs == QLatin1String("storePassword"))
            asked.storePassword = QStringLiteral("not the store's password");
        // The unsigned APK is written at the path asked for, which is the started path except in
        // the input row.
        writeUnsignedApk(asked.input);
        if (QTest::currentTestFailed())
            return;

        JarSigner signer(kProgramDir);
        // The signer is started ahead with the first request; the call below brings the request
        // that counts.
        signer.startSigning(started);
        QString error;
        try {
            signer.signApkFile(asked);
        } catch (const QuilloraError &e) {
            error = e.message();
        }
        if (signs) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // A differing output or input is signed as asked and passes the full signature and
            // alignment check.
            checkSignedAndAligned(asked.output);
        } else {
            QVERIFY2(error.contains(QLatin1String("Exception")), qPrintable(error));
            // A wrong alias or password fails with the signer's exception and writes no output.
            QVERIFY(!QFileInfo::exists(asked.output));
        }
        // The started request's output never appears when another output was asked for.
        if (asked.output != started.output)
            QVERIFY(!QFileInfo::exists(started.output));
    }

    // The signer gets the passwords in its environment, which only this user
    // can read, never on its command line, which every user can.
    void signerCommandLineHoldsNoPassword()
    {
        // Starts the signer ahead and reads the command lines of this process's children from
        // /proc, where any user can see them, to check that the password is not among them.
        DefaultPublish::makeUserKeyStore(kProgramDir);
        const QString password = QString::fromLatin1(DefaultKeyStore::password);
        QTemporaryDir dir;
        JarSigner signer(kProgramDir);
        signer.startSigning({ DefaultPublish::userKeyStore(), password, QString::fromLatin1(DefaultKeyStore::alias),
            password, dir.filePath(QStringLiteral("unsigned.apk")), dir.filePath(QStringLiteral("out.apk")) });
        // The command lines of this test's children, as any user sees them.
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        QByteArray commandLines;
        // Processes that end while the list is read leave stat files that cannot be opened, and
        // those are skipped.
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state parent ...": the parent follows the name's closing bracket.
            const QByteArray line = stat.readAll();
            // The name in brackets may itself hold spaces or ")", so fields are split only after
            // the last ")". Field 0 is then the state and field 1 the parent's pid.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).trimmed().split(' ');
            if (fields.value(1) != self)
                continue;
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (command.open(QIODevice::ReadOnly))
                commandLines += command.readAll().replace('\0', ' ') + '\n';
        }
        // The signer's jar must be among the command lines, or the check below would pass without
        // having seen the signer.
        QVERIFY2(commandLines.contains("JarSigner.jar"), commandLines.constData());
        // The password must not appear in any child's arguments, in its UTF-8 bytes.
        QVERIFY2(!commandLines.contains(password.toUtf8()), commandLines.constData());
    }

    // Each tool of a build has a time limit that fits its work (its normal
    // time is seconds): a hanging one is stopped well within a minute and
    // named. The limits are scaled down here so the test meets them in a
    // moment; the seconds the message names are the scaled limit.
    void hangingToolsAreStoppedInTime_data()
    {
        // Each row names the one tool that hangs: one of the two jars run by the Java runtime, the
        // aligner, or the key tool.
        QTest::addColumn<QString>("tool");
        QTest::newRow("the manifest tool") << "Manifest.jar";
        QTest::newRow("the aligner") << "zipalign";
        QTest::newRow("the signer") << "JarSigner.jar";
        QTest::newRow("the key tool") << "keytool";
    }
    // Builds a program folder where only the row's tool hangs, shortens only that tool's time
    // limit, and expects the build to fail with one error naming the tool and a limit of one
    // second.
    void hangingToolsAreStoppedInTime()
    {
        QFETCH(QString, tool);
        QTemporaryDir data;
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        // The data home points at a throwaway folder during the test; the guard restores it and
        // the tool time scale, even after a failed check.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const auto restore = qScopeGuard([&] {
            ToolTime::setScale(1);
            qputenv("XDG_DATA_HOME", savedData);
        });
        const QString java = kProgramDir + QStringLiteral("jre/bin/java");
        // The key store is there already, except when its making is what hangs.
        if (tool != QLatin1String("keytool")) {
            // For every tool but the key tool the user's key store is made first, so the build
            // does not have to run keytool and it cannot hang or fail there.
            QVERIFY(DefaultPublish::makeUserKeyStore(kProgramDir));
        }
        // A program folder whose one tool hangs; the others are the real ones.
        QTemporaryDir program;
        // Resources and Language link to the real program's folders, so the template and messages
        // are the real ones.
        for (const QString &entry : { QStringLiteral("Resources"), QStringLiteral("Language") })
            QVERIFY(QFile::link(kProgramDir + entry, program.filePath(entry)));
        QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("Tools"))));
        for (const QString &entry :
            { QStringLiteral("Manifest.jar"), QStringLiteral("JarSigner.jar"), QStringLiteral("zipalign") }) {
            // Each real tool except the hanging one is linked in.
            if (entry != tool)
                QVERIFY(QFile::link(kProgramDir + QStringLiteral("Tools/") + entry,
                    program.filePath(QStringLiteral("Tools/")) + entry));
        }
        // exec replaces the shell with sleep, so stopping the process stops the sleep itself and
        // leaves no orphan behind.
        const QByteArray hang = "#!/bin/sh\nexec sleep 60\n";
        const auto writeScript = [](const QString &path, const QByteArray &text) {
            writeFile(path, text);
            // Read and execute for the owner, which the script needs to run as a program.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        };
        if (tool == QLatin1String("zipalign"))
            writeScript(program.filePath(QStringLiteral("Tools/zipalign")), hang);
        // The hanging jar is copied, not linked, into Tools, so a file of that name exists for the
        // runtime to be handed.
        if (tool.endsWith(QLatin1String(".jar")))
            QVERIFY(QFile::copy(
                kProgramDir + QStringLiteral("Tools/") + tool, program.filePath(QStringLiteral("Tools/")) + tool));
        QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("jre/bin"))));
        // The key tool is replaced as well: it hangs in its own row, and otherwise fails at once
        // with exit 1.
        writeScript(program.filePath(QStringLiteral("jre/bin/keytool")),
            tool == QLatin1String("keytool") ? hang : QByteArray("#!/bin/sh\nexit 1\n"));
        // A runtime that hangs on the one jar and runs the others.
        writeScript(program.filePath(QStringLiteral("jre/bin/java")),
            "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = \"" + tool.toUtf8() + "\" ] && exec sleep 60; done\nexec \""
                + QFile::encodeName(java) + "\" \"$@\"\n");
        // Only the hanging tool's limit is made short: the real tools before it
        // keep the time they need on a busy machine.
        ToolTime::setScale(0.01, tool);

        QTemporaryDir dir;
        ImageInfoList images;
        images.addImage(makePhoto(dir.filePath(QStringLiteral("a.jpg")), QSize(40, 30)));
        WallpaperIdentity settings;
        settings.label = QStringLiteral("Hang");
        settings.packageName = QStringLiteral("HANG");
        QStringList errors;
        DefaultPublish driver(std::make_unique<PhotoPublish>(program.path(), images, TextCallback()), settings, {},
            [&errors](const QString &text) { errors << text; });
        // The build fails. The tool's limit was set to a hundredth by ToolTime::setScale above, so
        // the hang ends within seconds and not after a full minute.
        QVERIFY(!driver.publishApplication(QString()));
        // A timed-out tool produces exactly one error, not one from each step that follows it.
        QCOMPARE(errors.size(), 1);
        // Within a minute, scaled: a second at most.
        QVERIFY2(errors.first().contains(msg(MessageId::ToolTimedOut, { tool, 1 })), qPrintable(errors.first()));
    }

    // A package name whose part starts with a digit makes the build fail before it finishes: the
    // finish callback is never called and one error names the bad name.
    void failedBuildReportsOnce()
    {
        QTemporaryDir dir;
        WallpaperIdentity settings;
        settings.label = QStringLiteral("Bad");
        // Its full name ends in a part that starts with a digit, which packageNameProblem refuses.
        settings.packageName = QStringLiteral("9LIVES"); // Android refuses a part starting with a digit
        QStringList errors;
        bool finished = false;
        DefaultPublish driver(
            std::make_unique<PhotoPublish>(kProgramDir, ImageInfoList(), TextCallback()), settings,
            [&finished](const QString &, const QString &) { finished = true; },
            [&errors](const QString &text) { errors << text; });
        QVERIFY(!driver.publishApplication(QString()));
        // The finish callback must not run for a failed build, so no APK is handed on.
        QVERIFY(!finished);
        // Exactly one error, which names the package part the user typed.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("9LIVES")), qPrintable(errors.first()));
    }

    // Runs a build whose Tools folder is empty and expects the single error to name the missing
    // Manifest.jar, rather than the build passing on a manifest that was never written.
    void manifestToolThatWritesNothingFailsTheBuild()
    {
        // A program folder whose Tools/ lacks Manifest.jar: Java prints its
        // own error without the word the check looks for.
        QTemporaryDir program;
        // The real resources, Java runtime and messages are linked in, so the build reaches the
        // manifest step before anything else fails.
        for (const QString &entry : { QStringLiteral("Resources"), QStringLiteral("jre"), QStringLiteral("Language") })
            QVERIFY(QFile::link(kProgramDir + entry, program.filePath(entry)));
        QDir().mkpath(program.filePath(QStringLiteral("Tools")));
        QTemporaryDir dir;
        WallpaperIdentity settings;
        settings.label = QStringLiteral("W");
        settings.packageName = QStringLiteral("NOJAR");
        QStringList errors;
        DefaultPublish driver(std::make_unique<PhotoPublish>(program.path(), ImageInfoList(), TextCallback()), settings,
            {}, [&errors](const QString &text) { errors << text; });
        QVERIFY(!driver.publishApplication(QString()));
        QCOMPARE(errors.size(), 1);
        // The error names the jar, even though Java's own message lacks the word the output check
        // looks for.
        QVERIFY2(errors.first().contains(QStringLiteral("Manifest.jar")), qPrintable(errors.first()));
    }
};

// Registers the class with the test runner under its class name.
QUILLORA_TEST_CLASS(TestPublish)
#include "tst_publish.moc"
