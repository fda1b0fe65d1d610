#include "testfiles.h"
#include "testregistry.h"
#include "util/imageio.h"
#include "util/paths.h"

#include <QTemporaryDir>
#include <QTest>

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
        const QImage thumbnail = ReadThumbnail(path, QSize(160, 120), &error);
        const qint64 used = peakMemoryMB() - before;
        QVERIFY2(!thumbnail.isNull(), qPrintable(error));
        QCOMPARE(thumbnail.size(), QSize(120, 120));
        QVERIFY(qAbs(qGray(thumbnail.pixel(60, 60)) - 128) <= 2);
        QVERIFY2(used < 100, qPrintable(QString::number(used)));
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
        QVERIFY(IsImageFile(path));
        QVERIFY(IsImageFile(path.toUpper()));

        TPhotoFile photo(path);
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
        const QImage thumbnail = ReadThumbnail(path, QSize(16, 16), &error);
        QVERIFY2(!thumbnail.isNull(), qPrintable(error));
        QCOMPARE(thumbnail.size(), QSize(16, 12));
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
            TPhotoFile photo(sound);
            // What the decoder's planes take is counted too.
            QVERIFY(photo.decodeBytes() > ImageBytes(QSize(64, 48), QImage::Format_RGB888) * 2);
            budget = photo.decodeBytes() - 1;
        }
        const QString path = dir.filePath(QStringLiteral("IMG_0042.HEIC"));
        writeFile(path, data);

        TPhotoFile photo(path);
        QVERIFY(photo.read(budget).isNull());
        QVERIFY2(photo.errorString().startsWith(QDir::toNativeSeparators(path) + QStringLiteral(": ")),
            qPrintable(photo.errorString()));
        QVERIFY(!photo.reason().isEmpty());
        QString error;
        if (damage != QLatin1String("budget")) {
            QVERIFY(ReadThumbnail(path, QSize(16, 16), &error).isNull());
            QVERIFY2(error.startsWith(QDir::toNativeSeparators(path)), qPrintable(error));
        }
    }
};

QUILLORA_TEST_CLASS(TestImageIO)
#include "tst_imageio.moc"
