#include "apk/conversioncache.h"
#include "apk/publish.h"
#include "project/imageinfo.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The photo step of a build, open to the tests.
class PhotoStep : public PhotoPublish
{
public:
    using PhotoPublish::PhotoPublish;
    void writePhotos(const QString &folder) { copyResources(folder, QString()); }
};

// A photo of its own content for each seed, so conversions differ.
void writeNoisePhoto(const QString &path, int seed)
{
    QImage noise(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + seed * 31) % 256, (y * 13 + seed) % 256, (x * y + seed * 5) % 256));
    }
    QVERIFY(noise.save(path, "JPEG", 90));
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void setUsed(const QString &path, qint64 secondsAgo)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - secondsAgo;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace

class TestConversionCache : public QObject
{
    Q_OBJECT

    /** The photo step of a build of these photos; the converted photos' bytes, in order. */
    QList<QByteArray> build(const QStringList &photos, int *fromCache)
    {
        ImageInfoList images;
        for (const QString &photo : photos)
            images.addImage(photo);
        PhotoStep step(QStringLiteral(QUILLORA_PROGRAM_DIR), images, {});
        const QString work = m_dir->filePath(QStringLiteral("work%1/").arg(m_builds++));
        step.writePhotos(work);
        *fromCache = step.photosFromCache();
        QList<QByteArray> written;
        for (int i = 1; i <= photos.size(); ++i)
            written << readFile(work + QStringLiteral("assets/image%1.jpg").arg(i));
        return written;
    }

    QString cacheFolder() const { return getCacheBaseFolder() + QStringLiteral("/lumra/Quillora/conversions/"); }

    /** The file of the cache's entry for the photo as a build converts it. */
    QString conversionEntry(const QString &photo) const
    {
        const QByteArray key = ConversionCache().keyOf(photo, PhotoPublish::conversionRule());
        return cacheFolder() + QString::fromLatin1(key.toHex()) + QStringLiteral(".jpg.entry");
    }

private Q_SLOTS:
    // Each test has a cache folder of its own.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_dir->filePath(QStringLiteral("cache")).toUtf8());
    }
    void cleanup()
    {
        qputenv("XDG_CACHE_HOME", m_savedCache);
        m_dir.reset();
    }

    // The usual loop: one photo changes, the build runs again; only that
    // photo is converted, the others are what the first build wrote.
    void aRebuildConvertsOnlyTheChangedPhoto()
    {
        QStringList photos;
        for (int i = 0; i < 3; ++i) {
            photos << m_dir->filePath(QStringLiteral("photos/p%1.jpg").arg(i));
            QVERIFY(QDir().mkpath(extractFilePath(photos.last())));
            writeNoisePhoto(photos.last(), i);
        }
        int fromCache = -1;
        const QList<QByteArray> first = build(photos, &fromCache);
        QCOMPARE(fromCache, 0);
        // Each photo's converted copy, and its content digest by its file's stamp.
        QCOMPARE(entriesOf(cacheFolder()).size(), 6);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(cacheFolder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0700));

        QCOMPARE(build(photos, &fromCache), first);
        QCOMPARE(fromCache, 3);

        writeNoisePhoto(photos.at(1), 7); // edited
        const QList<QByteArray> after = build(photos, &fromCache);
        QCOMPARE(fromCache, 2);
        QCOMPARE(after.at(0), first.at(0));
        QCOMPARE(after.at(2), first.at(2));
        const QString fresh = m_dir->filePath(QStringLiteral("fresh.jpg"));
        PhotoPublish::convertImage(photos.at(1), fresh);
        QCOMPARE(after.at(1), readFile(fresh));
        QVERIFY(after.at(1) != first.at(1));
    }

    // A photo's key is remembered while its file is unchanged, in this run
    // and by the cache in the next; any change gives the key of the new
    // content, also one that keeps the size and sets the modification time
    // back, or a file put in its place.
    void keyFollowsTheContent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("newRun");
        for (const bool newRun : { false, true }) {
            const char *run = newRun ? ", in a new run" : "";
            QTest::addRow("unchanged%s", run) << "none" << newRun;
            QTest::addRow("rewritten in place, same size, time set back%s", run) << "in place" << newRun;
            QTest::addRow("another file renamed over it%s", run) << "replaced" << newRun;
        }
    }
    void keyFollowsTheContent()
    {
        QFETCH(QString, change);
        QFETCH(bool, newRun);
        const QString folder = m_dir->filePath(QStringLiteral("conversions"));
        const ConversionCache cache(folder);
        QVERIFY(cache.isValid());
        const QString path = m_dir->filePath(QStringLiteral("photo.bin"));
        writeFile(path, QByteArray(4096, 'a'));
        const QByteArray first = cache.keyOf(path, "rule");
        QVERIFY(!first.isEmpty());
        QCOMPARE(cache.keyOf(path, "rule"), first);
        // The digest kept for the next run: its use shows in its time.
        QCOMPARE(entriesOf(folder).size(), 1);
        const QString kept = folder + QLatin1Char('/') + entriesOf(folder).first();
        setUsed(kept, 1000);
        struct stat keptBefore = {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &keptBefore), 0);
        struct stat before = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QByteArray content(4096, 'a');
        if (change == QLatin1String("in place")) {
            content[100] = 'b';
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
            QVERIFY(fd >= 0);
            QCOMPARE(::pwrite(fd, "b", 1, 100), ssize_t(1));
            const timespec times[2] = { before.st_atim, before.st_mtim };
            QCOMPARE(::futimens(fd, times), 0);
            ::close(fd);
        } else if (change == QLatin1String("replaced")) {
            content[0] = 'c';
            const QString other = m_dir->filePath(QStringLiteral("other.bin"));
            writeFile(other, content);
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
        }
        if (newRun)
            ConversionCache::forgetRememberedDigests();
        const QByteArray fresh = cache.keyOf(path, "rule");
        QCryptographicHash digest(QCryptographicHash::Blake2b_256);
        digest.addData(content);
        QCryptographicHash key(QCryptographicHash::Blake2b_256);
        key.addData(QByteArrayLiteral("rule\n"));
        key.addData(digest.result());
        QCOMPARE(fresh, key.result());
        QCOMPARE(fresh == first, change == QLatin1String("none"));
        // A new run reads the unchanged photo's digest from the cache: the
        // entry is marked used, not written again.
        struct stat keptAfter = {};
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &keptAfter), 0);
        const bool keptWasRead =
            keptAfter.st_ino == keptBefore.st_ino && keptAfter.st_mtim.tv_sec > keptBefore.st_mtim.tv_sec + 500;
        QCOMPARE(keptWasRead, newRun && change == QLatin1String("none"));
    }

    // An entry that is not exactly what was kept is converted again and
    // replaced: the build ships what a conversion writes, never the entry.
    void aDamagedEntryIsNeverShipped_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a byte of the photo changed") << "byte";
        QTest::newRow("cut off") << "cut";
        QTest::newRow("empty") << "empty";
        QTest::newRow("another photo's entry in its place") << "other";
        QTest::newRow("a link to a sound copy") << "link";
        QTest::newRow("a folder") << "folder";
        // Made by someone without the user's secret: right key, length and
        // digest, another photo's pixels.
        QTest::newRow("another photo's pixels, consistent") << "forged";
        QTest::newRow("a length past what a photo can be") << "huge";
    }
    void aDamagedEntryIsNeverShipped()
    {
        QFETCH(QString, damage);
        const QString photo = m_dir->filePath(QStringLiteral("photos/beach.jpg"));
        const QString other = m_dir->filePath(QStringLiteral("photos/other.jpg"));
        QVERIFY(QDir().mkpath(extractFilePath(photo)));
        writeNoisePhoto(photo, 1);
        writeNoisePhoto(other, 2);
        int fromCache = -1;
        build({ other }, &fromCache);
        const QString otherEntry = conversionEntry(other);
        const QList<QByteArray> first = build({ photo }, &fromCache);
        const QString entry = conversionEntry(photo);
        QVERIFY(QFileInfo::exists(entry));
        const QByteArray sound = readFile(entry);

        const QString elsewhere = m_dir->filePath(QStringLiteral("copy.entry"));
        if (damage == QLatin1String("byte")) {
            QByteArray bytes = sound;
            bytes[bytes.size() - 100] = char(bytes.at(bytes.size() - 100) ^ 0x01);
            writeFile(entry, bytes);
        } else if (damage == QLatin1String("cut")) {
            writeFile(entry, sound.left(sound.size() / 2));
        } else if (damage == QLatin1String("empty")) {
            writeFile(entry, QByteArray());
        } else if (damage == QLatin1String("other")) {
            QVERIFY(QFile::remove(entry));
            QVERIFY(QFile::copy(otherEntry, entry));
        } else if (damage == QLatin1String("forged")) {
            // mark, key, length (8 bytes, little-endian), check, photo
            const QByteArray pixels = readFile(otherEntry).mid(80);
            QByteArray length(8, '\0');
            for (int i = 0; i < 8; ++i)
                length[i] = char((quint64(pixels.size()) >> (8 * i)) & 0xFF);
            writeFile(entry,
                sound.left(40) + length + QCryptographicHash::hash(pixels, QCryptographicHash::Blake2b_256) + pixels);
        } else if (damage == QLatin1String("huge")) {
            QByteArray bytes = sound;
            bytes[40 + 4] = char(0x40); // 1 TB
            writeFile(entry, bytes);
        } else if (damage == QLatin1String("link")) {
            writeFile(elsewhere, sound);
            QVERIFY(QFile::remove(entry));
            QVERIFY(QFile::link(elsewhere, entry));
        } else {
            QVERIFY(QFile::remove(entry));
            QVERIFY(QDir().mkpath(entry));
        }

        QCOMPARE(build({ photo }, &fromCache), first);
        QCOMPARE(fromCache, 0);
        if (damage == QLatin1String("folder"))
            return; // not the cache's to remove; the photo is converted each time
        QVERIFY(!QFileInfo(entry).isSymLink());
        QCOMPARE(build({ photo }, &fromCache), first);
        QCOMPARE(fromCache, 1);
        if (damage == QLatin1String("link"))
            QCOMPARE(readFile(elsewhere), sound);
    }

    // Over its bound, the entries used least recently go first; what a
    // writer left half-written a day ago goes too.
    void leastRecentlyUsedGoFirst()
    {
        const QString folder = m_dir->filePath(QStringLiteral("conversions"));
        const QByteArray converted(1000, 'j');
        const QString file = m_dir->filePath(QStringLiteral("converted.jpg"));
        writeFile(file, converted);
        qint64 entryBytes = 0;
        QList<QByteArray> keys;
        {
            ConversionCache cache(folder, 0);
            QVERIFY(cache.isValid());
            // The photos' digests are remembered elsewhere: this folder holds the four entries alone.
            const ConversionCache digests(m_dir->filePath(QStringLiteral("digests")));
            for (int i = 0; i < 4; ++i) {
                const QString photo = m_dir->filePath(QStringLiteral("photo%1.jpg").arg(i));
                writeFile(photo, QByteArray::number(i));
                keys << digests.keyOf(photo, PhotoPublish::conversionRule());
                QVERIFY(cache.store(keys.last(), file));
            }
            QVERIFY(keys.at(0) != digests.keyOf(m_dir->filePath(QStringLiteral("photo0.jpg")), "rule 2"));
        }
        const QStringList names = entriesOf(folder);
        QCOMPARE(names.size(), 4);
        entryBytes = QFileInfo(folder + QLatin1Char('/') + names.first()).size();
        for (int i = 0; i < 4; ++i) {
            const QString entry = folder + QLatin1Char('/') + QString::fromLatin1(keys.at(i).toHex()) + ".jpg.entry";
            setUsed(entry, 1000 - i * 100); // 0 oldest, 3 newest
        }
        writeFile(folder + QStringLiteral("/.old.tmp"));
        setUsed(folder + QStringLiteral("/.old.tmp"), 3 * 24 * 3600);
        writeFile(folder + QStringLiteral("/.writing.tmp"));

        ConversionCache cache(folder, entryBytes * 5 / 2);
        const QString out = m_dir->filePath(QStringLiteral("out.jpg"));
        QVERIFY(cache.fetch(keys.at(0), out)); // used now: the newest
        QCOMPARE(readFile(out), converted);
        cache.trim();
        QVERIFY(cache.fetch(keys.at(0), out));
        QVERIFY(!cache.fetch(keys.at(1), out));
        QVERIFY(!cache.fetch(keys.at(2), out));
        QVERIFY(cache.fetch(keys.at(3), out));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/.old.tmp")));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/.writing.tmp")));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_savedCache;
    int m_builds = 0;
};

QUILLORA_TEST_CLASS(TestConversionCache)
#include "tst_conversioncache.moc"
