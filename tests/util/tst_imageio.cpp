#include "testfiles.h"
#include "testregistry.h"
#include "util/heifhandler.h"
#include "util/imageio.h"
#include "util/jpegcodec.h"
#include "util/memory.h"
#include "util/paths.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <libheif/heif.h>

#include <cstring>

namespace {

// A picture of size, its left half in one colour and its right half in another.
QImage halves(const QSize &size, QRgb left, QRgb right)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(right);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, left);
    return image;
}

// Close to a colour, as a lossy codec leaves it.
bool near(QRgb seen, QRgb wanted)
{
    return qAbs(qRed(seen) - qRed(wanted)) < 40 && qAbs(qGreen(seen) - qGreen(wanted)) < 40
        && qAbs(qBlue(seen) - qBlue(wanted)) < 40;
}

} // namespace

/*
 * Thumbnails of large photos: the decoder makes the small picture while it
 * decodes (a JPEG at 1/2 to 1/8 of its sides), so a photo whose full size
 * would not fit the memory a thumbnail may take is still shown.
 */
class TestImageIO : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void thumbnailOfALargePhotoIsDecodedSmall()
    {
        QTemporaryDir dir;
        // 1.6 GB as pixels, more than kThumbnailDecodeBudget; an eighth takes 25 MB.
        const QString path = dir.filePath(QStringLiteral("large.jpg"));
        const QByteArray data = largeGreyJpeg(20000, 20000);
        QVERIFY(!data.isEmpty());
        writeFile(path, data);

        resetPeakMemory();
        const qint64 before = peakMemoryMB();
        QString error;
        const QImage thumbnail = readThumbnail(path, QSize(160, 120), &error);
        const qint64 used = peakMemoryMB() - before;
        QVERIFY2(!thumbnail.isNull(), qPrintable(error));
        QCOMPARE(thumbnail.size(), QSize(120, 120));
        QVERIFY(qAbs(qGray(thumbnail.pixel(60, 60)) - 128) <= 2);
        QVERIFY2(used < 100, qPrintable(QString::number(used)));
    }

    // A progressive photo keeps every coefficient of its whole picture
    // while it decodes; its thumbnail, at an eighth or less, is read from
    // each block's first coefficient alone, a 64th of them, and looks as
    // Qt's own reduced decode of it does.
    void progressiveThumbnailHoldsFirstCoefficientsOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("progressive.jpg"));
        {
            QImage picture(6400, 4800, QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y) {
                auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    row[x] = qRgb(x / 25, y / 19, (x / 80 + y / 80) % 2 ? 220 : 30);
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(JpegCodec::encode(picture, &file, 85, true, nullptr));
        }
        PhotoFile photo(path);
        QVERIFY(photo.isProgressiveJpeg());
        photo.reader().setScaledSize(QSize(200, 150));
        // 4:2:0 colour: 480,000 luminance and 240,000 colour blocks of 128 bytes.
        QCOMPARE(photo.scanBufferBytes(), qint64(720000) * 128);
        QVERIFY2(photo.decodeBytes() < (qint64(12) << 20), qPrintable(QString::number(photo.decodeBytes())));

        resetPeakMemory();
        const qint64 before = peakMemoryMB();
        MemoryBudget shared(qint64(24) << 20);
        QString error;
        const QImage thumbnail = readThumbnail(path, QSize(200, 200), &error, &shared);
        const qint64 used = peakMemoryMB() - before;
        QVERIFY2(!thumbnail.isNull(), qPrintable(error));
        QCOMPARE(thumbnail.size(), QSize(200, 150));
        QVERIFY2(used < 40, qPrintable(QString::number(used)));

        QImageReader qt(path);
        qt.setScaledSize(QSize(200, 150));
        const QImage expected = qt.read();
        QVERIFY2(
            meanDifference(thumbnail, expected) < 2, qPrintable(QString::number(meanDifference(thumbnail, expected))));
    }

    // A photo's frame header is found past long metadata before it (a
    // phone's depth map or an edit history in its own segments), read
    // further only where the first part of the file does not hold it.
    void frameHeaderIsFoundPastLongMetadata_data()
    {
        QTest::addColumn<int>("metadataKB");
        QTest::newRow("no metadata") << 0;
        QTest::newRow("60 KB") << 60;
        QTest::newRow("300 KB") << 300;
    }
    void frameHeaderIsFoundPastLongMetadata()
    {
        QFETCH(int, metadataKB);
        QImage picture(640, 480, QImage::Format_RGB32);
        picture.fill(qRgb(200, 120, 40));
        QBuffer encoded;
        QVERIFY(encoded.open(QIODevice::WriteOnly));
        QVERIFY(JpegCodec::encode(picture, &encoded, 85, true, nullptr));
        // Segments of application data (APP2) right after the start of the file.
        QByteArray metadata;
        for (int left = metadataKB * 1024; left > 0; left -= 60000) {
            const int length = qMin(left, 60000) + 2;
            metadata +=
                QByteArray("\xff\xe2", 2) + char(length >> 8) + char(length & 0xff) + QByteArray(length - 2, 'm');
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        writeFile(path, encoded.data().left(2) + metadata + encoded.data().mid(2));

        PhotoFile photo(path);
        QCOMPARE(photo.storedSize(), QSize(640, 480));
        QVERIFY(photo.isProgressiveJpeg());
        QVERIFY(photo.decodesJpegRows());
        // 4:2:0 colour: 4,800 luminance and 2,400 colour blocks of 128 bytes.
        QCOMPARE(photo.scanBufferBytes(), qint64(7200) * 128);
        QString error;
        const QImage thumbnail = readThumbnail(path, QSize(80, 80), &error);
        QVERIFY2(!thumbnail.isNull(), qPrintable(error));
        QCOMPARE(thumbnail.size(), QSize(80, 60));
    }

    // Reads in the background share one budget: a photo that needs more
    // than all of it is refused, naming the photo, instead of waiting
    // forever or going past it.
    void sharedBudgetBoundsARead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.jpg"));
        writeFile(path, largeGreyJpeg(4000, 4000));
        MemoryBudget shared(qint64(64) << 20, qint64(32) << 20);
        QString error;
        QVERIFY2(!readThumbnail(path, QSize(160, 120), &error, &shared).isNull(), qPrintable(error));
        // Whole, the grey picture takes 16 MB.
        MemoryBudget small(qint64(1) << 20);
        QVERIFY(readThumbnail(path, QSize(4000, 4000), &error, &small).isNull());
        QVERIFY2(error.contains(QLatin1String("large.jpg")) && error.contains(QLatin1String("more than the 1 MB")),
            qPrintable(error));
    }

    // The photos of phones and of the web today, made by their own encoders.
    void modernFormatsAreRead_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("HEIC") << "heic";
        QTest::newRow("AVIF") << "avif";
        QTest::newRow("WebP") << "webp";
    }

    void modernFormatsAreRead()
    {
        QFETCH(QString, format);
        QTemporaryDir dir;
        const QString path = makeModernPhoto(dir.path(), QStringLiteral("photo"), format);
        QVERIFY(!path.isEmpty());
        QVERIFY(isImageFile(path));
        QVERIFY(isImageFile(path.toUpper()));

        PhotoFile photo(path);
        QCOMPARE(photo.storedSize(), QSize(64, 48));
        QVERIFY(photo.decodeBytes() > 0);
        const QImage image = photo.read(kEditDecodeBudget);
        QVERIFY2(!image.isNull(), qPrintable(photo.errorString()));
        QCOMPARE(image.size(), QSize(64, 48));
        // Left red, right blue: neither turned nor mirrored, colours kept.
        const QRgb left = image.pixel(8, 24);
        const QRgb right = image.pixel(56, 24);
        QVERIFY2(qRed(left) > 200 && qBlue(left) < 60, qPrintable(QString::number(left, 16)));
        QVERIFY2(qBlue(right) > 200 && qRed(right) < 60, qPrintable(QString::number(right, 16)));

        QString error;
        const QImage thumbnail = readThumbnail(path, QSize(16, 16), &error);
        QVERIFY2(!thumbnail.isNull(), qPrintable(error));
        QCOMPARE(thumbnail.size(), QSize(16, 12));
    }

    // A phone's HEIC photo carries a small picture of itself: the list's
    // thumbnail is made from it (here of other colours than the photo),
    // turned as the photo is; a photo without one, or with none that
    // serves, is decoded whole.
    void heifThumbnailStandsForItsPhoto_data()
    {
        QTest::addColumn<int>("thumbnailBox"); // the thumbnail's longest side; 0: none
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("box"); // the picture asked for, at most this a side
        QTest::addColumn<int>("damage"); // 0: none; else the thumbnail claims to be this wide (and 3/4 as tall)
        QTest::addColumn<bool>("fromThumbnail");
        const int normal = heif_orientation_normal;
        QTest::newRow("a thumbnail larger than the list's picture") << 320 << normal << 256 << 0 << true;
        QTest::newRow("a thumbnail a little smaller than it") << 200 << normal << 256 << 0 << true;
        QTest::newRow("a thumbnail too small for it") << 120 << normal << 256 << 0 << false;
        QTest::newRow("a picture larger than the thumbnail") << 320 << normal << 600 << 0 << false;
        QTest::newRow("no thumbnail") << 0 << normal << 256 << 0 << false;
        QTest::newRow("turned a quarter by its container")
            << 320 << int(heif_orientation_rotate_90_cw) << 256 << 0 << true;
        QTest::newRow("mirrored by its container")
            << 320 << int(heif_orientation_flip_horizontally) << 256 << 0 << true;
        QTest::newRow("a thumbnail that claims more pixels than its photo") << 320 << normal << 256 << 4000 << false;
    }

    void heifThumbnailStandsForItsPhoto()
    {
        QFETCH(int, thumbnailBox);
        QFETCH(int, orientation);
        QFETCH(int, box);
        QFETCH(int, damage);
        QFETCH(bool, fromThumbnail);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("IMG_0001.HEIC"));
        const QSize stored(640, 480);
        const QRgb colours[] = { qRgb(220, 30, 30), qRgb(30, 30, 220), qRgb(30, 200, 30), qRgb(230, 220, 40) };
        QVERIFY(writeHeic(path, halves(stored, colours[0], colours[1]), halves(stored, colours[2], colours[3]),
            thumbnailBox, heif_orientation(orientation)));
        if (damage > 0) {
            // The thumbnail's item says it is larger than it is.
            QByteArray data = readFile(path);
            const qsizetype at = data.indexOf(QByteArray("ispe\0\0\0\0\0\0\x01\x40\0\0\0\xf0", 16));
            QVERIFY(at > 0);
            const quint32 sides[] = { qToBigEndian(quint32(damage)), qToBigEndian(quint32(damage * 3 / 4)) };
            std::memcpy(data.data() + at + 8, sides, sizeof(sides));
            writeFile(path, data);
        }

        const bool turned = orientation == heif_orientation_rotate_90_cw;
        const QSize shown = turned ? stored.transposed() : stored;
        PhotoFile photo(path);
        QCOMPARE(photo.storedSize(), shown);
        const QSize scaled = shown.scaled(box, box, Qt::KeepAspectRatio);
        photo.reader().setScaledSize(scaled);
        // The memory counted is that of the picture decoded: less than the
        // photo's own planes take when the thumbnail stands for it.
        PhotoFile whole(path);
        QCOMPARE(photo.decodeBytes() < HeifHandler::decoderBytes(shown, 8, 0.25), fromThumbnail);
        QString error;
        const QImage picture = readThumbnail(path, QSize(box, box), &error);
        QVERIFY2(!picture.isNull(), qPrintable(error));
        QCOMPARE(picture.size(), scaled);

        // Laid out as the photo itself shows, turned and mirrored alike:
        // where the photo has its left colour, the thumbnail has its own.
        const QImage full = whole.read(kEditDecodeBudget);
        QVERIFY2(!full.isNull(), qPrintable(whole.errorString()));
        int halvesSeen = 0;
        for (const QPointF at : { QPointF(0.25, 0.5), QPointF(0.75, 0.5), QPointF(0.5, 0.25), QPointF(0.5, 0.75) }) {
            const QRgb inPhoto = full.pixel(int(at.x() * full.width()), int(at.y() * full.height()));
            const QRgb seen = picture.pixel(int(at.x() * picture.width()), int(at.y() * picture.height()));
            for (int half = 0; half < 2; ++half) {
                if (!near(inPhoto, colours[half]))
                    continue;
                QVERIFY2(near(seen, colours[half + (fromThumbnail ? 2 : 0)]), qPrintable(QString::number(seen, 16)));
                halvesSeen |= 1 << half;
            }
        }
        QCOMPARE(halvesSeen, 3);
    }

    // The photo is taken from libheif's own YCbCr planes and made RGB by
    // this reader: its colours are those of libheif's own conversion
    // (heif-convert) for every matrix, range, depth and chroma sampling a
    // phone or an encoder writes, at full size and reduced in the planes.
    void heifPlanesGiveLibheifsColours_data()
    {
        QTest::addColumn<QStringList>("options"); // heif-enc's
        QTest::addColumn<bool>("deep"); // from a 16-bit source
        QTest::newRow("HEIC, BT.601, full range") << QStringList() << false;
        QTest::newRow("HEIC, BT.709, limited range") << QStringList{ QStringLiteral("--matrix_coefficients"),
            QStringLiteral("1"), QStringLiteral("--full_range_flag"), QStringLiteral("0") }
                                                     << false;
        QTest::newRow("HEIC, BT.2020, 10-bit") << QStringList{ QStringLiteral("--matrix_coefficients"),
            QStringLiteral("9"), QStringLiteral("-b"), QStringLiteral("10") }
                                               << true;
        QTest::newRow("HEIC, 4:4:4") << QStringList{ QStringLiteral("-p"), QStringLiteral("chroma=444") } << false;
        QTest::newRow("AVIF") << QStringList{ QStringLiteral("-A") } << false;
        QTest::newRow("AVIF, 10-bit, 4:2:2") << QStringList{ QStringLiteral("-A"), QStringLiteral("-b"),
            QStringLiteral("10"), QStringLiteral("-p"), QStringLiteral("chroma=422") }
                                             << true;
    }
    void heifPlanesGiveLibheifsColours()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, deep);
        const QString real = realPhoto();
        if (real.isEmpty())
            QSKIP("no real photo under /usr/share/backgrounds (scripts/setup.sh installs Debian's wallpapers)");
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.png"));
        const bool avif = options.contains(QStringLiteral("-A"));
        const QString path = dir.filePath(avif ? QStringLiteral("photo.avif") : QStringLiteral("photo.heic"));
        const QString reference = dir.filePath(QStringLiteral("reference.png"));
        QVERIFY(runEncoder(QStringLiteral("convert"),
            { real, QStringLiteral("-resize"), QStringLiteral("640x480!"), QStringLiteral("-depth"),
                deep ? QStringLiteral("16") : QStringLiteral("8"), source }));
        QVERIFY(runEncoder(QStringLiteral("heif-enc"),
            options + QStringList{ QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-o"), path, source }));
        QVERIFY(runEncoder(QStringLiteral("heif-convert"), { path, reference }));
        const QImage libheifs = QImage(reference).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(libheifs.size(), QSize(640, 480));

        PhotoFile photo(path);
        const QImage whole = photo.read(kEditDecodeBudget);
        QVERIFY2(!whole.isNull(), qPrintable(photo.errorString()));
        QCOMPARE(whole.format(), QImage::Format_RGB32);
        QVERIFY2(meanDifference(whole, libheifs) < 2.0, qPrintable(QString::number(meanDifference(whole, libheifs))));

        // Reduced by four in the planes: the mean of libheif's pixels there.
        PhotoFile reduced(path);
        reduced.reader().setScaledSize(HeifHandler::reducedSize(QSize(640, 480), 4));
        const QImage small = reduced.read(kEditDecodeBudget);
        QCOMPARE(small.size(), QSize(160, 120));
        QImage averaged(160, 120, QImage::Format_RGB32);
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 160; ++x) {
                int sum[3] = { 0, 0, 0 };
                for (int dy = 0; dy < 4; ++dy) {
                    for (int dx = 0; dx < 4; ++dx) {
                        const QRgb pixel = libheifs.pixel(4 * x + dx, 4 * y + dy);
                        sum[0] += qRed(pixel);
                        sum[1] += qGreen(pixel);
                        sum[2] += qBlue(pixel);
                    }
                }
                averaged.setPixel(x, y, qRgb((sum[0] + 8) / 16, (sum[1] + 8) / 16, (sum[2] + 8) / 16));
            }
        }
        QVERIFY2(meanDifference(small, averaged) < 2.0, qPrintable(QString::number(meanDifference(small, averaged))));
    }

    // A still WebP is decoded by libwebp at the size asked for: a picture as
    // wide as WebP allows (134 MB as 32-bit pixels) makes its thumbnail in a
    // few megabytes, and the memory counted is what libwebp holds.
    void webpIsDecodedScaled()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("wide.png"));
        const QString path = dir.filePath(QStringLiteral("wide.webp"));
        {
            QImage wide(16383, 2048, QImage::Format_RGB32);
            wide.fill(QColor(0xe0, 0x10, 0x10));
            QVERIFY(wide.save(source, "PNG", 100));
        }
        QVERIFY(runEncoder(QStringLiteral("cwebp"),
            { QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("80"), source, QStringLiteral("-o"),
                path }));
        QFile::remove(source);
        PhotoFile photo(path);
        QCOMPARE(photo.storedSize(), QSize(16383, 2048));
        QVERIFY(photo.isWebp());
        photo.reader().setScaledSize(QSize(256, 32));
        QVERIFY2(photo.decodeBytes() < (qint64(8) << 20), qPrintable(QString::number(photo.decodeBytes())));
        resetPeakMemory();
        const qint64 before = peakMemoryMB();
        QString error;
        const QImage picture = readThumbnail(path, QSize(256, 256), &error);
        QVERIFY2(!picture.isNull(), qPrintable(error));
        QCOMPARE(picture.size(), QSize(256, 32));
        QVERIFY(qRed(picture.pixel(128, 16)) > 200 && qGreen(picture.pixel(128, 16)) < 40);
        QVERIFY2(
            !kPeakMemoryMeasured || peakMemoryMB() - before < 60, qPrintable(QString::number(peakMemoryMB() - before)));
    }

    // A damaged or hostile HEIF file is refused, naming the file, and never
    // takes more than the photo's budget.
    void damagedHeifIsRefusedByName_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut in half") << "half";
        QTest::newRow("only its first box") << "head";
        QTest::newRow("coded picture overwritten") << "garbage";
        QTest::newRow("over the budget") << "budget";
    }

    void damagedHeifIsRefusedByName()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString sound = makeModernPhoto(dir.path(), QStringLiteral("sound"), QStringLiteral("heic"));
        QVERIFY(!sound.isEmpty());
        QByteArray data = readFile(sound);
        qint64 budget = kEditDecodeBudget;
        if (damage == QLatin1String("half")) {
            data.truncate(data.size() / 2);
        } else if (damage == QLatin1String("head")) {
            data.truncate(32);
        } else if (damage == QLatin1String("garbage")) {
            for (qsizetype i = data.size() / 2; i < data.size(); ++i)
                data[i] = char(i * 37);
        } else {
            PhotoFile photo(sound);
            // What the decoder's planes take is counted too.
            QVERIFY(photo.decodeBytes() > imageBytes(QSize(64, 48), QImage::Format_RGB888) * 2);
            budget = photo.decodeBytes() - 1;
        }
        const QString path = dir.filePath(QStringLiteral("IMG_0042.HEIC"));
        writeFile(path, data);

        PhotoFile photo(path);
        QVERIFY(photo.read(budget).isNull());
        QVERIFY2(photo.errorString().startsWith(QDir::toNativeSeparators(path) + QStringLiteral(": ")),
            qPrintable(photo.errorString()));
        QVERIFY(!photo.reason().isEmpty());
        QString error;
        if (damage != QLatin1String("budget")) {
            QVERIFY(readThumbnail(path, QSize(16, 16), &error).isNull());
            QVERIFY2(error.startsWith(QDir::toNativeSeparators(path)), qPrintable(error));
        }
    }
};

QUILLORA_TEST_CLASS(TestImageIO)
#include "tst_imageio.moc"
