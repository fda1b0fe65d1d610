#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/jpegcodec.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

/*
 * The build's own JPEG path: what it decodes must match Qt's decoder of the
 * same file, what it writes must be what was asked (size, quality, scan
 * mode, grey or colour, resolution, profile), and bad data must come back
 * as a reason or a damaged flag, never as a crash.
 */
namespace {

QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, (x * y * 255) / (width * height)));
    return image;
}

QByteArray encoded(const QImage &image, int quality = 80, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!JpegCodec::encode(image, &buffer, quality, progressive, &error))
        qWarning() << "encode failed:" << error;
    return buffer.data();
}

/**
 * A progressive JPEG whose last scan is repeated until the file holds
 * scans scans: every decoder works through each of them over the whole
 * picture.
 */
QByteArray withRepeatedScan(const QByteArray &progressive, int scans)
{
    // The last start-of-scan marker before the end mark, and its data up to that mark.
    const qsizetype end = progressive.lastIndexOf(QByteArrayLiteral("\xFF\xD9"));
    const qsizetype last = progressive.lastIndexOf(QByteArrayLiteral("\xFF\xDA"), end);
    const QByteArray scan = progressive.mid(last, end - last);
    const int present = int(progressive.count(QByteArrayLiteral("\xFF\xDA")));
    return progressive.left(end) + scan.repeated(qMax(0, scans - present)) + progressive.mid(end);
}

// A real photo made smaller and written by ImageMagick with these options; empty when it cannot.
QByteArray realPhotoWritten(const QStringList &options, const QString &name)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(name + QStringLiteral(".jpg"));
    const QString source = realPhoto();
    if (source.isEmpty()
        || !runEncoder(QStringLiteral("convert"),
            QStringList{ source, QStringLiteral("-resize"), QStringLiteral("1003x") } + options
                + QStringList{ QStringLiteral("-quality"), QStringLiteral("90"), path }))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int largestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = qMax(
                largest, qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    }
    return largest;
}

} // namespace

class TestJpegCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesAsQtDoes_data()
    {
        QTest::addColumn<int>("denominator");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QSize>("expected");
        // Sides round up, as the decoder's own reduction does.
        QTest::newRow("full, baseline") << 1 << false << QSize(301, 203);
        QTest::newRow("half, progressive") << 2 << true << QSize(151, 102);
        QTest::newRow("quarter") << 4 << false << QSize(76, 51);
        QTest::newRow("eighth, progressive") << 8 << true << QSize(38, 26);
    }
    void decodesAsQtDoes()
    {
        QFETCH(int, denominator);
        QFETCH(bool, progressive);
        QFETCH(QSize, expected);
        const QByteArray data = encoded(photoLike(301, 203), 90, progressive);
        JpegCodec::Header header;
        QVERIFY(JpegCodec::readHeader(data, &header));
        QCOMPARE(header.size, QSize(301, 203));
        QCOMPARE(header.progressive, progressive);
        QCOMPARE(header.components, 3);

        QString error;
        bool damaged = true;
        const QImage ours = JpegCodec::decode(data, denominator, &error, &damaged);
        QVERIFY2(!ours.isNull(), qPrintable(error));
        QVERIFY(!damaged);
        QCOMPARE(ours.format(), QImage::Format_RGB32);
        QCOMPARE(ours.size(), expected);

        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer, "jpeg");
        reader.setScaledSize(expected);
        const QImage qts = reader.read().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(qts.size(), expected);
        // The same decoder; Qt's reduced decode rounds a little differently.
        const int tolerance = denominator == 1 ? 2 : 8;
        QVERIFY2(largestDifference(ours, qts) <= tolerance, qPrintable(QString::number(largestDifference(ours, qts))));
        // Every pixel is opaque, as RGB32 requires.
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                QCOMPARE(qAlpha(ours.pixel(x, y)), 255);
    }

    // A picture of 400 megapixels (1.6 GB as pixels) is decoded at its
    // reduced size by the decoder itself, in the memory of that size.
    void largePictureDecodesInTheMemoryOfItsReducedSize_data()
    {
        QTest::addColumn<int>("denominator");
        QTest::newRow("a quarter") << 4;
        QTest::newRow("an eighth") << 8;
    }
    void largePictureDecodesInTheMemoryOfItsReducedSize()
    {
        QFETCH(int, denominator);
        const QByteArray data = largeGreyJpeg(20000, 20000);
        QVERIFY(!data.isEmpty());
        JpegCodec::Header header;
        QVERIFY(JpegCodec::readHeader(data, &header));
        QCOMPARE(header.size, QSize(20000, 20000));
        QCOMPARE(header.scanBufferBytes, 0);

        resetPeakMemory();
        const qint64 before = peakMemoryMB();
        QString error;
        bool damaged = true;
        const QImage image = JpegCodec::decode(data, denominator, &error, &damaged);
        const qint64 used = peakMemoryMB() - before;
        QVERIFY2(!image.isNull(), qPrintable(error));
        QVERIFY(!damaged);
        QCOMPARE(image.size(), QSize(20000 / denominator, 20000 / denominator));
        QVERIFY(qAbs(qGray(image.pixel(image.width() / 2, image.height() / 2)) - 128) <= 2);
        // The picture itself takes 100 MB at a quarter; the whole one would take 1,600.
        QVERIFY2(used < 200, qPrintable(QString::number(used)));
    }

    void writesWhatWasAsked()
    {
        QImage image = photoLike(120, 80);
        image.setDotsPerMeterX(qRound(300 / 0.0254));
        image.setDotsPerMeterY(qRound(300 / 0.0254));
        image.setColorSpace(QColorSpace::DisplayP3);
        const QByteArray data = encoded(image, 80, true);
        JpegCodec::Header header;
        QVERIFY(JpegCodec::readHeader(data, &header));
        QVERIFY(header.progressive);
        const QImage back = JpegCodec::decode(data, 1, nullptr);
        QCOMPARE(back.size(), QSize(120, 80));
        QCOMPARE(qRound(back.dotsPerMeterX() * 0.0254), 300);
        QCOMPARE(back.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        QVERIFY(largestDifference(back, image) < 24);

        // Quality is the encoder's: a lower one makes a smaller file.
        QVERIFY(encoded(photoLike(120, 80), 40).size() < encoded(photoLike(120, 80), 95).size());
    }

    void greyStaysGrey()
    {
        QImage grey(64, 48, QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                grey.scanLine(y)[x] = uchar(x * 4);
        const QByteArray data = encoded(grey);
        JpegCodec::Header header;
        QVERIFY(JpegCodec::readHeader(data, &header));
        QCOMPARE(header.components, 1);
        const QImage back = JpegCodec::decode(data, 1, nullptr);
        QCOMPARE(back.format(), QImage::Format_Grayscale8);
        QVERIFY(
            largestDifference(back.convertToFormat(QImage::Format_RGB32), grey.convertToFormat(QImage::Format_RGB32))
            <= 4);
    }

    void badDataGivesAReason()
    {
        const QByteArray data = encoded(photoLike(200, 150));
        JpegCodec::Header header;
        QVERIFY(!JpegCodec::readHeader(QByteArray("not a photo"), &header));
        QString error;
        QVERIFY(JpegCodec::decode(QByteArray("not a photo"), 1, &error).isNull());
        QVERIFY(!error.isEmpty());

        // A cut-off file decodes to its full size, flagged as damaged.
        bool damaged = false;
        const QImage cut = JpegCodec::decode(data.left(data.size() / 2), 1, &error, &damaged);
        QCOMPARE(cut.size(), QSize(200, 150));
        QVERIFY(damaged);
    }

    // Picture data that was zeroed in the middle decodes to its full size,
    // flagged as damaged in the decoder's words; a whole file is not.
    void corruptDataIsDamage()
    {
        QByteArray data = encoded(photoLike(400, 300), 90);
        bool damaged = true;
        QString damage;
        QString error;
        QVERIFY(!JpegCodec::decode(data, 1, &error, &damaged, 0, &damage).isNull());
        QVERIFY(!damaged);
        data.replace(data.size() / 3, data.size() / 3, QByteArray(data.size() / 3, '\0'));
        const QImage image = JpegCodec::decode(data, 1, &error, &damaged, 0, &damage);
        QCOMPARE(image.size(), QSize(400, 300));
        QVERIFY(damaged);
        QVERIFY2(damage.contains(QStringLiteral("Corrupt JPEG data")), qPrintable(damage));
    }

    // An eighth made from first coefficients alone is the whole decode's
    // eighth: exactly for grey and full-colour photos, progressive or not;
    // with colour at half resolution, its colour is flat across each block.
    void eighthIsTheWholeDecodesEighth_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("exact");
        const QString sampling = QStringLiteral("-sampling-factor");
        const QString interlace = QStringLiteral("-interlace");
        const QString progressive = QStringLiteral("JPEG");
        QTest::newRow("progressive, full colour")
            << QStringList{ sampling, QStringLiteral("1x1"), interlace, progressive } << true;
        QTest::newRow("progressive, grey")
            << QStringList{ QStringLiteral("-colorspace"), QStringLiteral("Gray"), interlace, progressive } << true;
        QTest::newRow("progressive, colour at half resolution")
            << QStringList{ sampling, QStringLiteral("2x2"), interlace, progressive } << false;
        QTest::newRow("progressive, colour at half width")
            << QStringList{ sampling, QStringLiteral("2x1"), interlace, progressive } << false;
        QTest::newRow("one scan, colour at half resolution")
            << QStringList{ sampling, QStringLiteral("2x2"), interlace, QStringLiteral("none") } << true;
    }
    void eighthIsTheWholeDecodesEighth()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, exact);
        const QByteArray data = realPhotoWritten(options, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(!data.isEmpty());
        QString error;
        bool damaged = true;
        const QImage whole = JpegCodec::decode(data, 8, &error, &damaged);
        QVERIFY2(!whole.isNull(), qPrintable(error));
        const QImage eighth = JpegCodec::decodeEighth(data, &error, &damaged);
        QVERIFY2(!eighth.isNull(), qPrintable(error));
        QVERIFY(!damaged);
        QCOMPARE(eighth.size(), whole.size());
        QCOMPARE(eighth.format(), whole.format());
        if (exact) {
            QCOMPARE(eighth, whole);
        } else {
            const QImage a = eighth.convertToFormat(QImage::Format_RGB32);
            const QImage b = whole.convertToFormat(QImage::Format_RGB32);
            QVERIFY2(meanDifference(a, b) < 2, qPrintable(QString::number(meanDifference(a, b))));
        }
    }

    // A progressive photo of 41 megapixels: decoding its eighth whole holds
    // 82 MB of coefficients; from first coefficients alone, a 64th of that.
    void eighthHoldsOneCoefficientABlock()
    {
        QByteArray data;
        {
            QImage grey(6400, 6400, QImage::Format_Grayscale8);
            for (int y = 0; y < grey.height(); ++y)
                std::memset(grey.scanLine(y), (y / 64) % 2 ? 200 : 60, size_t(grey.width()));
            data = encoded(grey, 80, true);
        }
        JpegCodec::Header header;
        QVERIFY(JpegCodec::readHeader(data, &header));
        QCOMPARE(header.scanBufferBytes, qint64(800) * 800 * 128);
        QVERIFY(header.eighthScanBufferBytes < header.scanBufferBytes / 32);

        QString error;
        const qint64 limit = qint64(8) << 20;
        QVERIFY(JpegCodec::decode(data, 8, &error, nullptr, limit).isNull());
        QVERIFY2(error.contains(QStringLiteral("more than the 8 MB")), qPrintable(error));
        resetPeakMemory();
        const qint64 before = peakMemoryMB();
        const QImage eighth = JpegCodec::decodeEighth(data, &error, nullptr, limit);
        const qint64 used = peakMemoryMB() - before;
        QVERIFY2(!eighth.isNull(), qPrintable(error));
        QCOMPARE(eighth.size(), QSize(800, 800));
        QCOMPARE(qGray(eighth.pixel(400, 4)), 60);
        QCOMPARE(qGray(eighth.pixel(400, 12)), 200);
        // The file itself, its copy without the other scans and the result take most of it.
        QVERIFY2(used < 24, qPrintable(QString::number(used)));
    }

    // Cut short in its later scans, a progressive file still has every
    // first coefficient: its eighth is whole, though the file is flagged as
    // damaged. Cut in its first scan, the eighth is partly made up.
    void eighthOfACutFile()
    {
        const QByteArray data =
            realPhotoWritten({ QStringLiteral("-interlace"), QStringLiteral("JPEG") }, QStringLiteral("cut"));
        QVERIFY(!data.isEmpty());
        QString error;
        const QImage whole = JpegCodec::decodeEighth(data, &error);
        QVERIFY2(!whole.isNull(), qPrintable(error));
        // The second scan begins after the first scan's data.
        const qsizetype first = data.indexOf(QByteArrayLiteral("\xFF\xDA"));
        const qsizetype second = data.indexOf(QByteArrayLiteral("\xFF\xDA"), first + 2);
        const qsizetype last = data.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
        QVERIFY(first > 0 && second > first && last > second);
        bool damaged = false;
        QCOMPARE(JpegCodec::decodeEighth(data.left(last + 100), &error, &damaged), whole);
        QVERIFY(damaged);
        const QImage cutEarly = JpegCodec::decodeEighth(data.left((first + second) / 2), &error, &damaged);
        QCOMPARE(cutEarly.size(), whole.size());
        QVERIFY(damaged);
        QVERIFY(cutEarly != whole);
        QVERIFY(JpegCodec::decodeEighth(QByteArray("\xFF\xD8 not a photo"), &error).isNull());
        QVERIFY(!error.isEmpty());
    }

    // Scans are counted, by their markers and while decoding: a file of
    // endless scans is refused before its scans are worked through.
    void scansAreBounded_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scans");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("as written") << QSize(320, 240) << 0 << true;
        // The counting reads the file in pieces: scans cross their edges.
        QTest::newRow("as written, many reads long") << QSize(1600, 1200) << 0 << true;
        QTest::newRow("the most a photo may have") << QSize(320, 240) << JpegCodec::kMaxScans << true;
        QTest::newRow("one more") << QSize(320, 240) << JpegCodec::kMaxScans + 1 << false;
        QTest::newRow("a scan repeated 5,000 times") << QSize(320, 240) << 5000 << false;
    }
    void scansAreBounded()
    {
        QFETCH(QSize, size);
        QFETCH(int, scans);
        QFETCH(bool, decoded);
        const QByteArray written = encoded(photoLike(size.width(), size.height()), 80, true);
        const QByteArray data = scans > 0 ? withRepeatedScan(written, scans) : written;
        QBuffer device;
        device.setData(data);
        QVERIFY(device.open(QIODevice::ReadOnly));
        const int counted = JpegCodec::countScans(&device, JpegCodec::kMaxScans);
        QCOMPARE(counted > JpegCodec::kMaxScans, !decoded);
        // A simple progression of a colour photo has ten scans.
        if (decoded)
            QCOMPARE(counted, scans > 0 ? scans : 10);
        QString error;
        const QImage image = JpegCodec::decode(data, 1, &error);
        QCOMPARE(!image.isNull(), decoded);
        if (!decoded)
            QCOMPARE(error, msg(MessageId::ReasonTooManyScans, { JpegCodec::kMaxScans }));
    }
};

QUILLORA_TEST_CLASS(TestJpegCodec)
#include "tst_jpegcodec.moc"
