#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/ziparchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

#include <map>
#include <memory>

namespace {

/** An entry of a hand-made archive; unixMode, when set, goes into the external attributes. */
struct RawEntry
{
    QString name;
    QByteArray data;
    quint32 unixMode = 0;
};

/** Builds an archive with libzip directly, so that it may hold what ZipWriter would never write. */
void makeRawArchive(const QString &path, const QList<RawEntry> &entries)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(archive);
    // The buffers must live until zip_close reads them.
    std::vector<QByteArray> keep;
    for (const RawEntry &entry : entries) {
        keep.push_back(entry.data);
        zip_source_t *source = zip_source_buffer(archive, keep.back().constData(), keep.back().size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY2(index >= 0, zip_strerror(archive));
        if (entry.unixMode != 0)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, entry.unixMode << 16);
    }
    QVERIFY2(zip_close(archive) == 0, zip_strerror(archive));
}

/** Rewrites the uncompressed size that the local and central headers of entry name declare. */
void patchDeclaredSize(const QString &path, const QByteArray &name, quint32 size)
{
    QByteArray bytes = readFile(path);
    int patched = 0;
    const auto put32 = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    for (int at = bytes.indexOf("PK\3\4"); at >= 0; at = bytes.indexOf("PK\3\4", at + 1)) {
        if (bytes.mid(at + 30, name.size()) == name) {
            put32(at + 22, size);
            ++patched;
        }
    }
    for (int at = bytes.indexOf("PK\1\2"); at >= 0; at = bytes.indexOf("PK\1\2", at + 1)) {
        if (bytes.mid(at + 46, name.size()) == name) {
            put32(at + 24, size);
            ++patched;
        }
    }
    QCOMPARE(patched, 2);
    writeFile(path, bytes);
}

/** Every file, folder and link below folder with a digest of its content (or link target). */
std::map<QString, QByteArray> snapshot(const QString &folder)
{
    std::map<QString, QByteArray> result;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QByteArray state;
        if (info.isSymLink())
            state = "link:" + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            state = "folder";
        else
            state = QCryptographicHash::hash(readFile(info.filePath()), QCryptographicHash::Md5).toHex();
        result[info.filePath()] = state;
    }
    return result;
}

} // namespace

Q_DECLARE_METATYPE(RawEntry)

class TestZipArchive : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void roundTripKeepsNamesContentAndMethods()
    {
        const QByteArray text = QByteArray("Sommer am See, Ähren im Wind. ").repeated(200);
        const QByteArray photo = QByteArray("\xff\xd8\xff\xe0 not really a photo").repeated(50);
        writeFile(path("src/Grüße.txt"), text);
        writeFile(path("src/写真/海.jpg"), photo);
        writeFile(path("src/写真/notiz.TXT"), text);
        QDir().mkpath(path("src/leer/tiefer"));
        writeFile(path("loose.bin"), "loose");

        const QString archivePath = path("out/Paket ü.pwp");
        QDir().mkpath(path("out"));
        {
            ZipWriter writer(archivePath);
            writer.addFolderTree(path("src"), path("src"), [](const QString &name) {
                return name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ? ZipMethod::Deflate
                                                                                 : ZipMethod::Store;
            });
            writer.addFile(path("loose.bin"), QStringLiteral("Ordner/lose.bin"), ZipMethod::Deflate);
            writer.addFolderEntry(QStringLiteral("Extra"));
            writer.commit();
        }

        // Method, made-by system and attributes as libzip reads them back.
        const std::map<QString, int> expected = {
            { QStringLiteral("Grüße.txt"), ZIP_CM_DEFLATE },
            { QStringLiteral("写真/海.jpg"), ZIP_CM_STORE },
            { QStringLiteral("写真/notiz.TXT"), ZIP_CM_DEFLATE },
            { QStringLiteral("leer/tiefer/"), ZIP_CM_STORE },
            { QStringLiteral("Ordner/lose.bin"), ZIP_CM_DEFLATE },
            { QStringLiteral("Extra/"), ZIP_CM_STORE },
        };
        const std::map<QString, ZipEntryStat> stats = zipEntryStats(archivePath);
        QCOMPARE(stats.size(), expected.size());
        for (const auto &[name, method] : expected) {
            const auto it = stats.find(name);
            QVERIFY2(it != stats.end(), qPrintable(name));
            QCOMPARE(it->second.method, method);
            QCOMPARE(it->second.system, zip_uint8_t(ZIP_OPSYS_DOS));
            QCOMPARE(it->second.attributes, zip_uint32_t(0));
        }
        // Nothing but the archive is left in its folder.
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList{ QStringLiteral("Paket ü.pwp") });

        ZipReader reader(archivePath);
        const QStringList written = reader.extractAll(path("back"));
        QCOMPARE(written.size(), 4);
        QCOMPARE(readFile(path("back/Grüße.txt")), text);
        QCOMPARE(readFile(path("back/写真/海.jpg")), photo);
        QCOMPARE(readFile(path("back/写真/notiz.TXT")), text);
        QCOMPARE(readFile(path("back/Ordner/lose.bin")), QByteArray("loose"));
        QVERIFY(QFileInfo(path("back/leer/tiefer")).isDir());
        QVERIFY(QFileInfo(path("back/Extra")).isDir());
    }

    void archiveInsidePackedFolderIsSkipped()
    {
        // The earlier archive of that name is still there while the tree is listed.
        writeFile(path("tree/a.txt"), "a");
        const QString archivePath = path("tree/packed.zip");
        for (int run = 0; run < 2; ++run) {
            ZipWriter writer(archivePath);
            writer.addFolderTree(path("tree"), path("tree"), {});
            writer.commit();
        }
        const std::map<QString, ZipEntryStat> stats = zipEntryStats(archivePath);
        QCOMPARE(stats.size(), size_t(1));
        QCOMPARE(stats.begin()->first, QStringLiteral("a.txt"));
    }

    void emptyArchiveIsWritten()
    {
        // libzip on its own would leave no file at all.
        const QString archivePath = path("empty.zip");
        ZipWriter writer(archivePath);
        writer.commit();
        QVERIFY(QFileInfo(archivePath).isFile());
        QVERIFY(ZipReader(archivePath).entries().isEmpty());
    }

    void failedWriteKeepsExistingArchive_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("commit fails") << true;
        QTest::newRow("never committed") << false;
    }

    void failedWriteKeepsExistingArchive()
    {
        QFETCH(bool, commit);
        const QString archivePath = path("keep.zip");
        writeFile(path("old.txt"), "old");
        {
            ZipWriter writer(archivePath);
            writer.addFile(path("old.txt"), QStringLiteral("old.txt"), ZipMethod::Deflate);
            writer.commit();
        }
        const QByteArray before = readFile(archivePath);

        writeFile(path("new.txt"), "new");
        try {
            ZipWriter writer(archivePath);
            writer.addFile(path("new.txt"), QStringLiteral("new.txt"), ZipMethod::Deflate);
            // The file is read only when the archive is written.
            QVERIFY(QFile::remove(path("new.txt")));
            if (commit) {
                writer.commit();
                QFAIL("commit succeeded without its file");
            }
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("keep.zip")), qPrintable(error.message()));
        }
        QCOMPARE(readFile(archivePath), before);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
            QStringList({ QStringLiteral("keep.zip"), QStringLiteral("old.txt") }));
    }

    void writerErrors_data()
    {
        QTest::addColumn<QString>("archiveName");
        QTest::addColumn<QStringList>("sources"); // each added as an entry of its own file name
        QTest::newRow("missing source file") << "a.zip" << QStringList{ "present.txt", "absent.txt" };
        QTest::newRow("same entry twice") << "a.zip" << QStringList{ "present.txt", "present.txt" };
        QTest::newRow("archive folder missing") << "nowhere/a.zip" << QStringList{ "present.txt" };
    }

    void writerErrors()
    {
        QFETCH(QString, archiveName);
        QFETCH(QStringList, sources);
        writeFile(path("present.txt"), "here");
        try {
            ZipWriter writer(path(archiveName));
            for (const QString &source : std::as_const(sources))
                writer.addFile(path(source), source, ZipMethod::Deflate);
            writer.commit();
            QFAIL("no error raised");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("a.zip")), qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(path(archiveName)));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{ "present.txt" });
    }

    void readerRejectsNonArchive()
    {
        writeFile(path("fake.pwp"), "this is no archive");
        QVERIFY_THROWS_EXCEPTION(QuilloraError, ZipReader(path("fake.pwp")));
    }

    void extractorRefusesHostileArchives_data()
    {
        QTest::addColumn<QList<RawEntry>>("entries");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("maxEntries");
        QTest::addColumn<QString>("patchEntry"); // declared size rewritten to 10 bytes
        QTest::addColumn<QString>("reason"); // a piece of the error text

        const ZipExtractLimits defaults;
        const qint64 bytes = defaults.maxTotalBytes;
        const qint64 count = defaults.maxEntries;
        // Every archive starts with harmless entries, so that a refusal after
        // they were written shows whether they are cleaned up.
        const QList<RawEntry> good = { { "good/first.txt", "first" }, { "second.txt", "second" } };
        const auto with = [&good](const RawEntry &bad) { return QList<RawEntry>(good) << bad; };
        const QString absolute = QDir(QDir::tempPath()).filePath(QStringLiteral("absolute-evil.txt"));

        QTest::newRow("absolute path") << with({ absolute, "x" }) << bytes << count << "" << absolute;
        QTest::newRow("parent") << with({ "../evil.txt", "x" }) << bytes << count << ""
                                << "../evil.txt";
        QTest::newRow("parent inside") << with({ "a/../../evil.txt", "x" }) << bytes << count << ""
                                       << "a/../../evil.txt";
        QTest::newRow("backslash parent") << with({ "..\\evil.txt", "x" }) << bytes << count << ""
                                          << "..\\evil.txt";
        QTest::newRow("backslash inside") << with({ "a\\..\\..\\evil.txt", "x" }) << bytes << count << ""
                                          << "a\\..\\..\\evil.txt";
        QTest::newRow("backslash absolute") << with({ "\\evil.txt", "x" }) << bytes << count << ""
                                            << "\\evil.txt";
        QTest::newRow("drive") << with({ "C:/evil.txt", "x" }) << bytes << count << ""
                               << "C:/evil.txt";
        QTest::newRow("symlink") << with({ "link", "../outside", 0120777 }) << bytes << count << ""
                                 << "link";
        QTest::newRow("through planted link") << with({ "planted/evil.txt", "x" }) << bytes << count << ""
                                              << "planted/evil.txt";
        QTest::newRow("replaces a file") << with({ "keep.txt", "overwritten" }) << bytes << count << ""
                                         << "keep.txt";
        QTest::newRow("file where folder") << with({ "second.txt/evil.txt", "x" }) << bytes << count << ""
                                           << "second.txt/evil.txt";
        QList<RawEntry> many = good;
        for (int i = 0; i < 9; ++i)
            many << RawEntry{ QStringLiteral("n%1.txt").arg(i), "n" };
        QTest::newRow("too many entries") << many << bytes << qint64(10) << ""
                                          << "11 entries";
        const QByteArray zeros(1024 * 1024, '\0');
        QTest::newRow("declared too big") << with({ "big.bin", zeros }) << qint64(64 * 1024) << count << ""
                                          << "declare more than";
        QTest::newRow("real size too big") << with({ "big.bin", zeros }) << qint64(64 * 1024) << count << "big.bin"
                                           << "unpacks to more than";
        QTest::newRow("real size not declared")
            << with({ "big.bin", QByteArray(4000, 'z') }) << bytes << count << "big.bin"
            << "holds 4000 bytes";
    }

    void extractorRefusesHostileArchives()
    {
        QFETCH(QList<RawEntry>, entries);
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, maxEntries);
        QFETCH(QString, patchEntry);
        QFETCH(QString, reason);

        // work/target is extracted into; everything around it must stay as it was.
        const QString target = path("work/target");
        writeFile(target + "/keep.txt", "kept");
        QDir().mkpath(path("outside"));
        QVERIFY(QFile::link(path("outside"), target + "/planted"));
        const QString archivePath = path("hostile.zip");
        makeRawArchive(archivePath, entries);
        if (!patchEntry.isEmpty())
            patchDeclaredSize(archivePath, patchEntry.toUtf8(), 10);
        const auto before = snapshot(m_dir->path());

        ZipReader reader(archivePath);
        try {
            reader.extractAll(target, ZipExtractLimits{ maxBytes, maxEntries });
            QFAIL("extraction was not refused");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("hostile.zip")), qPrintable(error.message()));
        }
        QVERIFY(snapshot(m_dir->path()) == before);
        QVERIFY(!QFileInfo::exists(QDir(QDir::tempPath()).filePath(QStringLiteral("absolute-evil.txt"))));
    }

    void extractionCreatesTargetAndRemovesItOnFailure()
    {
        const QString archivePath = path("a.zip");
        makeRawArchive(archivePath, { { "sub/one.txt", "one" }, { "../evil.txt", "x" } });
        QVERIFY_THROWS_EXCEPTION(QuilloraError, ZipReader(archivePath).extractAll(path("new/target")));
        QVERIFY(!QFileInfo::exists(path("new")));

        makeRawArchive(archivePath, { { "sub/one.txt", "one" }, { "./two.txt", "two" } });
        const QStringList written = ZipReader(archivePath).extractAll(path("new/target"));
        QCOMPARE(written.size(), 2);
        QCOMPARE(readFile(path("new/target/sub/one.txt")), QByteArray("one"));
        QCOMPARE(readFile(path("new/target/two.txt")), QByteArray("two"));
    }
};

QUILLORA_TEST_CLASS(TestZipArchive)
#include "tst_ziparchive.moc"
