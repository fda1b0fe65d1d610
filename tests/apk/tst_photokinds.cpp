#include "apk/publish.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpapergeometry.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/imageio.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The EXIF orientation tag (1 to 8) put into a JPEG's data as its first segment.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\0\0\0\0\0\0\0", 26);
    tiff[19] = char(orientation);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// A JPEG segment of kind (0xE1 for XMP, 0xE2 for the multi-picture index) holding payload.
QByteArray segment(uchar kind, const QByteArray &payload)
{
    const int length = int(payload.size()) + 2;
    QByteArray bytes;
    bytes.append(char(0xff)).append(char(kind)).append(char(length >> 8)).append(char(length & 0xff));
    return bytes + payload;
}

// How a stored picture is turned to show as it should: the EXIF orientation
// tag, and ImageMagick's operation that makes the stored picture from the
// one shown (its inverse).
struct Turn
{
    int orientation;
    QStringList undo;
};

Turn turnOf(const QString &transform)
{
    if (transform == QLatin1String("rotated"))
        return { 6, { QStringLiteral("-rotate"), QStringLiteral("-90") } };
    if (transform == QLatin1String("mirrored"))
        return { 2, { QStringLiteral("-flop") } };
    if (transform == QLatin1String("upside down"))
        return { 3, { QStringLiteral("-rotate"), QStringLiteral("180") } };
    if (transform == QLatin1String("rotated and mirrored"))
        return { 5, { QStringLiteral("-transpose") } };
    return { 1, {} };
}

heif_orientation heifOrientation(int orientation)
{
    return heif_orientation(orientation);
}

} // namespace

/*
 * Every kind of photo a phone saves goes into the wallpaper at the size
 * the size rule gives, turned and mirrored as it shows, made from a real
 * photo by the encoders of their formats: the picture shown carries a red
 * corner top left, a green one top right and a blue one bottom right, and
 * the stored file is that picture turned back, with the container's or
 * the EXIF tag's transformation to turn it again.
 */
class TestPhotoKinds : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_photo;

    // The picture shown, of size: the real photo with the three corners.
    QString shownPicture(const QSize &size)
    {
        const QString path = m_dir.filePath(QStringLiteral("shown-%1x%2.png").arg(size.width()).arg(size.height()));
        if (QFileInfo::exists(path))
            return path;
        // Drawn here: ImageMagick's policy refuses pictures over 16000 pixels wide.
        QImage picture = QImage(m_photo).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const int w = size.width();
        const int h = size.height();
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 0, w / 5, h / 5), QColor(255, 0, 0));
        painter.fillRect(QRect(w - w / 5, 0, w / 5, h / 5), QColor(0, 255, 0));
        painter.fillRect(QRect(w - w / 5, h - h / 5, w / 5, h / 5), QColor(0, 0, 255));
        painter.end();
        const bool made = picture.save(path, "PNG");
        return made ? path : QString();
    }

    // The photo of kind with transform made from the picture shown; empty when an encoder failed.
    QString makeKind(const QString &kind, const QString &transform, const QSize &size)
    {
        const QString shown = shownPicture(size);
        if (shown.isEmpty())
            return {};
        const QString base =
            m_dir.filePath(QStringLiteral("%1-%2-%3x%4")
                               .arg(kind, QString(transform).replace(QLatin1Char(' '), QLatin1Char('_')))
                               .arg(size.width())
                               .arg(size.height()));
        const Turn turn = turnOf(transform);
        const QString stored = base + QStringLiteral(".stored.png");
        // A picture made for an earlier row is made again: a copy does not
        // replace a file.
        QFile::remove(stored);
        // ImageMagick's policy refuses pictures over 16000 pixels wide: one
        // stored as it shows is copied.
        if (turn.undo.isEmpty()
                ? !QFile::copy(shown, stored)
                : !runEncoder(QStringLiteral("convert"), QStringList{ shown } + turn.undo + QStringList{ stored }))
            return {};
        QString output;
        if (kind == QLatin1String("JPEG")) {
            const QString jpeg = base + QStringLiteral(".plain.jpg");
            if (!runEncoder(
                    QStringLiteral("convert"), { stored, QStringLiteral("-quality"), QStringLiteral("92"), jpeg }))
                return {};
            writeFile(base + QStringLiteral(".jpg"), withExifOrientation(readFile(jpeg), turn.orientation));
            return base + QStringLiteral(".jpg");
        }
        if (kind == QLatin1String("HEIC")) {
            // heif-enc writes no transformation: the turned ones are written
            // through libheif's encoder, as a phone's camera does.
            const QString heic = base + QStringLiteral(".heic");
            if (turn.orientation == 1) {
                if (!runEncoder(QStringLiteral("heif-enc"),
                        { QStringLiteral("-q"), QStringLiteral("90"), QStringLiteral("-o"), heic, stored }))
                    return {};
            } else if (!writeHeic(heic, QImage(stored), QImage(), 0, heifOrientation(turn.orientation))) {
                return {};
            }
            return heic;
        }
        if (kind == QLatin1String("HEIC grid")) {
            // Tiles of 256 pixels, the last ones cut by the grid's size.
            const QString heic = base + QStringLiteral(".heic");
            return writeGridHeic(heic, QImage(stored), 256) ? heic : QString();
        }
        if (kind == QLatin1String("HEIC 10-bit")) {
            const QString deep = base + QStringLiteral(".16.png");
            const QString heic = base + QStringLiteral(".heic");
            if (!runEncoder(QStringLiteral("convert"), { stored, QStringLiteral("-depth"), QStringLiteral("16"), deep })
                || !runEncoder(QStringLiteral("heif-enc"),
                    { QStringLiteral("-b"), QStringLiteral("10"), QStringLiteral("-q"), QStringLiteral("90"),
                        QStringLiteral("-o"), heic, deep }))
                return {};
            return heic;
        }
        if (kind == QLatin1String("AVIF")) {
            const QString avif = base + QStringLiteral(".avif");
            QStringList arguments{ QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("--min"),
                QStringLiteral("4"), QStringLiteral("--max"), QStringLiteral("16") };
            QString source = stored;
            if (transform == QLatin1String("rotated")) {
                // Turned a quarter anticlockwise three times.
                arguments << QStringLiteral("--irot") << QStringLiteral("3");
            } else if (transform == QLatin1String("mirrored")) {
                arguments << QStringLiteral("--imir") << QStringLiteral("1");
            } else if (transform == QLatin1String("cropped")) {
                // The picture shown lies in a larger stored one, with a
                // magenta border the clean aperture cuts away.
                source = base + QStringLiteral(".framed.png");
                if (!runEncoder(QStringLiteral("convert"),
                        { stored, QStringLiteral("-bordercolor"), QStringLiteral("#ff00ff"), QStringLiteral("-border"),
                            QStringLiteral("16x32"), source }))
                    return {};
                arguments << QStringLiteral("-y") << QStringLiteral("444") << QStringLiteral("--crop")
                          << QStringLiteral("16,32,%1,%2").arg(size.width()).arg(size.height());
            }
            if (!runEncoder(QStringLiteral("avifenc"), arguments + QStringList{ source, avif }, &output)) {
                qWarning("%s", qPrintable(output));
                return {};
            }
            return avif;
        }
        if (kind == QLatin1String("WebP")) {
            const QString webp = base + QStringLiteral(".webp");
            if (!runEncoder(QStringLiteral("cwebp"),
                    { QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("90"), stored,
                        QStringLiteral("-o"), webp }))
                return {};
            return webp;
        }
        if (kind == QLatin1String("PNG 16-bit")) {
            const QString png = base + QStringLiteral(".png");
            if (!runEncoder(QStringLiteral("convert"),
                    { stored, QStringLiteral("-depth"), QStringLiteral("16"), QStringLiteral("PNG48:") + png }))
                return {};
            return png;
        }
        return {};
    }

    static void checkCorners(const QImage &result)
    {
        const int w = result.width();
        const int h = result.height();
        const auto near = [](QRgb seen, int red, int green, int blue) {
            return qAbs(qRed(seen) - red) < 60 && qAbs(qGreen(seen) - green) < 60 && qAbs(qBlue(seen) - blue) < 60;
        };
        const QRgb topLeft = result.pixel(w / 10, h / 10);
        const QRgb topRight = result.pixel(w - 1 - w / 10, h / 10);
        const QRgb bottomRight = result.pixel(w - 1 - w / 10, h - 1 - h / 10);
        QVERIFY2(near(topLeft, 255, 0, 0), qPrintable(QString::number(topLeft, 16)));
        QVERIFY2(near(topRight, 0, 255, 0), qPrintable(QString::number(topRight, 16)));
        QVERIFY2(near(bottomRight, 0, 0, 255), qPrintable(QString::number(bottomRight, 16)));
        // The fourth corner is the photo's own, never a marked one.
        const QRgb bottomLeft = result.pixel(w / 10, h - 1 - h / 10);
        QVERIFY(!near(bottomLeft, 255, 0, 0) && !near(bottomLeft, 0, 255, 0) && !near(bottomLeft, 0, 0, 255));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_photo = realPhoto();
        if (m_photo.isEmpty())
            QSKIP("no real photo under /usr/share/backgrounds (scripts/setup.sh installs Debian's wallpapers)");
    }

    void kindsBuildTurnedAndSized_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("transform");
        QTest::addColumn<QSize>("shown");
        const QSize small(640, 480);
        for (const char *transform : { "as stored", "rotated", "mirrored", "upside down", "rotated and mirrored" }) {
            QTest::addRow("JPEG, %s", transform) << "JPEG" << transform << small;
            QTest::addRow("HEIC, %s", transform) << "HEIC" << transform << small;
        }
        QTest::newRow("HEIC grid") << "HEIC grid"
                                   << "as stored" << small;
        QTest::newRow("HEIC 10-bit") << "HEIC 10-bit"
                                     << "as stored" << small;
        for (const char *transform : { "as stored", "rotated", "mirrored", "cropped" })
            QTest::addRow("AVIF, %s", transform) << "AVIF" << transform << small;
        QTest::newRow("WebP") << "WebP"
                              << "as stored" << small;
        QTest::newRow("PNG 16-bit") << "PNG 16-bit"
                                    << "as stored" << small;
        // Above the pixel cap: reduced by the size rule, each in its own way
        // (the JPEG by its decoder's scale, HEIC in its planes, WebP by its
        // decoder's scaling).
        const QSize large(4800, 3600);
        QTest::newRow("JPEG of 17 MP, rotated") << "JPEG"
                                                << "rotated" << large;
        QTest::newRow("HEIC of 17 MP, rotated") << "HEIC"
                                                << "rotated" << large;
        QTest::newRow("WebP of 16383 x 1600") << "WebP"
                                              << "as stored" << QSize(16383, 1600);
    }
    void kindsBuildTurnedAndSized()
    {
        QFETCH(QString, kind);
        QFETCH(QString, transform);
        QFETCH(QSize, shown);
        const QString source = makeKind(kind, transform, shown);
        QVERIFY2(!source.isEmpty(), "the encoder failed (scripts/setup.sh installs the encoders)");
        // Nothing but the photo is looked at before the build converts it.
        QCOMPARE(PhotoPublish::conversionProblem(source), QString());
        const QString target = m_dir.filePath(QStringLiteral("out.jpg"));
        QFile::remove(target);
        PhotoPublish::convertImage(source, target);
        const QImage result(target);
        QCOMPARE(result.size(), wallpaperPhotoSize(shown));
        checkCorners(result);
    }

    // A photo that carries more than its picture (a gain map for bright
    // screens, a short video) goes into the wallpaper as its picture alone.
    void onlyTheStillPictureIsBuilt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Ultra HDR JPEG (a gain map after the picture)") << "gain map";
        QTest::newRow("Motion Photo JPEG (a video after the picture)") << "video";
    }
    void onlyTheStillPictureIsBuilt()
    {
        QFETCH(QString, kind);
        const QString plain = makeKind(QStringLiteral("JPEG"), QStringLiteral("as stored"), QSize(640, 480));
        QVERIFY(!plain.isEmpty());
        const QByteArray picture = readFile(plain);
        QByteArray carried;
        QByteArray xmp("http://ns.adobe.com/xap/1.0/\0", 29);
        QByteArray header;
        if (kind == QLatin1String("gain map")) {
            // The gain map: a JPEG of its own, named by the picture's
            // multi-picture index and its XMP.
            const QString gray = m_dir.filePath(QStringLiteral("gainmap.jpg"));
            QVERIFY(runEncoder(QStringLiteral("convert"),
                { QStringLiteral("-size"), QStringLiteral("160x120"), QStringLiteral("gradient:"), gray }));
            carried = segment(0xE1, xmp + "<x:xmpmeta><rdf:Description hdrgm:Version=\"1.0\"/></x:xmpmeta>")
                + readFile(gray).mid(2);
            carried.prepend("\xff\xd8", 2);
            header = segment(0xE2, QByteArray("MPF\0MM\0\x2a\0\0\0\x08", 12))
                + segment(0xE1,
                    xmp
                        + "<x:xmpmeta><rdf:Description hdrgm:Version=\"1.0\" "
                          "Container:Directory=\"GainMap\"/></x:xmpmeta>");
        } else {
            // The video: an MP4 file appended after the picture's end.
            carried = QByteArray("\0\0\0\x20"
                                 "ftypmp42\0\0\0\0mp42isom",
                          24)
                + QByteArray(200000, '\x5a');
            header = segment(0xE1,
                xmp
                    + "<x:xmpmeta><rdf:Description GCamera:MotionPhoto=\"1\" Container:Directory=\"MotionPhoto\"/>"
                      "</x:xmpmeta>");
        }
        const QString source = m_dir.filePath(QStringLiteral("carrying.jpg"));
        writeFile(source, picture.left(2) + header + picture.mid(2) + carried);
        QCOMPARE(QImageReader(source).size(), QSize(640, 480));

        // Built as the wallpaper's photos are, into the folder whose assets
        // go into the APK.
        QTemporaryDir work;
        struct ConvertingPublish : PhotoPublish
        {
            using PhotoPublish::PhotoPublish;
            void writePhotos(const QString &folder) { copyResources(folder, QString()); }
        };
        ImageInfoList images;
        images.addImage(source);
        ConvertingPublish publish(QStringLiteral(QUILLORA_PROGRAM_DIR), images, [](const QString &) {});
        publish.writePhotos(work.path());
        const QString written = work.filePath(QStringLiteral("assets/image1.jpg"));
        const QImage result(written);
        QCOMPARE(result.size(), QSize(640, 480));
        checkCorners(result);
        QDirIterator files(work.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QByteArray data = readFile(files.next());
            for (const char *trace : { "ftyp", "MotionPhoto", "hdrgm", "GainMap", "MPF" })
                QVERIFY2(!data.contains(trace), qPrintable(files.filePath() + QLatin1String(": ") + trace));
        }
        const QByteArray jpeg = readFile(written);
        // One picture, ending where the file ends.
        QCOMPARE(jpeg.indexOf("\xff\xd8", 2), -1);
        QVERIFY(jpeg.endsWith("\xff\xd9"));
    }

    // A photo beyond what any camera saves is refused before anything is
    // decoded, in the same words the list shows.
    void photoBeyondTheLimitIsRefused()
    {
        const QString source = m_dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(writePngBomb(source, 100000, 100000, false, false, true));
        const QString problem = PhotoPublish::conversionProblem(source);
        QVERIFY2(problem.startsWith(msg(
                     MessageId::ReasonTooManyPixels, { 100000, 100000, int(PhotoPublish::kMaxPhotoPixels / 1000000) })),
            qPrintable(problem));
        QVERIFY(problem.endsWith(msg(MessageId::AdviceDamagedPhoto)));
        const QString target = m_dir.filePath(QStringLiteral("huge.jpg"));
        try {
            PhotoPublish::convertImage(source, target);
            QFAIL("not refused");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("huge.png")), qPrintable(error.message()));
            QVERIFY2(error.message().contains(problem), qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(target));
    }
};

QUILLORA_TEST_CLASS(TestPhotoKinds)
#include "tst_photokinds.moc"
