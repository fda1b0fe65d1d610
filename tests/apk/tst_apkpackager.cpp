/*
 * Tests zipApplication, which packs a work folder into an archive. initTestCase builds one work
 * folder, with an archive from an earlier run already at the archive's name, and packs it once;
 * every later slot reads that same archive through zipEntryStats. The rows check each entry's
 * compression method, that each entry records a DOS system and zero attributes, that only files
 * and empty folders are packed, and that zipalign accepts the layout and keeps every entry and its
 * method.
 */
#include "apk/apkpackager.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/process.h"
#include "util/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <map>

namespace {

// The archive is made under this name inside the work folder; initTestCase checks that
// zipApplication returns the work folder plus this name.
const QString kApkName = QStringLiteral("temp_application_package.apk");

// The work folder as the build leaves it, with the odd folders a template may bring.
// Each file with the method it must be packed with.
const std::map<QString, int> &fixtureFiles()
{
    static const std::map<QString, int> files = {
        { "AndroidManifest.xml", ZIP_CM_DEFLATE },
        { "classes.dex", ZIP_CM_DEFLATE },
        { "resources.arsc", ZIP_CM_STORE }, // read in place: a phone refuses it compressed
        { "assets/resources.arsc", ZIP_CM_DEFLATE }, // only the top-level one
        { "tool.exe", ZIP_CM_DEFLATE }, // "exe" is not on the store list
        { "notes.MP3", ZIP_CM_STORE }, // the store list ignores letter case
        { "assets/images.xml", ZIP_CM_DEFLATE },
        { "assets/image1.jpg", ZIP_CM_STORE },
        { "assets/deep/more/data.txt", ZIP_CM_DEFLATE },
        { "assets/clip.dvr-ms", ZIP_CM_STORE },
        { "assets/bundle.tar.GZ", ZIP_CM_STORE },
        { "res/drawable/icon.png", ZIP_CM_STORE },
        { "res/layout/main.xml", ZIP_CM_STORE },
        { "res/assets/inner.xml", ZIP_CM_STORE }, // only the top-level "assets" is compressed
        { "lib/armeabi/libx.so", ZIP_CM_STORE },
        { "Assets/capital.xml", ZIP_CM_STORE },
        { "Assets2/readme.txt", ZIP_CM_STORE },
        { "Grüße/bild.txt", ZIP_CM_STORE },
    };
    return files;
}

} // namespace

class TestApkPackager : public QObject
{
    Q_OBJECT
private:
    // The folder lives as long as the test object, so the archive made once in initTestCase is
    // shared by every slot.
    QTemporaryDir m_dir;
    QString m_work;
    QString m_dest;
    QString m_archive;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_work = m_dir.filePath("work/");
        // Each file gets the same repetitive text of 42 bytes × 40 = 1680 bytes.
        const QByteArray text = QByteArray("<resources><string>x</string></resources>\n").repeated(40);
        for (const auto &entry : fixtureFiles())
            writeFile(m_work + entry.first, text);
        // These two folders stay empty, so each must appear as a folder entry of its own.
        QVERIFY(QDir().mkpath(m_work + "res/values"));
        QVERIFY(QDir().mkpath(m_work + "lib/empty/inner"));

        // An archive of an earlier run lies where the new one goes.
        writeFile(m_dir.filePath("stale.txt"), "stale");
        {
            // The earlier archive is closed before packing starts, and none of its entries may end
            // up in the new archive.
            ZipWriter earlier(m_work + kApkName);
            earlier.addFile(m_dir.filePath("stale.txt"), "stale.txt", ZipMethod::Deflate);
            earlier.commit();
        }

        // The destination lies under out/sub, which does not exist yet; zipApplication makes it
        // but returns the archive's path inside the work folder.
        m_dest = m_dir.filePath("out/sub/") + kApkName;
        m_archive = zipApplication(m_work, m_dest);
        QCOMPARE(m_archive, m_work + kApkName);
        QVERIFY(QFileInfo(m_archive).isFile());
    }

    void entryMethods_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("method");
        for (const auto &[name, method] : fixtureFiles())
            QTest::newRow(qPrintable(name)) << name << method;
        // Empty folders are named with a trailing '/' and must be stored, not deflated.
        QTest::newRow("empty folder") << "res/values/" << int(ZIP_CM_STORE);
        QTest::newRow("nested empty folder") << "lib/empty/inner/" << int(ZIP_CM_STORE);
    }

    void entryMethods()
    {
        QFETCH(QString, name);
        QFETCH(int, method);
        const auto entries = zipEntryStats(m_archive);
        const auto it = entries.find(name);
        QVERIFY2(it != entries.end(), qPrintable(name));
        QCOMPARE(it->second.method, method);
        // Every entry, whether file or folder, records the DOS system and no external attributes.
        QCOMPARE(it->second.system, zip_uint8_t(ZIP_OPSYS_DOS));
        QCOMPARE(it->second.attributes, zip_uint32_t(0));
    }

    void nothingElseIsPacked()
    {
        // Neither the archive itself, nor its temporary file, nor the earlier
        // run's entries, nor folder entries for folders that have content.
        QStringList expected{ "res/values/", "lib/empty/inner/" };
        for (const auto &entry : fixtureFiles())
            expected << entry.first;
        QStringList packed;
        for (const auto &entry : zipEntryStats(m_archive))
            packed << entry.first;
        expected.sort();
        packed.sort();
        QCOMPARE(packed, expected);
        QVERIFY(QFileInfo(m_dir.filePath("out/sub")).isDir());
        // Only the fixture's top-level files and the archive itself remain in the work folder, so
        // no temporary file is left behind.
        QCOMPARE(QDir(m_work).entryList(QDir::Files | QDir::Hidden),
            QStringList({ "AndroidManifest.xml", "classes.dex", "notes.MP3", "resources.arsc", kApkName, "tool.exe" }));
    }

    void missingWorkFolderGivesNoArchive()
    {
        const QString dest = m_dir.filePath("other/dest/") + kApkName;
        // A missing work folder gives an empty path and no archive, yet the destination's folders
        // are still made.
        QCOMPARE(zipApplication(m_dir.filePath("no-such-work"), dest), QString());
        QVERIFY(QFileInfo(m_dir.filePath("other/dest")).isDir());
    }

    void zipalignAcceptsTheLayout()
    {
        // findExecutable searches PATH; an empty answer means zipalign is not installed.
        const QString zipalign = QStandardPaths::findExecutable("zipalign");
        QVERIFY2(!zipalign.isEmpty(), "zipalign is not installed: scripts/setup.sh installs it");
        const QString aligned = m_dir.filePath("aligned.apk");
        // -f overwrites the output, -p page-aligns shared libraries, -v lists each entry, and 4 is
        // the alignment in bytes.
        const ProcessResult align =
            runAndCapture(zipalign, { "-f", "-p", "-v", "4", m_archive, aligned }, m_dir.path());
        QVERIFY2(align.exitCode == 0, qPrintable(align.output));
        // -c checks an archive's alignment without writing anything.
        const ProcessResult check = runAndCapture(zipalign, { "-c", "-p", "-v", "4", aligned }, m_dir.path());
        QVERIFY2(check.exitCode == 0 && check.output.contains("Verification successful"), qPrintable(check.output));
        // Alignment keeps every entry and its method.
        const auto before = zipEntryStats(m_archive);
        const auto after = zipEntryStats(aligned);
        QCOMPARE(after.size(), before.size());
        for (const auto &[name, entry] : before)
            QCOMPARE(after.at(name).method, entry.method);
    }
};

QUILLORA_TEST_CLASS(TestApkPackager)
#include "tst_apkpackager.moc"
