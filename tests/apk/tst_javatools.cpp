/*
 * Tests two Java tools run from the program folder: Manifest.jar, which replaces chosen entries in
 * the string pool of a compiled binary manifest, and JarSigner.jar, which signs APKs with the
 * user's key store. Setup compiles one fixture manifest with aapt into a UTF-16 and a UTF-8 string
 * pool, and keeps each pool's bytes, aapt's string list and aapt's tree; every manifest test
 * starts from these. The manifest tool takes an input folder, an output folder, then (value,
 * index) pairs, and its output is judged by packing it into a copy of the base APK and reading
 * that back with aapt. Signing tests build archives with libzip, align them with zipalign, and
 * judge the result with apksigner, zipalign and keytool. Failure cases require "Exception" in the
 * output, a non-zero exit, and files left as they were.
 */
#include "apk/defaultpublish.h"
#include "apk/jarsigner.h"
#include "defaultkeystore.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"
#include "util/process.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <memory>

/*
 * The two Java tools of the program folder, run as the build runs them: the
 * program folder's Java runtime, "-jar", the jar in Tools/. Their results
 * are judged by the real Android tools (aapt, zipalign, apksigner).
 */
namespace {

// The framework resources that aapt links against through -I; the fixture cannot be compiled
// unless this file is installed at this path.
const QString kFrameworkRes = QStringLiteral("/usr/share/android-framework-res/framework-res.apk");
const QString kManifest = QStringLiteral("AndroidManifest.xml");

using ZipEntries = QList<QPair<QString, QByteArray>>;

// Callers append "jre/bin/java" and "Tools/" directly to this path, so the configured value must
// end in a separator.
QString programFolder()
{
    return QStringLiteral(QUILLORA_PROGRAM_DIR);
}

// The user's key store, as the first build makes it.
QString defaultKeyStore()
{
    // Asks DefaultPublish to make the key store for this program folder before returning its path,
    // so every signing test can call this first without further setup.
    DefaultPublish::makeUserKeyStore(programFolder());
    return DefaultPublish::userKeyStore();
}

// Uses the program folder's own Java runtime, with Tools/ as the working folder, so jar is a file
// name relative to Tools/.
ProcessResult runJavaTool(const QString &jar, const QStringList &arguments)
{
    return runAndCapture(programFolder() + QStringLiteral("jre/bin/java"),
        QStringList{ QStringLiteral("-jar"), jar } + arguments, programFolder() + QStringLiteral("Tools/"));
}

ProcessResult runManifestTool(const QStringList &arguments)
{
    return runJavaTool(QStringLiteral("Manifest.jar"), arguments);
}

QString runChecked(const QString &program, const QStringList &arguments);

// The SHA-256 digest of an APK's one signing certificate, as the platform's
// verifier prints it (lowercase hexadecimal); empty when there is none.
QString certificateDigest(const QString &apk)
{
    const QString out = runAndCapture(QStringLiteral("apksigner"),
        { QStringLiteral("verify"), QStringLiteral("--print-certs"), apk }, QDir::tempPath())
                            .output;
    const QRegularExpressionMatch match = QRegularExpression(
        QStringLiteral("^Signer #1 certificate SHA-256 digest: ([0-9a-f]+)$"), QRegularExpression::MultilineOption)
                                              .match(out);
    // A failed verify prints no Signer line, so the capture is empty. A second signer also gives
    // empty, so two digests can only compare equal when each APK has exactly one certificate.
    return out.contains(QLatin1String("Signer #2")) ? QString() : match.captured(1);
}

// The same digest of the key store's certificate, as keytool prints it.
QString keyStoreCertificateDigest(const QString &keyStore)
{
    // keytool prints the fingerprint as uppercase hexadecimal pairs joined by colons.
    const QString out = runAndCapture(QStringLiteral("keytool"),
        { QStringLiteral("-list"), QStringLiteral("-v"), QStringLiteral("-keystore"), keyStore,
            QStringLiteral("-storepass"), QLatin1String(DefaultKeyStore::password), QStringLiteral("-alias"),
            QLatin1String(DefaultKeyStore::alias) },
        QDir::tempPath())
                            .output;
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("SHA256: ([0-9A-F:]+)")).match(out);
    // Strips colons and lowers case to match apksigner's form: "AB:0F" becomes "ab0f". With no
    // match the result is empty.
    return match.captured(1).remove(QLatin1Char(':')).toLower();
}

QString runChecked(const QString &program, const QStringList &arguments)
{
    // Runs with the temporary folder as working folder. A non-zero exit only logs a warning, and
    // the output is still returned, so the caller's own checks fail with the tool's text visible
    // in the log.
    const ProcessResult result = runAndCapture(program, arguments, QDir::tempPath());
    if (result.exitCode != 0)
        qWarning().noquote() << program << arguments.join(QLatin1Char(' ')) << "failed:" << result.output;
    return result.output;
}

// Entries carry no Unix permission bits (external attributes 0, made by
// MS-DOS), as the program's own archives do: signers warn about such bits.
bool writeZip(const QString &path, const ZipEntries &entries)
{
    int error = 0;
    // ZIP_TRUNCATE makes a repeated run replace an earlier archive instead of adding entries to
    // it.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool ok = true;
    for (const auto &[name, data] : entries) {
        zip_int64_t index = -1;
        // Names ending in '/' become directory entries without data.
        if (name.endsWith(QLatin1Char('/'))) {
            index = zip_dir_add(archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // Passing 0 as freep makes libzip read the entry's bytes in place without freeing
            // them. If the add fails, the source still belongs to the caller, so it is freed here.
            zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
            index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0)
                zip_source_free(source);
        }
        // One failed entry makes the whole write fail, but the loop goes on and the archive is
        // still closed. Once ok is false, the short-circuit skips setting attributes on later
        // entries.
        ok = ok && index >= 0
            && zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_DOS, 0) == 0;
    }
    // The buffers stay alive until here: libzip reads them on close.
    return zip_close(archive) == 0 && ok;
}

QByteArray zipEntry(const ZipEntries &entries, const QString &name)
{
    // Returns the first entry with that name. A missing entry and an empty one both give an empty
    // array.
    for (const auto &[entryName, data] : entries)
        if (entryName == name)
            return data;
    return QByteArray();
}

quint32 u32At(const QByteArray &bytes, int offset)
{
    // Reads four bytes as little-endian: bytes 10 00 00 00 give 16.
    return quint32(quint8(bytes[offset])) | quint32(quint8(bytes[offset + 1])) << 8
        | quint32(quint8(bytes[offset + 2])) << 16 | quint32(quint8(bytes[offset + 3])) << 24;
}

void setU32At(QByteArray &bytes, int offset, quint32 value)
{
    // Writes low byte first. The array must already hold offset + 4 bytes.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// The manifest with one style added for string 0: a span over its first four
// characters named by string styleName. aapt never writes styles into a
// manifest, but a pool that has them must keep them.
QByteArray withStyleOnFirstString(const QByteArray &manifest, quint32 styleName)
{
    // The string pool chunk follows the file's 8-byte header. Inside it, the chunk size sits at +4
    // and the string count at +8, and the 28-byte header is followed by one 4-byte offset per
    // string. With 20 strings, offsetsEnd is 8 + 28 + 80 = 116.
    const int pool = 8;
    const quint32 poolSize = u32At(manifest, pool + 4);
    const quint32 count = u32At(manifest, pool + 8);
    const int offsetsEnd = pool + 28 + 4 * int(count);
    QByteArray styleData;
    // One style's words: the span's name as a string index, the first character 0, the last
    // character 3 (four characters inclusive), then the end markers that close the span list and
    // the style data.
    for (quint32 word : { styleName, 0u, 3u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu }) {
        QByteArray bytes(4, '\0');
        setU32At(bytes, 0, word);
        styleData += bytes;
    }
    // The new pool is made of the old header and string offsets, one zero word as style 0's offset
    // from the styles start, the rest of the old pool, and then the style data. This assumes the
    // input pool has no styles yet.
    QByteArray newPool = manifest.mid(pool, offsetsEnd - pool) + QByteArray(4, '\0')
        + manifest.mid(offsetsEnd, int(poolSize) - (offsetsEnd - pool)) + styleData;
    setU32At(newPool, 4, quint32(newPool.size()));
    setU32At(newPool, 12, 1); // style count
    // The inserted word shifts the string data by 4. The styles start, poolSize + 4, is the old
    // pool length plus that word, which is exactly where the style data was appended.
    setU32At(newPool, 20, u32At(newPool, 20) + 4); // strings start
    setU32At(newPool, 24, poolSize + 4); // styles start
    QByteArray result = manifest.left(pool) + newPool + manifest.mid(pool + int(poolSize));
    // The file header's total size must be updated too; the failure tests show that a size
    // mismatch is rejected.
    setU32At(result, 4, quint32(result.size()));
    return result;
}

// The style data of a manifest's string pool (empty without styles).
QByteArray styleData(const QByteArray &manifest)
{
    // Styles start is read at pool offset +24, and zero means there are no styles. Otherwise the
    // data runs from there to the pool end given by the size at +4, so only the style data is
    // compared, never the offset array.
    const quint32 stylesStart = u32At(manifest, 8 + 24);
    return stylesStart == 0 ? QByteArray()
                            : manifest.mid(8 + int(stylesStart), int(u32At(manifest, 8 + 4) - stylesStart));
}

// The string pool as aapt reads it, one entry per index.
QStringList xmlStrings(const QString &apk, const QString &entry)
{
    const QString text =
        runChecked(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("xmlstrings"), apk, entry });
    static const QRegularExpression line(QStringLiteral("^String #(\\d+): (.*)$"), QRegularExpression::MultilineOption);
    QStringList strings;
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // Entries must be numbered 0, 1, 2 and so on in order. Any gap returns an empty list, so
        // comparisons fail instead of lining up with shifted indices.
        if (match.captured(1).toInt() != strings.size())
            return {};
        strings << match.captured(2);
    }
    return strings;
}

QString xmlTree(const QString &apk)
{
    return runChecked(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("xmltree"), apk, kManifest });
}

// The files of a folder, hidden ones included.
QStringList folderContents(const QString &folder)
{
    // Sorted by name, so tests can compare against a fixed sorted list. A stray hidden or
    // temporary file left by a tool shows up as a difference.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// All test functions share one temporary work folder and the compiled fixture. initTestCase must
// succeed first, because every test reads m_baseEntries and m_pools.
class TestJavaTools : public QObject
{
    Q_OBJECT

private:
    // One compiled manifest: its bytes and aapt's view of it.
    struct Compiled
    {
        QByteArray bytes;
        QStringList strings;
        QString tree;
    };

    // Removed together with the test object. Every path the tests use is built through workPath.
    QTemporaryDir m_work;
    // The entries of aapt's base.apk in archive order. They are only read, and copied whenever a
    // new APK is built.
    ZipEntries m_baseEntries;
    QMap<QString, Compiled> m_pools; // "utf16" (the manifest as aapt compiles it), "utf8"

    QString workPath(const QString &name) const { return m_work.filePath(name); }

    // An APK of the compiled fixture whose manifest is replaced by bytes.
    QString apkWithManifest(const QString &name, const QByteArray &manifest) const
    {
        // Keeps every other entry and the order, swapping only the manifest bytes, so aapt reads
        // the same resources as in the base APK. An empty path comes back if writing fails, and
        // the aapt calls that follow then fail.
        ZipEntries entries;
        for (const auto &[entryName, data] : m_baseEntries)
            entries.append({ entryName, entryName == kManifest ? manifest : data });
        const QString apk = workPath(name);
        return writeZip(apk, entries) ? apk : QString();
    }

    int indexOf(const QString &pool, const QString &placeholder) const
    {
        // A const QMap lookup does not insert anything. An unknown pool or placeholder gives -1.
        return int(m_pools[pool].strings.indexOf(placeholder));
    }

    // An input and an output folder (made when missing) with the given manifest as input.
    QPair<QString, QString> toolFolders(const QString &name, const QByteArray &manifest) const
    {
        // Both paths end in '/' and reach the tool as they are. Calling again with the same name
        // returns the same folders, so the output folder may still hold an earlier run's files,
        // while the input manifest is overwritten every time.
        const QString in = workPath(name + QStringLiteral("/in/"));
        const QString out = workPath(name + QStringLiteral("/out/"));
        QDir().mkpath(in);
        QDir().mkpath(out);
        writeFile(in + kManifest, manifest);
        return { in, out };
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check here aborts the whole class, since no other test can run without the
        // fixture.
        QVERIFY(m_work.isValid());
        QVERIFY2(
            QFile::exists(programFolder() + QStringLiteral("Tools/Manifest.jar")), "build the program folder first");

        // The fixture compiled twice by aapt: as the manifest (a UTF-16 string
        // pool) and as an XML resource (aapt gives those a UTF-8 pool).
        const QString source = QStringLiteral(QUILLORA_TEST_DATA "manifest/AndroidManifest.xml");
        QVERIFY(QDir().mkpath(workPath(QStringLiteral("src/res/xml"))));
        QVERIFY(QFile::copy(source, workPath(QStringLiteral("src/AndroidManifest.xml"))));
        // The copy under res/xml is compiled as an XML resource, which gives the second, UTF-8
        // pool.
        QVERIFY(QFile::copy(source, workPath(QStringLiteral("src/res/xml/manifest.xml"))));
        const QString baseApk = workPath(QStringLiteral("base.apk"));
        // The exit status is not checked here. Success is judged by reading the archive just
        // below.
        runChecked(QStringLiteral("aapt"),
            { QStringLiteral("package"), QStringLiteral("-f"), QStringLiteral("-M"),
                workPath(QStringLiteral("src/AndroidManifest.xml")), QStringLiteral("-S"),
                workPath(QStringLiteral("src/res")), QStringLiteral("-I"), kFrameworkRes, QStringLiteral("-F"),
                baseApk });
        m_baseEntries = readZipEntries(baseApk);
        QVERIFY2(!m_baseEntries.isEmpty(), "aapt did not compile the fixture");

        const QByteArray utf16 = zipEntry(m_baseEntries, kManifest);
        const QByteArray utf8 = zipEntry(m_baseEntries, QStringLiteral("res/xml/manifest.xml"));
        QVERIFY(utf16.size() > 64 && utf8.size() > 64);
        // Offset 24 is the pool's flags word, at 8 + 16. Bit 0x100 must be clear in the manifest
        // and set in the resource, which confirms which pool is which encoding.
        QCOMPARE(u32At(utf16, 24) & 0x100, 0u);
        QCOMPARE(u32At(utf8, 24) & 0x100, 0x100u);
        for (const auto &[pool, bytes] :
            { qMakePair(QStringLiteral("utf16"), utf16), qMakePair(QStringLiteral("utf8"), utf8) }) {
            // Each pool is packed as the manifest of a copy of the base APK, so aapt reads both
            // the same way. The resulting strings and tree become the reference for every later
            // comparison.
            const QString apk = apkWithManifest(pool + QStringLiteral("-original.apk"), bytes);
            m_pools[pool] = { bytes, xmlStrings(apk, kManifest), xmlTree(apk) };
            // The placeholders must be present, or later index lookups would give -1.
            QVERIFY(m_pools[pool].strings.contains(QStringLiteral("PlaceholderAppLabel")));
            QVERIFY(m_pools[pool].tree.contains(QStringLiteral("PlaceholderShowLabel")));
        }
    }

    // Package, both labels and the version name replaced as the build does
    // it, followed by the lone service index.
    void rewritesStrings_data()
    {
        QTest::addColumn<QString>("pool");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("versionName");

        // 40000 'w' plus 'é' makes 40001 UTF-16 units, more than 32767. Only the UTF-16 pool gets
        // this row; a UTF-8 value that long is a failure case.
        const QString longLabel = QString(40000, QLatin1Char('w')) + QStringLiteral("é");
        const QString manyAccents = QString(100, QChar(0x00E9)); // 100 UTF-16 units, 200 UTF-8 bytes
        // Every row below runs against both pools.
        for (const QString &pool : { QStringLiteral("utf16"), QStringLiteral("utf8") }) {
            const QByteArray p = pool.toLatin1();
            QTest::addRow("%s longer", p.constData())
                << pool << QStringLiteral("com.example.a.much.longer.package.name.than.before.it")
                << QStringLiteral("A considerably longer application label than the placeholder")
                << QStringLiteral("10.20.30-beta.4");
            QTest::addRow("%s shorter", p.constData())
                << pool << QStringLiteral("a.b") << QStringLiteral("X") << QStringLiteral("1");
            QTest::addRow("%s accents", p.constData()) << pool << QStringLiteral("com.mycompany.album")
                                                       << QStringLiteral("Été à Paris") << QStringLiteral("1.0 bêta");
            // Emoji take surrogate pairs in UTF-16 and four bytes in UTF-8, so unit and byte
            // counts differ from the character count.
            QTest::addRow("%s CJK and emoji", p.constData())
                << pool << QStringLiteral("com.example.tokyo")
                << QStringLiteral("夕焼け 🌅 über 東京 👨‍👩‍👧") << QStringLiteral("版本二");
            QTest::addRow("%s empty version name", p.constData())
                << pool << QStringLiteral("com.example.empty") << QStringLiteral("Album") << QString();
            // 200 UTF-8 bytes, and the 200-digit version name, both exceed 127, so their lengths
            // need two bytes in the UTF-8 pool.
            QTest::addRow("%s two-byte lengths", p.constData())
                << pool << QStringLiteral("com.example.accents") << manyAccents << QString(200, QLatin1Char('9'));
        }
        QTest::newRow("utf16 over 32767 units")
            << QStringLiteral("utf16") << QStringLiteral("com.example.long") << longLabel << QStringLiteral("2.0");
    }

    void rewritesStrings()
    {
        QFETCH(QString, pool);
        QFETCH(QString, package);
        QFETCH(QString, label);
        QFETCH(QString, versionName);
        const Compiled &original = m_pools[pool];
        // Both labels get the same value. Each key must occur in the pool, because the expected
        // lists are built by looking these keys up.
        const QMap<QString, QString> values{ { QStringLiteral("org.example.placeholder.pkg"), package },
            { QStringLiteral("PlaceholderAppLabel"), label }, { QStringLiteral("PlaceholderShowLabel"), label },
            { QStringLiteral("PlaceholderVersionName"), versionName } };
        auto index = [&](const char *placeholder) {
            return QString::number(indexOf(pool, QLatin1String(placeholder)));
        };

        // Each row gets its own folder named after its data tag: "utf8 two-byte lengths" becomes
        // "utf8_two-byte_lengths".
        const auto [in, out] = toolFolders(
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')), original.bytes);
        // The argument order is in, out, four (value, index) pairs, and then the lone index "0".
        // An empty version name is still passed as an empty argument.
        const ProcessResult result = runManifestTool(
            { in, out, package, index("org.example.placeholder.pkg"), label, index("PlaceholderAppLabel"), label,
                index("PlaceholderShowLabel"), versionName, index("PlaceholderVersionName"), QStringLiteral("0") });
        QVERIFY2(!result.output.contains(QLatin1String("Exception")), qPrintable(result.output));
        QCOMPARE(result.exitCode, 0u);
        // The output folder must hold only the manifest, with no temporary file left behind.
        QCOMPARE(folderContents(out), QStringList{ kManifest });

        const QByteArray rewritten = readFile(out + kManifest);
        // The file header's size at offset 4 must equal the real file length.
        QCOMPARE(u32At(rewritten, 4), quint32(rewritten.size()));
        // aapt reads an unpadded pool; stricter readers do not.
        QCOMPARE(u32At(rewritten, 8 + 4) % 4, 0u);
        const QString apk = apkWithManifest(QStringLiteral("rewritten.apk"), rewritten);

        // The pool keeps its order; only the replaced entries differ.
        QStringList expectedStrings = original.strings;
        for (auto it = values.begin(); it != values.end(); ++it)
            expectedStrings[expectedStrings.indexOf(it.key())] = it.value();
        QCOMPARE(xmlStrings(apk, kManifest), expectedStrings);

        // Everything after the pool (resource ids, elements, the version
        // code) reads as before, with the new values in place.
        QString expectedTree = original.tree;
        // Values are replaced only inside quotes, so only whole attribute values change, never
        // substrings of other text.
        for (auto it = values.begin(); it != values.end(); ++it)
            expectedTree.replace(
                QLatin1Char('"') + it.key() + QLatin1Char('"'), QLatin1Char('"') + it.value() + QLatin1Char('"'));
        QCOMPARE(xmlTree(apk), expectedTree);

        // The platform's own reading of the manifest.
        const QString badging =
            runChecked(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk });
        // The version code 7 comes through from the fixture; the rewrite must leave it alone while
        // the package and version name change.
        QVERIFY2(badging.contains(
                     QStringLiteral("package: name='%1' versionCode='7' versionName='%2'").arg(package, versionName)),
            qPrintable(badging.left(500)));
        QVERIFY(badging.contains(QStringLiteral("application-label:'%1'").arg(label)));
    }

    // What follows the last (value, index) pair: a lone index, an empty
    // optional value with its index, or a value that is used.
    void trailingArguments_data()
    {
        QTest::addColumn<QStringList>("trailing");
        QTest::addColumn<QString>("publishId");

        // Each row's trailing arguments follow the label pair. A null publishId means no entry
        // other than the label may change.
        QTest::newRow("lone index") << QStringList{ QStringLiteral("0") } << QString();
        QTest::newRow("empty value and index") << QStringList{ QString(), QStringLiteral("0") } << QString();
        QTest::newRow("nothing") << QStringList() << QString();
        // "PUBLISH" is turned into the publish placeholder's index by the test, because that index
        // is known only after setup.
        QTest::newRow("value and index") << QStringList{ QStringLiteral("com.example.publish.Id"),
            QStringLiteral("PUBLISH") } << QStringLiteral("com.example.publish.Id");
    }

    void trailingArguments()
    {
        QFETCH(QStringList, trailing);
        QFETCH(QString, publishId);
        const Compiled &original = m_pools[QStringLiteral("utf16")];
        const int labelIndex = indexOf(QStringLiteral("utf16"), QStringLiteral("PlaceholderAppLabel"));
        const int publishIndex = indexOf(QStringLiteral("utf16"), QStringLiteral("PlaceholderPublishId"));
        trailing.replaceInStrings(QStringLiteral("PUBLISH"), QString::number(publishIndex));

        const auto [in, out] = toolFolders(QStringLiteral("trailing"), original.bytes);
        // All rows share the "trailing" folder, so the earlier output is removed first; a tool
        // that writes nothing cannot then pass on a stale file.
        QFile::remove(out + kManifest);
        const ProcessResult result =
            runManifestTool(QStringList{ in, out, QStringLiteral("Album"), QString::number(labelIndex) } + trailing);
        QVERIFY2(!result.output.contains(QLatin1String("Exception")), qPrintable(result.output));

        // Only the label and, when a publish id is given, its entry change. An empty value paired
        // with index 0 must leave string 0 as it was.
        QStringList expected = original.strings;
        expected[labelIndex] = QStringLiteral("Album");
        if (!publishId.isEmpty())
            expected[publishIndex] = publishId;
        QCOMPARE(xmlStrings(apkWithManifest(QStringLiteral("trailing.apk"), readFile(out + kManifest)), kManifest),
            expected);
    }

    // Under the C locale the Java launcher turns every non-ASCII letter of
    // its arguments into a question mark; the values must still arrive whole.
    void nonAsciiUnderCLocale()
    {
        const QByteArray saved = qgetenv("LC_ALL");
        // The C locale applies only to the tool started below; the earlier value is saved so it
        // can be put back.
        qputenv("LC_ALL", "C");
        const auto [in, out] = toolFolders(QStringLiteral("c-locale"), m_pools[QStringLiteral("utf16")].bytes);
        const int labelIndex = indexOf(QStringLiteral("utf16"), QStringLiteral("PlaceholderAppLabel"));
        // The label also holds a real question mark, which must survive while the letters around
        // it arrive whole.
        const QString label = QStringLiteral("Été à Paris ? 東京 🌅");
        const ProcessResult result =
            runManifestTool({ in, out, label, QString::number(labelIndex), QStringLiteral("0") });
        // Restored before any check, because a failing QVERIFY returns at once and would otherwise
        // leave the C locale set for later tests.
        if (saved.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", saved);
        QVERIFY2(!result.output.contains(QLatin1String("Exception")), qPrintable(result.output));
        const QStringList strings =
            xmlStrings(apkWithManifest(QStringLiteral("c-locale.apk"), readFile(out + kManifest)), kManifest);
        // value() gives an empty string for an index out of range, so a broken pool fails the
        // comparison instead of crashing.
        QCOMPARE(strings.value(labelIndex), label);
    }

    // Styles travel unchanged with a rewritten pool; a styled string itself
    // is not replaced, since its spans count characters of the old text.
    void keepsStyles()
    {
        const Compiled &original = m_pools[QStringLiteral("utf16")];
        // Adds a span named by string 8 of the pool to string 0.
        const QByteArray styled = withStyleOnFirstString(original.bytes, 8);
        const QString styledApk = apkWithManifest(QStringLiteral("styled.apk"), styled);
        // aapt must read the styled pool with unchanged strings, which shows the built pool is
        // valid before the tool ever sees it.
        QCOMPARE(xmlStrings(styledApk, kManifest), original.strings);

        const int labelIndex = indexOf(QStringLiteral("utf16"), QStringLiteral("PlaceholderAppLabel"));
        const auto [in, out] = toolFolders(QStringLiteral("styled"), styled);
        ProcessResult result =
            runManifestTool({ in, out, QStringLiteral("A longer album name"), QString::number(labelIndex) });
        QVERIFY2(!result.output.contains(QLatin1String("Exception")), qPrintable(result.output));
        const QByteArray rewritten = readFile(out + kManifest);
        // The style bytes must come through byte for byte, even though the longer label moves the
        // string data.
        QCOMPARE(styleData(rewritten), styleData(styled));
        const QString apk = apkWithManifest(QStringLiteral("styled-rewritten.apk"), rewritten);
        QVERIFY(
            runChecked(QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("xmlstrings"), apk, kManifest })
                .contains(QStringLiteral("%1 entries and 1 styles").arg(original.strings.size())));
        QStringList expected = original.strings;
        expected[labelIndex] = QStringLiteral("A longer album name");
        QCOMPARE(xmlStrings(apk, kManifest), expected);

        // String 0 carries the style, so replacing it must be refused, and the output must stay
        // exactly as the previous successful run wrote it.
        result = runManifestTool({ in, out, QStringLiteral("x"), QStringLiteral("0") });
        QVERIFY2(result.output.contains(QLatin1String("Exception")), qPrintable(result.output));
        QCOMPARE(readFile(out + kManifest), rewritten);
    }

    // Every failure says "Exception" with a reason, exits non-zero and leaves
    // the output folder as it was: no manifest, no partial or temporary file.
    void failures_data()
    {
        QTest::addColumn<QString>("input"); // how the input manifest is spoilt
        QTest::addColumn<QStringList>("pairs"); // after the two folders; INDEX(name) is a placeholder's index
        QTest::addColumn<bool>("outputFolderExists");

        // A valid pair followed by the lone index "0"; only the input spoils these rows.
        const QStringList ok{ QStringLiteral("Album"), QStringLiteral("INDEX(PlaceholderAppLabel)"),
            QStringLiteral("0") };
        QTest::newRow("input missing") << QStringLiteral("missing") << ok << true;
        QTest::newRow("output folder missing") << QStringLiteral("utf16") << ok << false;
        // COUNT becomes the pool's entry count, one past the last valid index.
        QTest::newRow("index past the pool")
            << QStringLiteral("utf16") << QStringList{ QStringLiteral("Album"), QStringLiteral("COUNT") } << true;
        QTest::newRow("negative index") << QStringLiteral("utf16")
                                        << QStringList{ QStringLiteral("Album"), QStringLiteral("-1") } << true;
        QTest::newRow("index not a number")
            << QStringLiteral("utf16") << QStringList{ QStringLiteral("Album"), QStringLiteral("twenty") } << true;
        QTest::newRow("lone index not a number")
            << QStringLiteral("utf16") << QStringList{ QStringLiteral("Album"), QStringLiteral("20x") } << true;
        // Checks that a pair accepted before the bad one still leaves no output behind.
        QTest::newRow("good pair before a bad one")
            << QStringLiteral("utf16")
            << QStringList{ QStringLiteral("Album"), QStringLiteral("INDEX(PlaceholderAppLabel)"),
                   QStringLiteral("Other"), QStringLiteral("COUNT") }
            << true;
        // NO-OUT removes the output folder argument, leaving only the input folder.
        QTest::newRow("no output folder argument")
            << QStringLiteral("utf16") << QStringList{ QStringLiteral("NO-OUT") } << true;
        QTest::newRow("text file") << QStringLiteral("text") << ok << true;
        QTest::newRow("truncated") << QStringLiteral("truncated") << ok << true;
        QTest::newRow("wrong file size") << QStringLiteral("wrong-size") << ok << true;
        QTest::newRow("pool larger than the file") << QStringLiteral("pool-too-large") << ok << true;
        QTest::newRow("string offset past the data") << QStringLiteral("bad-offset") << ok << true;
        // 20000 'é' make 40000 UTF-8 bytes, more than 32767.
        QTest::newRow("utf8 value over 32767 bytes")
            << QStringLiteral("utf8")
            << QStringList{ QString(20000, QChar(0x00E9)), QStringLiteral("INDEX(PlaceholderAppLabel)") } << true;
    }

    void failures()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, pairs);
        QFETCH(bool, outputFolderExists);

        // Only the "utf8" row uses the UTF-8 pool; every spoilt input starts from the UTF-16 one.
        const QString pool = input == QLatin1String("utf8") ? QStringLiteral("utf8") : QStringLiteral("utf16");
        QByteArray manifest = m_pools[pool].bytes;
        if (input == QLatin1String("text"))
            manifest = "<?xml version=\"1.0\"?>\n<manifest package=\"a.b\"/>\n";
        else if (input == QLatin1String("truncated"))
            manifest.truncate(manifest.size() / 2);
        else if (input == QLatin1String("wrong-size"))
            setU32At(manifest, 4, quint32(manifest.size() + 4));
        else if (input == QLatin1String("pool-too-large"))
            setU32At(manifest, 12, quint32(manifest.size()));
        else if (input == QLatin1String("bad-offset"))
            setU32At(manifest, 8 + 28 + 4 * 3, 0x00FFFFF0);

        const auto [in, out] = toolFolders(QStringLiteral("failure"), manifest);
        if (input == QLatin1String("missing"))
            QVERIFY(QFile::remove(in + kManifest));
        // An earlier manifest is planted in the output folder, so the test can tell that a failure
        // left it alone.
        const QByteArray previous = "an earlier manifest";
        writeFile(out + kManifest, previous);
        // Removed after writing, so the whole output folder is absent and the tool must not create
        // it.
        if (!outputFolderExists)
            QVERIFY(QDir(out).removeRecursively());

        static const QRegularExpression indexOfPlaceholder(QStringLiteral("^INDEX\\((\\w+)\\)$"));
        QStringList arguments{ in, out };
        // Each entry is passed through unchanged unless it is INDEX(name), COUNT or NO-OUT, which
        // are turned into the argument they describe.
        for (const QString &pair : pairs) {
            const auto match = indexOfPlaceholder.match(pair);
            if (match.hasMatch())
                arguments << QString::number(indexOf(pool, match.captured(1)));
            else if (pair == QLatin1String("COUNT"))
                arguments << QString::number(m_pools[pool].strings.size());
            else if (pair == QLatin1String("NO-OUT"))
                arguments.removeLast();
            else
                arguments << pair;
        }
        const ProcessResult result = runManifestTool(arguments);
        QVERIFY2(result.output.contains(QLatin1String("Exception")), qPrintable(result.output));
        // "Exception: " has 11 characters, so the output must be longer than 16 and carry a
        // reason.
        QVERIFY(result.output.size() > int(qstrlen("Exception: ")) + 5);
        QVERIFY(result.exitCode != 0);
        if (outputFolderExists) {
            QCOMPARE(folderContents(out), QStringList{ kManifest });
            QCOMPARE(readFile(out + kManifest), previous);
        } else {
            QVERIFY(!QFileInfo::exists(out));
        }
    }

    // An unsigned APK of the fixture, written as the program writes its
    // archives, aligned and then signed with the program's default key
    // store, in place or into another file: the platform's verifier accepts
    // it with the schemes v1, v2 and v3 from API level 21 on, and it stays
    // aligned. One entry's name holds both words that the build takes for a
    // failed signing.
    void signsWithDefaultKeyStore_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("into another file") << false;
        QTest::newRow("in place") << true;
    }
    void signsWithDefaultKeyStore()
    {
        QFETCH(bool, inPlace);
        const QString folder = workPath(QStringLiteral("sign/"));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString apk = folder + QStringLiteral("app.apk");
        ZipEntries entries = m_baseEntries;
        // A directory entry checks that the signer copies entries without data.
        entries.append({ QStringLiteral("assets/"), QByteArray() });
        // The signer's output must not echo this entry name, or the build would take a good
        // signing for a failed one.
        entries.append({ QStringLiteral("assets/jarsigner-Exception-notes.txt"), QByteArray("notes") });
        entries.append({ QStringLiteral("assets/photo.jpg"), QByteArray(1001, 'j') }); // stored, odd size
        QVERIFY(writeZip(apk, entries));
        const QString aligned = folder + QStringLiteral("aligned.apk");
        // -f overwrites an earlier aligned file. The output must report a successful verification
        // before any signing starts.
        const QString align = runChecked(QStringLiteral("zipalign"),
            { QStringLiteral("-f"), QStringLiteral("-p"), QStringLiteral("-v"), QStringLiteral("4"), apk, aligned });
        QVERIFY2(align.contains(QLatin1String("Verification successful")), qPrintable(align));

        const QString keyStore = defaultKeyStore();
        const QString password = QLatin1String(DefaultKeyStore::password);
        const QString list = runChecked(QStringLiteral("keytool"),
            { QStringLiteral("-list"), QStringLiteral("-keystore"), keyStore, QStringLiteral("-storepass"), password });
        // keytool must list a PKCS12 store with an entry for the alias, which it prints as "alias,
        // ".
        QVERIFY2(list.contains(QLatin1String("Keystore type: PKCS12")), qPrintable(list));
        QVERIFY2(list.contains(QLatin1String(DefaultKeyStore::alias) + QLatin1String(", ")), qPrintable(list));

        // In place, the signer rewrites the aligned file itself; otherwise -out names a new file.
        const QString signedApk = inPlace ? aligned : folder + QStringLiteral("signed.apk");
        QStringList arguments{ QStringLiteral("-verbose"), QStringLiteral("-keystore"), keyStore,
            QStringLiteral("-storepass"), password, QStringLiteral("-keypass"), password };
        if (!inPlace)
            arguments << QStringLiteral("-out") << signedApk;
        const QByteArray alignedBefore = readFile(aligned);
        const ProcessResult result =
            runJavaTool(QStringLiteral("JarSigner.jar"), arguments << aligned << QLatin1String(DefaultKeyStore::alias));
        QVERIFY2(!result.output.contains(QLatin1String("Exception")), qPrintable(result.output));
        // Neither word may appear anywhere in the output, so the verbose listing must not print
        // the entry name that holds them.
        QVERIFY2(!result.output.contains(QLatin1String("jarsigner")), qPrintable(result.output));
        QCOMPARE(result.exitCode, 0u);
        // The sorted folder must show no temporary files, and signed.apk only when -out was used.
        QStringList expected{ QStringLiteral("aligned.apk"), QStringLiteral("app.apk") };
        if (!inPlace) {
            expected << QStringLiteral("signed.apk");
            QCOMPARE(readFile(aligned), alignedBefore); // the input stays as it was
        }
        QCOMPARE(folderContents(folder), expected);

        // --min-sdk-version 21 makes apksigner judge the signature for API level 21 and up; all
        // three schemes must verify.
        const QString verify = runChecked(QStringLiteral("apksigner"),
            { QStringLiteral("verify"), QStringLiteral("-v"), QStringLiteral("--min-sdk-version"), QStringLiteral("21"),
                signedApk });
        QVERIFY2(verify.startsWith(QLatin1String("Verifies")), qPrintable(verify));
        for (const char *scheme : { "v1 scheme (JAR signing)", "v2 scheme (APK Signature Scheme v2)",
                 "v3 scheme (APK Signature Scheme v3)" }) {
            QVERIFY2(verify.contains(QStringLiteral("Verified using %1: true").arg(QLatin1String(scheme))),
                qPrintable(verify));
        }
        // -c only checks, so alignment must have survived signing.
        const ProcessResult check = runAndCapture(QStringLiteral("zipalign"),
            { QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("-v"), QStringLiteral("4"), signedApk },
            QDir::tempPath());
        QVERIFY2(check.exitCode == 0, qPrintable(check.output));

        const ZipEntries signedEntries = readZipEntries(signedApk);
        // Every entry's bytes must be unchanged; signing may only add to the archive.
        for (const auto &[name, data] : entries)
            QCOMPARE(zipEntry(signedEntries, name), data);
        // Signed with the key store's own certificate.
        QCOMPARE(certificateDigest(signedApk), keyStoreCertificateDigest(keyStore));
    }

    // A wallpaper built by the earlier program carries a v1 signature only,
    // made with the same key store by the JDK's JAR signing. A phone updates
    // it in place with the new one exactly when both carry the same signing
    // certificate.
    void signsWithTheCertificateOfEarlierBuilds()
    {
        // Cleared first so a repeated run starts from an empty folder.
        const QString folder = workPath(QStringLiteral("earlier/"));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString keyStore = defaultKeyStore();
        const QString password = QLatin1String(DefaultKeyStore::password);
        const QString alias = QLatin1String(DefaultKeyStore::alias);

        const QString earlier = folder + QStringLiteral("earlier.apk");
        QVERIFY(writeZip(earlier, m_baseEntries));
        // Signs with the JDK's own tool and SHA-256 with RSA. Its exit status is not checked;
        // apksigner judges the result below.
        runChecked(QStringLiteral("jarsigner"),
            { QStringLiteral("-keystore"), keyStore, QStringLiteral("-storepass"), password,
                QStringLiteral("-digestalg"), QStringLiteral("SHA-256"), QStringLiteral("-sigalg"),
                QStringLiteral("SHA256withRSA"), earlier, alias });
        const QString earlierVerify = runChecked(QStringLiteral("apksigner"),
            { QStringLiteral("verify"), QStringLiteral("-v"), QStringLiteral("--min-sdk-version"), QStringLiteral("21"),
                earlier });
        // The earlier APK must carry a v1 signature and no v2 one.
        QVERIFY2(earlierVerify.contains(QLatin1String("Verified using v1 scheme (JAR signing): true"))
                && earlierVerify.contains(QLatin1String("Verified using v2 scheme (APK Signature Scheme v2): false")),
            qPrintable(earlierVerify));

        const QString unsignedApk = folder + QStringLiteral("new.apk");
        QVERIFY(writeZip(unsignedApk, m_baseEntries));
        const QString current = folder + QStringLiteral("current.apk");
        const ProcessResult result = runJavaTool(QStringLiteral("JarSigner.jar"),
            { QStringLiteral("-keystore"), keyStore, QStringLiteral("-storepass"), password, QStringLiteral("-out"),
                current, unsignedApk, alias });
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));

        const QString digest = certificateDigest(earlier);
        // 64 lowercase hex digits: a non-empty digest, so two empty results cannot compare equal.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(digest).hasMatch(), qPrintable(digest));
        QCOMPARE(certificateDigest(current), digest);
    }

    // Started before its archive exists, the signer prepares and waits: it
    // signs on "sign", and anything else leaves the archive untouched.
    void signerStartedAheadWaitsForItsGo()
    {
        const QString folder = workPath(QStringLiteral("ahead/"));
        QVERIFY(QDir().mkpath(folder));
        const QString password = QLatin1String(DefaultKeyStore::password);
        // -wait makes the signer prepare and then wait. The APK path is passed even though the
        // file does not exist yet.
        auto start = [&](const QString &apk) {
            return std::make_unique<StartedTool>(programFolder() + QStringLiteral("jre/bin/java"),
                QStringList{ QStringLiteral("-jar"), QStringLiteral("JarSigner.jar"), QStringLiteral("-verbose"),
                    QStringLiteral("-wait"), QStringLiteral("-keystore"), defaultKeyStore(),
                    QStringLiteral("-storepass"), password, QStringLiteral("-keypass"), password, apk,
                    QLatin1String(DefaultKeyStore::alias) },
                programFolder() + QStringLiteral("Tools/"));
        };

        const QString apk = folder + QStringLiteral("app.apk");
        auto signer = start(apk);
        // Prepared while the archive does not exist yet, and that is fine: it waits.
        QTRY_VERIFY_WITH_TIMEOUT(signer->outputSoFar().contains("ready to sign") || !signer->isWaiting(), 60000);
        // It must still be waiting, so an early exit fails here with its output shown.
        QVERIFY2(signer->isWaiting(), signer->outputSoFar().constData());
        QVERIFY(writeZip(apk, m_baseEntries));
        // Written only after the signer is ready; "sign" is the go.
        const ProcessResult signedResult = signer->finish("sign");
        QVERIFY2(signedResult.exitCode == 0, qPrintable(signedResult.output));
        // The result is judged by the same JarSigner::signingFailed check the build uses.
        QVERIFY2(
            !JarSigner::signingFailed(signedResult.output, signedResult.exitCode), qPrintable(signedResult.output));
        // A non-empty META-INF/MANIFEST.MF shows that a JAR signature was written.
        QVERIFY(readZipEntry(apk, "META-INF/MANIFEST.MF").size() > 0);

        const QString other = folder + QStringLiteral("other.apk");
        QVERIFY(writeZip(other, m_baseEntries));
        const QByteArray before = readFile(other);
        auto givenUp = start(other);
        // "stop" is sent without waiting for "ready to sign"; it must count as a failure and leave
        // the archive's bytes unchanged.
        const ProcessResult refused = givenUp->finish("stop");
        QVERIFY(JarSigner::signingFailed(refused.output, refused.exitCode));
        QCOMPARE(readFile(other), before);
    }

    void signingFailures_data()
    {
        QTest::addColumn<QString>("apk"); // "good", "missing", "not-zip" or "no-manifest"
        QTest::addColumn<QString>("keyStore"); // "default" or "missing"
        QTest::addColumn<QString>("storePassword"); // "default" or a literal
        QTest::addColumn<QString>("keyPassword");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("out"); // where -out points, relative to the folder; empty: in place

        // "default" in a password column is turned into the key store's real password by the test.
        const QString d = QStringLiteral("default");
        const QString alias = QLatin1String(DefaultKeyStore::alias);
        // An empty out means signing in place.
        const QString none;
        QTest::newRow("wrong store password")
            << QStringLiteral("good") << d << QStringLiteral("000000") << QStringLiteral("000000") << alias << none;
        QTest::newRow("wrong key password")
            << QStringLiteral("good") << d << d << QStringLiteral("000000") << alias << none;
        QTest::newRow("missing alias") << QStringLiteral("good") << d << d << d << QStringLiteral("nobody") << none;
        QTest::newRow("missing APK") << QStringLiteral("missing") << d << d << d << alias << none;
        QTest::newRow("missing key store")
            << QStringLiteral("good") << QStringLiteral("missing") << d << d << alias << none;
        QTest::newRow("APK not a ZIP archive") << QStringLiteral("not-zip") << d << d << d << alias << none;
        // Without a manifest nothing says which API levels the signature must serve.
        QTest::newRow("APK without a manifest") << QStringLiteral("no-manifest") << d << d << d << alias << none;
        QTest::newRow("signed APK into a missing folder")
            << QStringLiteral("good") << d << d << d << alias << QStringLiteral("none/signed.apk");
        // "taken" is created as a folder where the signed file would go.
        QTest::newRow("signed APK onto a folder")
            << QStringLiteral("good") << d << d << d << alias << QStringLiteral("taken");
    }

    // A failed signing says "Exception" and leaves the APK and its folder as they were.
    void signingFailures()
    {
        QFETCH(QString, apk);
        QFETCH(QString, keyStore);
        QFETCH(QString, storePassword);
        QFETCH(QString, keyPassword);
        QFETCH(QString, alias);
        QFETCH(QString, out);

        const QString folder = workPath(QStringLiteral("sign-failure/"));
        // Cleared so every row starts with an empty folder.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString apkPath = folder + QStringLiteral("app.apk");
        if (apk == QLatin1String("good"))
            QVERIFY(writeZip(apkPath, m_baseEntries));
        else if (apk == QLatin1String("not-zip"))
            writeFile(apkPath, "not an archive");
        else if (apk == QLatin1String("no-manifest"))
            QVERIFY(writeZip(apkPath, { { QStringLiteral("assets/a.txt"), QByteArray("a") } }));
        // Compared after the run: a failed signing must leave these bytes as they were.
        const QByteArray before = readFile(apkPath);
        // none.key is never in the expected list, so a missing key store must not be created by
        // the signer.
        QStringList expected;
        if (apk != QLatin1String("missing"))
            expected << QStringLiteral("app.apk");
        if (out == QLatin1String("taken")) {
            QVERIFY(QDir().mkpath(folder + out));
            expected << out;
        }

        auto resolve = [](const QString &value) {
            return value == QLatin1String("default") ? QString::fromLatin1(DefaultKeyStore::password) : value;
        };
        // The missing key store is a path inside the folder being checked.
        const QString storePath =
            keyStore == QLatin1String("missing") ? folder + QStringLiteral("none.key") : defaultKeyStore();
        QStringList arguments{ QStringLiteral("-verbose"), QStringLiteral("-keystore"), storePath,
            QStringLiteral("-storepass"), resolve(storePassword), QStringLiteral("-keypass"), resolve(keyPassword) };
        if (!out.isEmpty())
            arguments << QStringLiteral("-out") << folder + out;
        const ProcessResult result = runJavaTool(QStringLiteral("JarSigner.jar"), arguments << apkPath << alias);
        QVERIFY2(result.output.contains(QLatin1String("Exception")), qPrintable(result.output));
        QVERIFY(result.exitCode != 0);
        QCOMPARE(readFile(apkPath), before);
        // The folder must hold exactly what was there before: no partial output, no temporary
        // file, and no "none" folder.
        QCOMPARE(folderContents(folder), expected);
    }
};

QUILLORA_TEST_CLASS(TestJavaTools)
#include "tst_javatools.moc"
