#include "testfiles.h"
#include "testregistry.h"
#include "util/imageio.h"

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
};

QUILLORA_TEST_CLASS(TestImageIO)
#include "tst_imageio.moc"
