#include "project/subjectdetector.h"
#include "project/wallpapergeometry.h"
#include "testfiles.h"
#include "testregistry.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A real face: the fixture's portrait, its face at about (88, 33, 48 x 48)
// of its 256 x 256 pixels.
const QString kPortrait = QStringLiteral(QUILLORA_TEST_DATA "faces/astronaut.jpg");
const QRectF kPortraitFace(88.0 / 256, 33.0 / 256, 48.0 / 256, 48.0 / 256);

// A landscape without a face, whose rocks OpenCV's face cascade takes for
// two faces.
const QString kLandscape = QStringLiteral(QUILLORA_TEST_DATA "faces/landscape.jpg");

// The portrait (in grey where grey says so) drawn height x height at x on a
// canvas of background's colour: a wide photo with a face far from its
// middle. Where the face lies, in fractions of the canvas, goes to face.
QImage placed(
    const QSize &canvas, int x, QRectF *face, bool grey = false, const QColor &background = QColor(120, 130, 125))
{
    QImage portrait(kPortrait);
    if (portrait.isNull())
        return {};
    if (grey)
        portrait = portrait.convertToFormat(QImage::Format_Grayscale8);
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    const int side = canvas.height();
    painter.drawImage(QRect(x, 0, side, side), portrait);
    painter.end();
    *face = QRectF((x + kPortraitFace.x() * side) / canvas.width(), kPortraitFace.y(),
        kPortraitFace.width() * side / canvas.width(), kPortraitFace.height());
    return image;
}

} // namespace

class TestSubjectDetector : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The whole path: the photo written as a file, read small, its face
    // found and brought onto a phone's screen that a centred photo would
    // have cut it from.
    // One face found, and only it: on the 3:2 canvas the cascade also takes
    // the shuttle on the wall beside her for a face.
    void faceBroughtOntoTheScreen_data()
    {
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("grey");
        QTest::addColumn<QColor>("background");
        const QColor stone(120, 130, 125);
        const QColor sky(70, 110, 160);
        QTest::newRow("3:1, at the left end") << QSize(3072, 1024) << 0 << false << stone;
        QTest::newRow("3:1, at the right end") << QSize(3072, 1024) << 2048 << false << stone;
        QTest::newRow("3:2, at the left end") << QSize(1536, 1024) << 0 << false << stone;
        QTest::newRow("3:2, at the right end") << QSize(1536, 1024) << 512 << false << stone;
        // Looked at with its longer side 512, her face would be 16 pixels,
        // smaller than the cascade's window.
        QTest::newRow("6:1 panorama, at the right end") << QSize(6144, 1024) << 5120 << false << stone;
        QTest::newRow("grey photo") << QSize(3072, 1024) << 2048 << true << QColor(128, 128, 128);
        QTest::newRow("grey portrait pasted into a colour photo") << QSize(3072, 1024) << 0 << true << sky;
    }
    void faceBroughtOntoTheScreen()
    {
        QFETCH(QSize, canvas);
        QFETCH(int, x);
        QFETCH(bool, grey);
        QFETCH(QColor, background);
        QRectF face;
        const QImage image = placed(canvas, x, &face, grey, background);
        QVERIFY(!image.isNull());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.jpg"));
        QVERIFY(image.save(path, "JPEG", 90));

        QString error;
        const PhotoSubjects subjects = findPhotoSubjects(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(subjects.faces.size(), 1);
        // Found where it is, to within half its size.
        QVERIFY(qAbs(subjects.faces[0].center().x() - face.center().x()) < face.width() / 2);
        QVERIFY(qAbs(subjects.faces[0].center().y() - face.center().y()) < face.height() / 2);

        const QSize screen(1080, 2400);
        const auto shows = [&](const QPointF &focus) {
            const WallpaperGeometry geometry = computeWallpaperGeometry(canvas, screen, focus);
            const QSizeF size(geometry.converted);
            return geometry.visibleRect(0.5).contains(QRectF(face.x() * size.width(), face.y() * size.height(),
                face.width() * size.width(), face.height() * size.height()));
        };
        QVERIFY(!shows(QPointF(0.5, 0.5)));
        QVERIFY(shows(proposedFocus(canvas, subjects, screen)));
    }

    // Without a face, the part that stands out; with nothing standing out,
    // nothing, so the photo keeps its middle.
    void withoutFaces_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRectF>("around"); // where the salient region's middle must lie; empty: none found
        QImage flat(600, 200, QImage::Format_RGB32);
        flat.fill(QColor(90, 140, 200));
        QTest::newRow("one colour") << flat << QRectF();
        QImage boat = flat;
        {
            QPainter painter(&boat);
            painter.fillRect(QRect(470, 90, 40, 30), Qt::white);
        }
        QTest::newRow("a boat on a calm sea") << boat << QRectF(0.75, 0.4, 0.13, 0.25);
        QTest::newRow("no picture") << QImage() << QRectF();
    }
    void withoutFaces()
    {
        QFETCH(QImage, picture);
        QFETCH(QRectF, around);
        QString error;
        const PhotoSubjects subjects = detectSubjects(picture, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(subjects.faces.isEmpty());
        if (around.isEmpty())
            QVERIFY(subjects.salient.isEmpty());
        else
            QVERIFY2(around.contains(subjects.salient.center()),
                qPrintable(
                    QStringLiteral("%1 %2").arg(subjects.salient.center().x()).arg(subjects.salient.center().y())));
    }

    // Rock, bark and water that the cascade takes for faces are no faces:
    // the photo keeps its salient region or middle.
    void noFaceInALandscape()
    {
        QString error;
        const PhotoSubjects subjects = findPhotoSubjects(kLandscape, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(subjects.faces.size(), 0);
    }

    // A picture far larger than what detection looks at is made small first,
    // and the face is still found in the same place.
    void largePictureIsMadeSmall()
    {
        QRectF face;
        const QImage image = placed(QSize(6144, 2048), 0, &face);
        QVERIFY(!image.isNull());
        const PhotoSubjects subjects = detectSubjects(image);
        QCOMPARE(subjects.faces.size(), 1);
        QVERIFY(qAbs(subjects.faces[0].center().x() - face.center().x()) < face.width() / 2);
    }

    // A file that is no photo says so, naming it; nothing is proposed from it.
    void unreadablePhoto()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.jpg"));
        writeFile(path, "\xFF\xD8 not a photo");
        QString error;
        QVERIFY(findPhotoSubjects(path, &error).isEmpty());
        QVERIFY2(error.contains(QLatin1String("broken.jpg")), qPrintable(error));
    }
};

QUILLORA_TEST_CLASS(TestSubjectDetector)
#include "tst_subjectdetector.moc"
