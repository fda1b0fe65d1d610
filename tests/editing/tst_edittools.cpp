#include "editing/editcatalogue.h"
#include "editing/imageadjust.h"
#include "editing/imageops.h"
#include "editing/ui/imageviewadapter.h"
#include "editing/ui/tools/clearareatool.h"
#include "editing/ui/tools/cropboxtool.h"
#include "editing/ui/tools/livepreviewtool.h"
#include "editing/ui/tools/straightenlinetool.h"
#include "editingfixture.h"
#include "testregistry.h"
#include "widgets/imageview.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace EditingFixture;

namespace {

constexpr int kViewWidth = 400;
constexpr int kViewHeight = 300;

// Each image pixel knows where it is: red = x, green = y (mod 256).
QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, 128));
    }
    return image;
}

// (QTest reads the point (0, 0) as "the widget's centre".)
void drag(QWidget *viewport, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

QPair<QPoint, QPoint> cornersOf(const EditTool &tool)
{
    QPoint p1(-1, -1), p2(-1, -1);
    tool.corners(&p1, &p2);
    return { p1, p2 };
}

// A brightness edit with a live preview: any parametrised edit can be one.
const ParamEdit kBrightness = { "Brightness", "Brightness", "Brightness", "bright-up", "Brightness", "B",
    "Brightness (%):", "brightness ", -100, 100, 0,
    [](const QImage &image, int percent) { return ImageOps::brightness(image, percent); } };

} // namespace

class TestEditTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<ImageView> m_view;

    // A shown view of a known size with an 800 x 600 photo at zoom 100, scrolled to its top-left corner.
    ImageView &view(ImageViewTool *tool)
    {
        m_view = std::make_unique<ImageView>();
        m_view->resize(kViewWidth, kViewHeight);
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            qWarning("the image view was not exposed");
        m_view->setImage(gradientImage(800, 600));
        m_view->horizontalScrollBar()->setValue(0);
        m_view->verticalScrollBar()->setValue(0);
        m_view->setTool(tool);
        return *m_view;
    }

private Q_SLOTS:
    void cleanup() { m_view.reset(); }

    // What is drawn is in image pixels, clamped to the photo: a box's and an
    // area's corners ordered, a line's ends in the order drawn.
    void drawnShapes_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("scroll");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("p1");
        QTest::addColumn<QPoint>("p2");

        // At 200% scrolled by (100, 60), viewport (x, y) is pixel ((x + 100) / 2, (y + 60) / 2).
        const QPoint scroll(100, 60);
        QTest::newRow("box drawn bottom-right to top-left is ordered")
            << "box" << 200.0 << scroll << QPoint(210, 150) << QPoint(50, 40) << QPoint(75, 50) << QPoint(155, 105);
        QTest::newRow("line keeps its drawing order")
            << "line" << 200.0 << scroll << QPoint(210, 150) << QPoint(50, 40) << QPoint(155, 105) << QPoint(75, 50);
        QTest::newRow("area is ordered") << "area" << 200.0 << scroll << QPoint(210, 40) << QPoint(50, 150)
                                         << QPoint(75, 50) << QPoint(155, 105);
        // At 25% the 200 x 150 photo sits centred at (100, 75); outside it the corners clamp.
        QTest::newRow("box clamped to a centred photo")
            << "box" << 25.0 << QPoint() << QPoint(50, 30) << QPoint(250, 290) << QPoint(0, 0) << QPoint(600, 599);
        QTest::newRow("line clamped to a centred photo")
            << "line" << 25.0 << QPoint() << QPoint(350, 5) << QPoint(101, 76) << QPoint(799, 0) << QPoint(4, 4);
        QTest::newRow("area clamped") << "area" << 25.0 << QPoint() << QPoint(399, 299) << QPoint(200, 150)
                                      << QPoint(400, 300) << QPoint(799, 599);
    }

    void drawnShapes()
    {
        QFETCH(QString, tool);
        QFETCH(double, zoom);
        QFETCH(QPoint, scroll);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QPoint, p1);
        QFETCH(QPoint, p2);
        CropBoxTool box;
        StraightenLineTool line;
        ClearAreaTool area;
        EditTool *edit = tool == QLatin1String("box") ? static_cast<EditTool *>(&box)
            : tool == QLatin1String("line")           ? static_cast<EditTool *>(&line)
                                                      : &area;
        ImageView &v = view(edit);
        v.setZoom(zoom);
        v.horizontalScrollBar()->setValue(scroll.x());
        v.verticalScrollBar()->setValue(scroll.y());
        QSignalSpy ready(edit, &EditTool::canSubmitChanged);
        QSignalSpy picked(edit, &EditTool::cornersPicked);
        QVERIFY(!edit->canSubmit());

        drag(v.viewport(), from, to);
        QVERIFY(edit->canSubmit());
        QCOMPARE(ready.size(), 1);
        QVERIFY(picked.size() >= 1);
        QCOMPARE(picked.last().at(0).toPoint(), p1);
        QCOMPARE(picked.last().at(1).toPoint(), p2);
        if (edit == &area) {
            QCOMPARE(area.selection(), QRect(p1, p2));
            return;
        }
        QCOMPARE(cornersOf(*edit), qMakePair(p1, p2));
        // Drawing is not panning.
        QCOMPARE(v.horizontalScrollBar()->value(), scroll.x());
    }

    void clicksLeaveNothingBehind()
    {
        ClearAreaTool area;
        ImageView &v = view(&area);
        QSignalSpy dropped(&area, &EditTool::cornersDropped);
        drag(v.viewport(), QPoint(10, 10), QPoint(100, 100));
        QVERIFY(area.canSubmit());
        // A click replaces the area with none.
        QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QVERIFY(!area.canSubmit());
        QCOMPARE(dropped.size(), 1);

        StraightenLineTool line;
        v.setTool(&line);
        QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QVERIFY(!line.hasShape());
        // Esc during a drag drops the shape.
        QTest::mousePress(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseMove(v.viewport(), QPoint(80, 90));
        QTest::keyClick(&v, Qt::Key_Escape);
        QTest::mouseRelease(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(80, 90));
        QVERIFY(!line.hasShape());
    }

    // One shape per edit: once drawn, a drag beside it pans instead of drawing another.
    void oneShapePerEdit()
    {
        CropBoxTool box;
        ImageView &v = view(&box);
        drag(v.viewport(), QPoint(10, 10), QPoint(60, 60));
        const auto drawn = cornersOf(box);
        drag(v.viewport(), QPoint(300, 200), QPoint(250, 150));
        QCOMPARE(cornersOf(box), drawn);
        QCOMPARE(v.horizontalScrollBar()->value(), 50);
        QVERIFY(!box.isSelected());

        QSignalSpy ready(&box, &EditTool::canSubmitChanged);
        box.clearDrawing();
        QVERIFY(!box.hasShape());
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first().first().toBool(), false);
        drag(v.viewport(), QPoint(100, 10), QPoint(160, 60));
        QVERIFY(box.hasShape());
    }

    void setCornersOrdersBoxAndClamps()
    {
        CropBoxTool box;
        StraightenLineTool line;
        ImageView &v = view(&box);
        QVERIFY(!box.setCorners(QPoint(1, 1), QPoint(5, 5)));
        box.placeShape(QPoint(10, 10), QPoint(20, 20));
        QVERIFY(box.setCorners(QPoint(300, 900), QPoint(-5, 100)));
        QCOMPARE(cornersOf(box), qMakePair(QPoint(0, 100), QPoint(300, 599)));
        v.setTool(&line);
        line.placeShape(QPoint(10, 10), QPoint(20, 20));
        QVERIFY(line.setCorners(QPoint(900, 5), QPoint(3, 4)));
        QCOMPARE(cornersOf(line), qMakePair(QPoint(799, 5), QPoint(3, 4)));
    }

    void shapeMovesAndResizes()
    {
        CropBoxTool box;
        ImageView &v = view(&box);
        v.setZoom(200);
        v.horizontalScrollBar()->setValue(0);
        v.verticalScrollBar()->setValue(0);
        // Box of pixels (20, 20)-(49, 39): viewport (40, 40)-(100, 80).
        box.placeShape(QPoint(20, 20), QPoint(49, 39));
        QSignalSpy picked(&box, &EditTool::cornersPicked);

        // Drag from inside by (+20, +10) viewport pixels: 10 and 5 image pixels.
        drag(v.viewport(), QPoint(70, 60), QPoint(90, 70));
        QVERIFY(box.isSelected());
        QCOMPARE(cornersOf(box), qMakePair(QPoint(30, 25), QPoint(59, 44)));
        QCOMPARE(picked.size(), 1);

        // The bottom-right handle (viewport (120, 90)) dragged past the top-left corner: still ordered.
        drag(v.viewport(), QPoint(120, 90), QPoint(21, 31));
        QCOMPARE(cornersOf(box), qMakePair(QPoint(10, 15), QPoint(30, 25)));

        // A box cannot be pushed off the photo.
        drag(v.viewport(), QPoint(40, 40), QPoint(2, 2));
        QCOMPARE(cornersOf(box), qMakePair(QPoint(0, 0), QPoint(20, 10)));

        // A drag beside the shape lets go of it and scrolls.
        drag(v.viewport(), QPoint(300, 200), QPoint(250, 150));
        QVERIFY(!box.isSelected());
        QCOMPARE(v.horizontalScrollBar()->value(), 50);
    }

    // Another size of photo (a crop applied) takes the shape's meaning away; a new version of the same size keeps it.
    void anotherSizeOfPhotoDropsTheShape()
    {
        CropBoxTool box;
        ClearAreaTool area;
        ImageView &v = view(&box);
        box.placeShape(QPoint(5, 5), QPoint(50, 50));
        v.setImage(gradientImage(800, 600).mirrored());
        QVERIFY(box.hasShape());
        QSignalSpy ready(&box, &EditTool::canSubmitChanged);
        v.setImage(gradientImage(300, 200));
        QVERIFY(!box.hasShape());
        QCOMPARE(ready.size(), 1);

        v.setTool(&area);
        drag(v.viewport(), QPoint(10, 10), QPoint(100, 100));
        v.setImage(gradientImage(300, 200).mirrored());
        QVERIFY(area.canSubmit());
        v.setImage(gradientImage(800, 600));
        QVERIFY(!area.canSubmit());
    }

    // The crop box shows the photo as it will be: what stays as it is, what
    // goes in shade, from the moment the drag begins to draw the box.
    void cropBoxShadesWhatGoes_data()
    {
        QTest::addColumn<bool>("whileDrawing");
        QTest::newRow("a box in place") << false;
        QTest::newRow("a box being drawn") << true;
    }

    void cropBoxShadesWhatGoes()
    {
        QFETCH(bool, whileDrawing);
        CropBoxTool box;
        QImage white(200, 150, QImage::Format_RGB32);
        white.fill(Qt::white);
        ImageView &v = view(&box);
        v.setImage(white);
        if (whileDrawing) {
            const QPoint from = v.mapFromImage(QPointF(50.5, 40.5)).toPoint();
            const QPoint to = v.mapFromImage(QPointF(149.5, 109.5)).toPoint();
            QTest::mousePress(v.viewport(), Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(v.viewport(), (from + to) / 2);
            QTest::mouseMove(v.viewport(), to);
            QVERIFY(!box.hasShape());
        } else {
            box.placeShape(QPoint(50, 40), QPoint(149, 109));
        }
        const QImage shot = v.viewport()->grab().toImage();
        const auto grey = [&](const QPoint &pixel) {
            return qGray(shot.pixel(v.mapFromImage(QPointF(pixel)).toPoint()));
        };
        QCOMPARE(grey(QPoint(100, 75)), 255);
        QVERIFY(grey(QPoint(10, 10)) < 220);
        QVERIFY(grey(QPoint(180, 130)) < 220);
        if (whileDrawing)
            QTest::mouseRelease(v.viewport(), Qt::LeftButton);
    }

    // The live preview works for any edit with a parameter: the preview is
    // due once the value rests, shows the edit at that value, and submit
    // writes the value shown last, or the one typed since.
    void livePreviewOfAnyParamEdit()
    {
        Sandbox sandbox;
        QVERIFY(sandbox.isValid());
        const QString photo = sandbox.freshPhotoFolder() + QStringLiteral("photo.png");
        const QImage picture = pattern(60, 40);
        QVERIFY(writePicture(photo, picture));
        LivePreviewTool tool(kBrightness);
        ImageView &v = view(&tool);
        ImageViewAdapter image(&v);
        QString error;
        QVERIFY2(image.loadFromFile(photo, &error), qPrintable(error));
        ImageAdjust engine;
        QCOMPARE(tool.timer()->objectName(), QStringLiteral("tmrB"));

        QSignalSpy due(&tool, &LivePreviewTool::previewDue);
        tool.begin(engine, image);
        tool.setValue(30);
        QVERIFY(due.wait(3000));
        QCOMPARE(due.first().first().toInt(), 30);
        tool.preview(engine, image);
        QCOMPARE(v.image().convertToFormat(QImage::Format_RGB32), ImageOps::brightness(picture, 30));
        QCOMPARE(engine.totalUndoCount(), 0);

        tool.setValue(-40);
        tool.apply(engine, image);
        QCOMPARE(engine.totalUndoCount(), 1);
        QCOMPARE(readImage(image.fileName()), ImageOps::brightness(picture, -40));
    }
};

QUILLORA_TEST_CLASS(TestEditTools)
#include "tst_edittools.moc"
