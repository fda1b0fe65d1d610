#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"
#include "util/thumbnailcache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(removeTrailingBackslash(path)).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A PNG as another program would write it, with the keys given (a key
// left empty is left out).
QByteArray entryPng(
    const QColor &colour, const QSize &size, const QByteArray &uri, const QString &mtime, const QString &fileSize)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    if (!uri.isEmpty())
        picture.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uri));
    if (!mtime.isEmpty())
        picture.setText(QStringLiteral("Thumb::MTime"), mtime);
    if (!fileSize.isEmpty())
        picture.setText(QStringLiteral("Thumb::Size"), fileSize);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(picture);
    return data;
}

// The PNG png with its pixels replaced by a zlib stream of zeros that
// inflates to inflated bytes: a small file standing for a picture far larger
// than its header says.
QByteArray withInflatingPixels(const QByteArray &png, qint64 inflated)
{
    QByteArray stream(1 << 20, Qt::Uninitialized);
    z_stream zip{};
    deflateInit(&zip, Z_BEST_SPEED);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray compressed;
    for (qint64 left = inflated; left > 0 || zip.avail_in > 0;) {
        if (zip.avail_in == 0) {
            zip.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            zip.avail_in = uInt(qMin<qint64>(left, zeros.size()));
            left -= zip.avail_in;
        }
        zip.next_out = reinterpret_cast<Bytef *>(stream.data());
        zip.avail_out = uInt(stream.size());
        deflate(&zip, Z_NO_FLUSH);
        compressed.append(stream.constData(), stream.size() - qsizetype(zip.avail_out));
    }
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        zip.next_out = reinterpret_cast<Bytef *>(stream.data());
        zip.avail_out = uInt(stream.size());
        status = deflate(&zip, Z_FINISH);
        compressed.append(stream.constData(), stream.size() - qsizetype(zip.avail_out));
    }
    deflateEnd(&zip);

    const auto chunk = [](const QByteArray &type, const QByteArray &body) {
        QByteArray out;
        const auto length = quint32(body.size());
        out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
        const QByteArray typed = type + body;
        const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
        out += typed;
        return out.append(char(crc >> 24)).append(char(crc >> 16)).append(char(crc >> 8)).append(char(crc));
    };
    // Every chunk but the pixels is kept; the new pixels stand before the end.
    QByteArray out = png.left(8);
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const auto length = qsizetype(
            (uchar(png[at]) << 24) | (uchar(png[at + 1]) << 16) | (uchar(png[at + 2]) << 8) | uchar(png[at + 3]));
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IEND")
            out += chunk("IDAT", compressed);
        if (type != "IDAT")
            out += png.mid(at, 12 + length);
        at += 12 + length;
    }
    return out;
}

bool isMostly(const QImage &picture, const QColor &colour)
{
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return qAbs(middle.red() - colour.red()) < 40 && qAbs(middle.green() - colour.green()) < 40
        && qAbs(middle.blue() - colour.blue()) < 40;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestThumbnailCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_base = m_dir->filePath(QStringLiteral("cache"));
        m_photo = m_dir->filePath(QStringLiteral("photos/red beach é.jpg"));
        QVERIFY(QDir().mkpath(extractFilePath(m_photo)));
        QImage photo(800, 600, QImage::Format_RGB32);
        photo.fill(Qt::red);
        QVERIFY(photo.save(m_photo, "jpg"));
        m_stamp = ThumbnailCache::stampOf(m_photo);
        QVERIFY(m_stamp.isValid());
    }
    void cleanup() { m_dir.reset(); }

    // The names other programs look for: the standard's own example, and a
    // path that needs escaping.
    void entriesAreNamedAsTheDesktopNamesThem()
    {
        QCOMPARE(ThumbnailCache::entryName(QStringLiteral("/home/jens/photos/me.png")),
            QByteArray("c6ee772d9e49320e97ec29a7eb5b1697.png"));
        QCOMPARE(
            ThumbnailCache::uriOf(QStringLiteral("/tmp/a b/é#1.jpg")), QByteArray("file:///tmp/a%20b/%C3%A9%231.jpg"));
        QCOMPARE(ThumbnailCache::flavourFor(QSize(128, 96)), ThumbnailCache::Normal);
        QCOMPARE(ThumbnailCache::flavourFor(QSize(130, 138)), ThumbnailCache::Large);
    }

    // A miss decodes the photo and writes its entry with the keys, privately
    // and whole; the next read takes the entry instead of the photo.
    void aMissIsWrittenAndAHitIsUsed()
    {
        // Folders another program left open to others are made private.
        QVERIFY(QDir().mkpath(m_base + QStringLiteral("/thumbnails/large")));
        ::chmod(QFile::encodeName(m_base + QStringLiteral("/thumbnails")).constData(), 0755);
        ::chmod(QFile::encodeName(m_base + QStringLiteral("/thumbnails/large")).constData(), 0777);

        ThumbnailCache cache(m_base);
        const QImage first = readCachedThumbnail(cache, m_photo, QSize(130, 138));
        QCOMPARE(first.size(), QSize(130, 97));
        QVERIFY(isMostly(first, Qt::red));

        const QString folder = cache.folder(ThumbnailCache::Large);
        QCOMPARE(folder, m_base + QStringLiteral("/thumbnails/large/"));
        const QString entry = folder + QString::fromLatin1(ThumbnailCache::entryName(m_photo));
        QCOMPARE(entriesOf(folder), QStringList{ extractFileName(entry) }); // nothing left beside it
        QCOMPARE(modeOf(entry), mode_t(0600));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(m_base + QStringLiteral("/thumbnails")), mode_t(0700));
        const QImage written(entry);
        QCOMPARE(written.size(), QSize(256, 192));
        QCOMPARE(written.text(QStringLiteral("Thumb::URI")).toUtf8(), ThumbnailCache::uriOf(m_photo));
        QCOMPARE(written.text(QStringLiteral("Thumb::MTime")).toLongLong(), m_stamp.mtime);
        QCOMPARE(written.text(QStringLiteral("Thumb::Size")).toLongLong(), m_stamp.size);

        // Another program's sound entry (blue) is used as it is.
        writeFile(entry,
            entryPng(Qt::blue, QSize(256, 192), ThumbnailCache::uriOf(m_photo), QString::number(m_stamp.mtime), {}));
        QVERIFY(isMostly(readCachedThumbnail(cache, m_photo, QSize(130, 138)), Qt::blue));
        QVERIFY(isMostly(readCachedThumbnail(cache, m_photo, QSize(64, 64)), Qt::red)); // no normal entry yet
        QVERIFY(QFileInfo::exists(cache.folder(ThumbnailCache::Normal) + ThumbnailCache::entryName(m_photo)));
    }

    // An entry that does not describe the photo as it is now is never shown,
    // and the next read replaces it with a sound one. Its time has to be the
    // photo's own: a photo replaced by an older file (a copy from a backup)
    // is as changed as one edited since.
    void anUnsoundEntryIsIgnoredAndReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("older than the photo") << "stale";
        QTest::newRow("newer than the photo") << "newer";
        QTest::newRow("photo of another size") << "size";
        QTest::newRow("another photo's") << "uri";
        QTest::newRow("no time") << "no-time";
        QTest::newRow("cut off") << "cut";
        QTest::newRow("not a picture") << "garbage";
        QTest::newRow("larger than its flavour") << "large";
        QTest::newRow("pixels inflating to a gigabyte") << "bomb";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a named pipe") << "fifo";
    }
    void anUnsoundEntryIsIgnoredAndReplaced()
    {
        QFETCH(QString, kind);
        ThumbnailCache cache(m_base);
        const QString entry = cache.folder(ThumbnailCache::Large) + ThumbnailCache::entryName(m_photo);
        const QByteArray uri = ThumbnailCache::uriOf(m_photo);
        const QString mtime = QString::number(m_stamp.mtime);
        const QString size = QString::number(m_stamp.size);
        QByteArray png;
        if (kind == QLatin1String("stale"))
            png = entryPng(Qt::blue, QSize(256, 192), uri, QString::number(m_stamp.mtime - 1), size);
        else if (kind == QLatin1String("newer"))
            png = entryPng(Qt::blue, QSize(256, 192), uri, QString::number(m_stamp.mtime + 1), size);
        else if (kind == QLatin1String("size"))
            png = entryPng(Qt::blue, QSize(256, 192), uri, mtime, QString::number(m_stamp.size + 1));
        else if (kind == QLatin1String("uri"))
            png = entryPng(Qt::blue, QSize(256, 192), "file:///elsewhere.jpg", mtime, size);
        else if (kind == QLatin1String("no-time"))
            png = entryPng(Qt::blue, QSize(256, 192), uri, {}, size);
        else if (kind == QLatin1String("cut"))
            png = entryPng(Qt::blue, QSize(256, 192), uri, mtime, size).chopped(40);
        else if (kind == QLatin1String("garbage"))
            png = "\x89PNG\r\n\x1a\n not really";
        else if (kind == QLatin1String("large"))
            png = entryPng(Qt::blue, QSize(512, 384), uri, mtime, size);
        else if (kind == QLatin1String("bomb"))
            png = withInflatingPixels(entryPng(Qt::blue, QSize(256, 192), uri, mtime, size), qint64(1) << 30);
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(entry));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(QDir().mkpath(extractFilePath(entry)));
            QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
        } else {
            writeFile(entry, png);
        }

        const QImage shown = readCachedThumbnail(cache, m_photo, QSize(130, 138));
        QVERIFY(isMostly(shown, Qt::red));
        if (kind == QLatin1String("folder")) // a folder is not the cache's to remove
            return;
        const QImage replaced = cache.find(m_photo, ThumbnailCache::Large);
        QVERIFY(!replaced.isNull());
        QVERIFY(isMostly(replaced, Qt::red));
    }

    // A changed photo gets a new thumbnail, not the one kept for its old content.
    void anEditedPhotoIsReadAgain()
    {
        ThumbnailCache cache(m_base);
        QVERIFY(isMostly(readCachedThumbnail(cache, m_photo, QSize(130, 138)), Qt::red));
        QImage photo(800, 600, QImage::Format_RGB32);
        photo.fill(Qt::green);
        QVERIFY(photo.save(m_photo, "jpg"));
        QFile file(m_photo);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(isMostly(readCachedThumbnail(cache, m_photo, QSize(130, 138)), Qt::green));
    }

    // Links in the cache are never followed: not to read a picture, not to
    // write one elsewhere. The photo's thumbnail is still shown.
    void linksAreNeverFollowed_data()
    {
        QTest::addColumn<QString>("link"); // entry, flavour, cache
        QTest::newRow("the entry") << "entry";
        QTest::newRow("the flavour's folder") << "flavour";
        QTest::newRow("the thumbnails folder") << "cache";
    }
    void linksAreNeverFollowed()
    {
        QFETCH(QString, link);
        ThumbnailCache cache(m_base);
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString name = QString::fromLatin1(ThumbnailCache::entryName(m_photo));
        const QByteArray sound = entryPng(Qt::blue, QSize(256, 192), ThumbnailCache::uriOf(m_photo),
            QString::number(m_stamp.mtime), QString::number(m_stamp.size));
        QString linkPath;
        if (link == QLatin1String("entry")) {
            writeFile(elsewhere + QLatin1Char('/') + name, sound);
            linkPath = cache.folder(ThumbnailCache::Large) + name;
            QVERIFY(QDir().mkpath(extractFilePath(linkPath)));
            QVERIFY(QFile::link(elsewhere + QLatin1Char('/') + name, linkPath));
        } else {
            linkPath = link == QLatin1String("flavour") ? removeTrailingBackslash(cache.folder(ThumbnailCache::Large))
                                                        : m_base + QStringLiteral("/thumbnails");
            QVERIFY(QDir().mkpath(extractFilePath(linkPath)));
            QVERIFY(QFile::link(elsewhere, linkPath));
        }

        QVERIFY(isMostly(readCachedThumbnail(cache, m_photo, QSize(130, 138)), Qt::red));
        if (link == QLatin1String("entry")) {
            // The link itself was replaced; what it pointed to is as it was.
            QVERIFY(!QFileInfo(linkPath).isSymLink());
            QVERIFY(isMostly(cache.find(m_photo, ThumbnailCache::Large), Qt::red));
            QCOMPARE(readFile(elsewhere + QLatin1Char('/') + name), sound);
        } else {
            QVERIFY(QFileInfo(linkPath).isSymLink());
            QVERIFY(entriesOf(elsewhere).isEmpty());
        }
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_base;
    QString m_photo;
    ThumbnailCache::Stamp m_stamp;
};

QUILLORA_TEST_CLASS(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
