/*
 * Tests ImageView and ZoomMath: converting between physical and view zoom, fitting and crop zoom,
 * wheel and key scrolling, the pluggable ImageViewTool, what is painted, and loading and saving
 * files. Most slots build a 400 x 300 view through view(), which shows it, sets an image, scrolls
 * to the top-left corner and records the scroll-bar thicknesses. cleanup destroys that view after
 * each test, so no state carries over. RecordingTool logs each callback the view makes, so tests
 * can compare the order of events. Pixel checks grab the viewport and read colours, and file tests
 * work in a QTemporaryDir or on a SmallVolume that can be filled.
 */
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "smallvolume.h"
#include "testfiles.h"
#include "testregistry.h"
#include "widgets/imageview.h"
#include "widgets/zoommath.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

// Fit and crop expectations take the scroll-bar thickness away from these sizes whenever a bar is
// present.
constexpr int kViewWidth = 400;
constexpr int kViewHeight = 300;

// Each image pixel knows where it is: red = x, green = y (mod 256).
QImage gradientImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Format_RGB32 holds one QRgb per pixel, so a scan line can be written as an array of
        // QRgb.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 255, y & 255, 128);
    }
    return image;
}

void sendWheel(QWidget *target, const QPoint &pos, int angleY, Qt::KeyboardModifiers modifiers)
{
    // Only the vertical angle delta is set and the pixel delta is zero, so the view sees a plain
    // notched wheel; 120 is one notch in Qt's units, and negative turns towards the user.
    QWheelEvent event(QPointF(pos), QPointF(target->mapToGlobal(pos)), QPoint(), QPoint(0, angleY), Qt::NoButton,
        modifiers, Qt::NoScrollPhase, false);
    // Sent synchronously, so the view has reacted by the time sendWheel returns.
    QApplication::sendEvent(target, &event);
}

// (QTest reads the point (0, 0) as "the widget's centre".)
void drag(QWidget *viewport, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    // Stopping at the midpoint gives the view two moves with the button held, which
    // toolTakesTheMouseFirst counts as two "move" entries.
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

// A tool that takes presses inside takes and says what reached it.
class RecordingTool : public ImageViewTool
{
public:
    QStringList events;
    // The default rectangle covers every viewport point the tests use, so the tool claims every
    // press unless a test narrows it.
    QRect takes = QRect(0, 0, 10000, 10000);

    bool mousePress(QMouseEvent *event) override
    {
        events << QStringLiteral("press");
        // The return value tells the view whether the tool takes the press; a press outside takes
        // is left to the view, which then pans.
        return takes.contains(event->position().toPoint());
    }
    bool mouseMove(QMouseEvent *event) override
    {
        // QTest remembers the button pressed last, so moves during a drag carry it and are logged
        // as "move"; moves with no button are "hover".
        events << (event->buttons() ? QStringLiteral("move") : QStringLiteral("hover"));
        return true;
    }
    bool mouseRelease(QMouseEvent *) override
    {
        events << QStringLiteral("release");
        return true;
    }
    // Takes Esc only, in both directions.
    bool keyPress(QKeyEvent *event) override { return key(QStringLiteral("press"), event); }
    bool keyRelease(QKeyEvent *event) override { return key(QStringLiteral("release"), event); }
    // A 5 x 5 red square at the painter's origin; toolGetsKeysAndPaints expects it at viewport
    // pixel (2, 2).
    void paint(QPainter &painter) override { painter.fillRect(QRect(0, 0, 5, 5), Qt::red); }
    std::optional<Qt::CursorShape> cursor() const override { return Qt::CrossCursor; }
    void imageReplaced(bool sizeChanged) override
    {
        events << (sizeChanged ? QStringLiteral("replaced, other size") : QStringLiteral("replaced, same size"));
    }
    void clearDrawing() override { events << QStringLiteral("clear"); }

protected:
    void activated() override { events << QStringLiteral("activated"); }
    void deactivated() override { events << QStringLiteral("deactivated"); }

private:
    bool key(const QString &how, QKeyEvent *event)
    {
        // QKeySequence writes Escape as "Esc", which is renamed so the expected strings read
        // "Escape"; other keys keep their sequence text, such as "Home".
        const QString name = QKeySequence(event->key()).toString();
        events << QStringLiteral("key %1 %2").arg(how, name == QLatin1String("Esc") ? QStringLiteral("Escape") : name);
        // Only Escape is taken, so every other key goes on to the view, which scrolls with it.
        return event->key() == Qt::Key_Escape;
    }
};

} // namespace

class TestImageView : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ImageView> m_view;
    // Read from sizeHint, which gives a thickness even while a bar is hidden, so fit and crop
    // tests can tell how much room a bar will take once it appears.
    int m_barWidth = 0;
    int m_barHeight = 0;

    // A shown view of a known size with an 800 x 600 photo at zoom 100, scrolled to its top-left corner.
    ImageView &view(const QImage &image = gradientImage(800, 600))
    {
        // Each call replaces the previous view, so a test gets exactly one live view.
        m_view = std::make_unique<ImageView>();
        m_view->resize(kViewWidth, kViewHeight);
        m_view->show();
        // Waiting for exposure gives the viewport its real size before zoom and grab checks;
        // failure only warns, and later comparisons then show what went wrong.
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            qWarning("the image view was not exposed");
        m_view->setImage(image);
        // A photo of another size opens at its middle (see replacedImage), so the bars are reset
        // to give the top-left starting point the tests assume.
        m_view->horizontalScrollBar()->setValue(0);
        m_view->verticalScrollBar()->setValue(0);
        m_barWidth = m_view->verticalScrollBar()->sizeHint().width();
        m_barHeight = m_view->horizontalScrollBar()->sizeHint().height();
        return *m_view;
    }

private Q_SLOTS:
    // Qt Test calls cleanup after every test function and data row.
    void cleanup() { m_view.reset(); }

    // ---- Physical zoom arithmetic shared by the preview and the editor ----

    void zoomSteps_data()
    {
        // Steps are added to the physical zoom in percentage points, and view zoom is physical
        // times ppi over dpi. For example, 300 dpi at 100% on 96 ppi gives 100 * 96 / 300 = 32;
        // three steps of +20 give 160% and a view zoom of 160 * 96 / 300 = 51.2. A step that would
        // reach 0 or less is refused, so 20 - 20 keeps 20%, or view 6.4 at 300 dpi. A dpi of 0 and
        // a ppi of -1 both count as 96, so view and physical zoom are equal there.
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("ppi");
        QTest::addColumn<double>("startPhysical");
        QTest::addColumn<QList<double>>("steps");
        QTest::addColumn<double>("expectedView");
        QTest::addColumn<QString>("expectedLabel");
        QTest::newRow("300 dpi photo at 100% on a 96 ppi screen")
            << 300.0 << 96.0 << 100.0 << QList<double>() << 32.0 << "100%";
        QTest::newRow("72 dpi photo at 100%") << 72.0 << 96.0 << 100.0 << QList<double>() << 9600.0 / 72 << "100%";
        QTest::newRow("zoom in three times") << 96.0 << 96.0 << 100.0 << QList<double>{ 20, 20, 20 } << 160.0 << "160%";
        QTest::newRow("zoom in three times, 300 dpi")
            << 300.0 << 96.0 << 100.0 << QList<double>{ 20, 20, 20 } << 51.2 << "160%";
        QTest::newRow("in once, out twice") << 96.0 << 96.0 << 100.0 << QList<double>{ 20, -20, -20 } << 80.0 << "80%";
        QTest::newRow("zoom out from 10 is refused") << 96.0 << 96.0 << 10.0 << QList<double>{ -20 } << 10.0 << "10%";
        QTest::newRow("zoom out to exactly 0 is refused")
            << 300.0 << 96.0 << 20.0 << QList<double>{ -20 } << 6.4 << "20%";
        QTest::newRow("unknown resolutions count as 96") << 0.0 << -1.0 << 50.0 << QList<double>{ 20 } << 70.0 << "70%";
    }
    void zoomSteps()
    {
        QFETCH(double, dpi);
        QFETCH(double, ppi);
        QFETCH(double, startPhysical);
        QFETCH(QList<double>, steps);
        QFETCH(double, expectedView);
        QFETCH(QString, expectedLabel);
        // The state is kept as a view zoom, each step is applied through ZoomMath, and the result
        // is turned back into physical zoom only for the label.
        double z = ZoomMath::physicalToViewZoom(startPhysical, dpi, ppi);
        for (const double step : std::as_const(steps))
            z = ZoomMath::steppedViewZoom(z, step, dpi, ppi);
        // Compared with a tolerance because values such as 9600 / 72 are not exact in floating
        // point.
        QVERIFY2(std::abs(z - expectedView) < 1e-9, qPrintable(QString::number(z, 'g', 17)));
        QCOMPARE(ZoomMath::zoomLabelText(ZoomMath::viewToPhysicalZoom(z, dpi, ppi)), expectedLabel);
    }

    void zoomLabel_data()
    {
        // The label cuts the fraction off: 99.9 reads 99% and 1e-9 reads 0%.
        QTest::addColumn<double>("physical");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fraction cut off") << 33.9 << "33%";
        QTest::newRow("99.9 is not 100") << 99.9 << "99%";
        QTest::newRow("whole") << 250.0 << "250%";
        QTest::newRow("tiny shows 0") << 1e-9 << "0%";
    }
    void zoomLabel()
    {
        QFETCH(double, physical);
        QFETCH(QString, expected);
        QCOMPARE(ZoomMath::zoomLabelText(physical), expected);
    }

    // ---- Zoom in the view ----

    void fit_data()
    {
        // barExpected says whether the fitted photo overflows the other way. For example, 800 x
        // 1200 fitted to 400 wide is 50%, making it 600 tall against 300, so a vertical bar
        // appears and the width left is 400 minus the bar. 1200 x 800 fitted to 300 high is 37.5%,
        // making it 450 wide against 400, so a horizontal bar appears. A 100 x 50 photo fits to
        // 400%, which is 200 tall, so it needs no bar.
        QTest::addColumn<QSize>("imageSize");
        QTest::addColumn<bool>("byWidth");
        QTest::addColumn<bool>("barExpected");
        QTest::newRow("wide photo by width") << QSize(800, 400) << true << false;
        QTest::newRow("tall photo by width leaves room for the bar") << QSize(800, 1200) << true << true;
        QTest::newRow("small photo is enlarged") << QSize(100, 50) << true << false;
        QTest::newRow("wide photo by height leaves room for the bar") << QSize(1200, 800) << false << true;
        QTest::newRow("tall photo by height") << QSize(400, 1200) << false << false;
    }
    void fit()
    {
        QFETCH(QSize, imageSize);
        QFETCH(bool, byWidth);
        QFETCH(bool, barExpected);
        ImageView &v = view(gradientImage(imageSize.width(), imageSize.height()));
        QSignalSpy zoomed(&v, &ImageView::zoomChanged);
        QSignalSpy userZoomed(&v, &ImageView::userZoomed);
        // Fitting is a programmatic zoom: it emits zoomChanged once and userZoomed not at all.
        byWidth ? v.fitWidth() : v.fitHeight();

        const int room =
            byWidth ? kViewWidth - (barExpected ? m_barWidth : 0) : kViewHeight - (barExpected ? m_barHeight : 0);
        // For example, 800 x 400 by width with no bar gives 100 * 400 / 800 = 50.
        const double expectedZoom = 100.0 * room / (byWidth ? imageSize.width() : imageSize.height());
        QVERIFY2(std::abs(v.zoom() - expectedZoom) < 1e-9, qPrintable(QString::number(v.zoom())));
        QCOMPARE(zoomed.size(), 1);
        QCOMPARE(zoomed.at(0).at(0).toDouble(), v.zoom());
        QCOMPARE(userZoomed.size(), 0);
        // The photo's edge meets the viewport's edge, and the bar really is there (or not).
        QCOMPARE((byWidth ? v.viewport()->width() : v.viewport()->height()), room);
        // The distance between the images of the photo's two corners is its drawn extent in
        // viewport pixels, which must equal room.
        const QPointF far =
            v.mapFromImage(QPointF(imageSize.width(), imageSize.height())) - v.mapFromImage(QPointF(0, 0));
        QVERIFY(std::abs((byWidth ? far.x() : far.y()) - room) < 1e-6);
        QCOMPARE((byWidth ? v.verticalScrollBar() : v.horizontalScrollBar())->isVisible(), barExpected);
    }

    void setZoomKeepsCentreAndRefusesNonPositive()
    {
        ImageView &v = view();
        // At 400% the 800 x 600 photo is far larger than the viewport, so centring on (300, 200)
        // is not clamped by the scroll range.
        v.setZoom(400);
        v.centerOn(QPointF(300, 200));
        const QPointF centre(v.viewport()->width() / 2.0, v.viewport()->height() / 2.0);
        const QPointF before = v.mapToImage(centre);
        QVERIFY(std::abs(before.x() - 300) <= 0.5 && std::abs(before.y() - 200) <= 0.5);

        QSignalSpy zoomed(&v, &ImageView::zoomChanged);
        // The image point under the viewport centre must stay within one pixel after the zoom
        // change.
        v.setZoom(250);
        const QPointF after = v.mapToImage(QPointF(v.viewport()->width() / 2.0, v.viewport()->height() / 2.0));
        QVERIFY2(
            (after - before).manhattanLength() <= 1, qPrintable(QStringLiteral("%1,%2").arg(after.x()).arg(after.y())));
        for (const double refused : { 0.0, -5.0, std::nan("") })
            v.setZoom(refused);
        // Setting the zoom already in effect emits nothing, so the single signal counted is the
        // one from the change to 250.
        v.setZoom(250);
        QCOMPARE(v.zoom(), 250.0);
        QCOMPARE(zoomed.size(), 1);
    }

    void cropZoomFillsViewWithRectangle()
    {
        ImageView &v = view();
        // At 100%, a horizontal scroll of 100 maps viewport x to image x + 100, which gives the
        // target rectangle below.
        v.horizontalScrollBar()->setValue(100);
        v.setMouseMode(ImageView::CropZoom);
        QSignalSpy userZoomed(&v, &ImageView::userZoomed);
        QSignalSpy zoomed(&v, &ImageView::zoomChanged);

        // A click alone zooms nothing.
        QTest::mouseClick(v.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
        QCOMPARE(v.zoom(), 100.0);
        QCOMPARE(userZoomed.size(), 0);

        // Viewport (50, 50)-(150, 125) is image (150, 50)-(250, 125) after the scroll.
        drag(v.viewport(), QPoint(150, 125), QPoint(50, 50));
        const QRectF target(150, 50, 100, 75);
        // Without bars both ratios are 4 (400 / 100 and 300 / 75). At that zoom the photo
        // overflows both ways, so both bars are taken away and the smaller ratio decides.
        const double expected =
            100.0 * std::min((kViewWidth - m_barWidth) / target.width(), (kViewHeight - m_barHeight) / target.height());
        QVERIFY2(std::abs(v.zoom() - expected) < 1e-9, qPrintable(QString::number(v.zoom())));
        QCOMPARE(userZoomed.size(), 1);
        QCOMPARE(zoomed.size(), 1);
        // The mode stays CropZoom, so the user can crop-zoom again straight away.
        QCOMPARE(v.mouseMode(), ImageView::CropZoom);
        // The rectangle is centred and wholly visible.
        const QPointF centre = v.mapFromImage(target.center());
        QVERIFY(std::abs(centre.x() - v.viewport()->width() / 2.0) <= 1);
        QVERIFY(std::abs(centre.y() - v.viewport()->height() / 2.0) <= 1);
        const QRectF shown(v.mapFromImage(target.topLeft()), v.mapFromImage(target.bottomRight()));
        QVERIFY(QRectF(v.viewport()->rect()).adjusted(-1, -1, 1, 1).contains(shown));
    }

    void ctrlWheelZoomsPlainWheelScrolls()
    {
        ImageView &v = view();
        QSignalSpy userZoomed(&v, &ImageView::userZoomed);
        const QPoint mouse(100, 80);
        const QPointF under = v.mapToImage(QPointF(mouse));

        // Turning the wheel towards the user scrolls down.
        sendWheel(v.viewport(), mouse, -120, Qt::NoModifier);
        QCOMPARE(v.zoom(), 100.0);
        QVERIFY(v.verticalScrollBar()->value() > 0);
        QCOMPARE(userZoomed.size(), 0);

        v.verticalScrollBar()->setValue(0);
        v.setWheelScrollPercent(10);
        sendWheel(v.viewport(), mouse, -120, Qt::NoModifier);
        // With 10%, one notch moves the bar by a tenth of the viewport height, rounded; for
        // example, a 283-pixel viewport moves it 28.
        QCOMPARE(v.verticalScrollBar()->value(), qRound(v.viewport()->height() * 0.1));
        v.verticalScrollBar()->setValue(0);

        // With Ctrl the wheel zooms about the mouse point and counts as a user zoom.
        sendWheel(v.viewport(), mouse, 120, Qt::ControlModifier);
        QVERIFY(v.zoom() > 100);
        QCOMPARE(userZoomed.size(), 1);
        // The point under the mouse stays under it.
        QVERIFY((v.mapToImage(QPointF(mouse)) - under).manhattanLength() <= 1);
    }

    void keysScroll()
    {
        ImageView &v = view();
        v.setFocus();
        QScrollBar *vbar = v.verticalScrollBar();
        QScrollBar *hbar = v.horizontalScrollBar();
        QTest::keyClick(&v, Qt::Key_Down);
        QTest::keyClick(&v, Qt::Key_Right);
        QVERIFY(vbar->value() > 0);
        QVERIFY(hbar->value() > 0);
        QTest::keyClick(&v, Qt::Key_End);
        // End goes to the maximum of both bars, and Home goes back to 0 on both.
        QCOMPARE(vbar->value(), vbar->maximum());
        QCOMPARE(hbar->value(), hbar->maximum());
        QTest::keyClick(&v, Qt::Key_Home);
        QCOMPARE(vbar->value(), 0);
        QCOMPARE(hbar->value(), 0);
    }

    // ---- The tool ----

    // The tool gets the mouse first; a press it leaves is the view's (a drag pans).
    void toolTakesTheMouseFirst()
    {
        ImageView &v = view();
        RecordingTool tool;
        // The tool takes presses in the left half only, x below 200.
        tool.takes = QRect(0, 0, 200, 300);
        v.setTool(&tool);
        QCOMPARE(v.tool(), &tool);
        QCOMPARE(tool.events, QStringList{ "activated" });
        // While a tool is set, the viewport cursor comes from the tool's cursor().
        QCOMPARE(v.viewport()->cursor().shape(), Qt::CrossCursor);

        tool.events.clear();
        drag(v.viewport(), QPoint(150, 150), QPoint(50, 100));
        // The press at x 150 is the tool's, so it also gets both moves and the release, and the
        // view does not pan.
        QCOMPARE(tool.events, QStringList({ "press", "move", "move", "release" }));
        QCOMPARE(v.horizontalScrollBar()->value(), 0);
        QCOMPARE(v.verticalScrollBar()->value(), 0);

        tool.events.clear();
        drag(v.viewport(), QPoint(300, 200), QPoint(250, 170));
        // The press at x 300 is declined, so the tool sees only that press and the view pans by
        // the drag: 50 right and 30 down at 100%.
        QCOMPARE(tool.events, QStringList{ "press" });
        QCOMPARE(v.horizontalScrollBar()->value(), 50);
        QCOMPARE(v.verticalScrollBar()->value(), 30);

        // Moves with no button down are the tool's hover.
        tool.events.clear();
        QTest::mouseMove(v.viewport(), QPoint(20, 20));
        QCOMPARE(tool.events, QStringList{ "hover" });
    }

    // Keys reach the tool first; what it leaves still scrolls. It paints over the photo.
    void toolGetsKeysAndPaints()
    {
        ImageView &v = view();
        // Scrolled first so that Home has a change to undo.
        v.horizontalScrollBar()->setValue(40);
        RecordingTool tool;
        v.setTool(&tool);
        v.setFocus();
        tool.events.clear();
        QTest::keyClick(&v, Qt::Key_Escape);
        QTest::keyClick(&v, Qt::Key_Home);
        // The tool sees both keys and both directions, but takes only Escape; Home still reaches
        // the view.
        QCOMPARE(tool.events,
            QStringList({ "key press Escape", "key release Escape", "key press Home", "key release Home" }));
        QCOMPARE(v.horizontalScrollBar()->value(), 0);

        const QImage shot = v.viewport()->grab().toImage();
        // The tool paints after the photo, so its red square covers the photo at (2, 2).
        QCOMPARE(QColor(shot.pixel(2, 2)), QColor(Qt::red));
    }

    // The tool hears of new images, is told to drop its drawing, and leaves the view cleanly.
    void toolLifetime()
    {
        ImageView &v = view();
        auto tool = std::make_unique<RecordingTool>();
        v.setTool(tool.get());
        tool->events.clear();
        // A mirrored copy has the same size and counts as an edit; 600 x 800 is another size;
        // removeAllObjects asks the tool to clear its drawing.
        v.setImage(gradientImage(800, 600).mirrored());
        v.setImage(gradientImage(600, 800));
        v.removeAllObjects();
        QCOMPARE(tool->events, QStringList({ "replaced, same size", "replaced, other size", "clear" }));

        tool->events.clear();
        RecordingTool other;
        v.setTool(&other);
        // Installing another tool deactivates the previous one and clears its view().
        QCOMPARE(tool->events, QStringList{ "deactivated" });
        QVERIFY(!tool->view());
        QCOMPARE(other.view(), &v);
        // Without a tool a drag is the view's own again.
        v.setTool(nullptr);
        v.setMouseMode(ImageView::Hand);
        // With no tool the viewport cursor follows the mouse mode again.
        QCOMPARE(v.viewport()->cursor().shape(), Qt::OpenHandCursor);

        v.setTool(tool.get());
        // The tool is destroyed while still installed; the view must drop it, and the next drag
        // pans instead of reaching it.
        tool.reset();
        QVERIFY(!v.tool());
        drag(v.viewport(), QPoint(200, 200), QPoint(150, 170));
        QVERIFY(v.horizontalScrollBar()->value() > 0);
    }

    void handModeScrolls()
    {
        ImageView &v = view();
        // Hand is the mode a new view starts in.
        QCOMPARE(v.mouseMode(), ImageView::Hand);
        drag(v.viewport(), QPoint(200, 200), QPoint(150, 170));
        // Dragging 50 left and 30 up moves the bars by the same amounts at 100%.
        QCOMPARE(v.horizontalScrollBar()->value(), 50);
        QCOMPARE(v.verticalScrollBar()->value(), 30);
    }

    void contextMenuOpens()
    {
        ImageView &v = view();
        QMenu menu;
        menu.addAction(QStringLiteral("Fit width"));
        v.setContextMenu(&menu);
        // Sent to the viewport at (20, 20) as a mouse context menu event; the menu must be visible
        // afterwards, and is closed so it does not outlive the test.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), v.viewport()->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(v.viewport(), &event);
        QVERIFY(menu.isVisible());
        menu.close();
    }

    // ---- What the screen shows ----

    void drawnPixels_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("viewportPos");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("tolerance");
        // Columns repeat six white, two black: 3/4 white on average. Reduced
        // photos show that average; sampling the full photo at these zooms
        // would hit only white columns.
        QTest::newRow("100% shows white columns") << 100.0 << QPoint(10, 10) << QColor(Qt::white) << 0;
        // At 100% viewport x is image x, so x 10 (10 mod 8 = 2) falls in a white column and x 14
        // (mod 8 = 6) in a black one.
        QTest::newRow("100% shows black columns") << 100.0 << QPoint(14, 10) << QColor(Qt::black) << 0;
        // 3/4 of 255 is 191.25. At 12.5% each screen pixel covers exactly 8 columns, one full
        // period; at 10% it covers 10, so the tolerance allows for the uneven share.
        QTest::newRow("12.5% averages") << 12.5 << QPoint(200, 150) << QColor(191, 191, 191) << 3;
        QTest::newRow("10% averages") << 10.0 << QPoint(200, 150) << QColor(191, 191, 191) << 3;
        // At 12.5% the photo is only 100 x 75 and does not reach viewport (5, 5), which stays
        // background.
        QTest::newRow("background around a small photo") << 12.5 << QPoint(5, 5) << QColor(Qt::white) << 0;
    }
    void drawnPixels()
    {
        QFETCH(double, zoom);
        QFETCH(QPoint, viewportPos);
        QFETCH(QColor, expected);
        QFETCH(int, tolerance);
        QImage stripes(800, 600, QImage::Format_RGB32);
        for (int y = 0; y < stripes.height(); ++y) {
            for (int x = 0; x < stripes.width(); ++x)
                stripes.setPixel(x, y, x % 8 < 6 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
        ImageView &v = view(stripes);
        v.setZoom(zoom);
        // setZoom keeps the centre, so the bars are reset to look at the photo's top-left corner
        // again.
        v.horizontalScrollBar()->setValue(0);
        v.verticalScrollBar()->setValue(0);
        const QImage shot = v.viewport()->grab().toImage();
        const QColor actual = shot.pixelColor(viewportPos);
        QVERIFY2(std::abs(actual.red() - expected.red()) <= tolerance
                && std::abs(actual.green() - expected.green()) <= tolerance
                && std::abs(actual.blue() - expected.blue()) <= tolerance,
            qPrintable(actual.name()));
    }

    // A white photo on the white background still shows where it ends, and
    // transparent parts lie on a checkerboard instead of melting into the background.
    void photoEdgeAndTransparencyShow()
    {
        QImage white(100, 100, QImage::Format_RGB32);
        white.fill(Qt::white);
        ImageView &v = view(white);
        v.setZoom(100);
        // Positions come from mapFromImage because the small photo is not drawn at the viewport
        // origin.
        const QPoint topLeft = v.mapFromImage(QPointF(0, 0)).toPoint();
        const QPoint bottomRight = v.mapFromImage(QPointF(100, 100)).toPoint();
        QImage shot = v.viewport()->grab().toImage();
        // One pixel outside the left edge must be darker than near-white, so the edge shows even
        // on a white background.
        QVERIFY(qGray(shot.pixel(topLeft + QPoint(-1, 20))) < 250); // the frame
        QVERIFY(qGray(shot.pixel(bottomRight + QPoint(1, -20))) < 250); // the shadow
        QCOMPARE(QColor(shot.pixel(topLeft + QPoint(20, 20))), QColor(Qt::white)); // the photo itself
        QCOMPARE(QColor(shot.pixel(topLeft + QPoint(-30, 20))), QColor(Qt::white)); // the background

        QImage clear(100, 100, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        v.setImage(clear);
        shot = v.viewport()->grab().toImage();
        // Two points 8 pixels apart on the same row of a fully transparent photo; an even fill
        // behind it would give equal colours.
        const QRgb a = shot.pixel(topLeft + QPoint(4, 4));
        const QRgb b = shot.pixel(topLeft + QPoint(12, 4));
        QVERIFY2(a != b, "no checkerboard under transparency");
    }

    // ---- Files ----

    void imageDpi_data()
    {
        QTest::addColumn<int>("dotsPerMeter");
        QTest::addColumn<double>("expected");
        // 11811 dots per metre is 300 dpi, 2835 is 72, and 39 is about 1 dpi, which the view
        // treats as no value and replaces with 96.
        QTest::newRow("300 dpi") << 11811 << 300.0;
        QTest::newRow("72 dpi") << 2835 << 72.0;
        QTest::newRow("1 dpi is noise") << 39 << 96.0;
        QTest::newRow("none stored") << 0 << 96.0;
    }
    void imageDpi()
    {
        QFETCH(int, dotsPerMeter);
        QFETCH(double, expected);
        QTemporaryDir dir;
        QImage image = gradientImage(40, 30);
        // With 0 the image keeps its default resolution and the row still expects 96.
        if (dotsPerMeter > 0) {
            image.setDotsPerMeterX(dotsPerMeter);
            image.setDotsPerMeterY(dotsPerMeter);
        }
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(image.save(path));
        // The view starts with an empty image, so only the loaded file sets the resolution.
        ImageView &v = view(QImage());
        QVERIFY2(v.loadFromFile(path), qPrintable(v.errorString()));
        QCOMPARE(v.imageDpi(), expected);
        QVERIFY(v.screenPpi() > 0);
    }

    void exifOrientationIsApplied()
    {
        QTemporaryDir dir;
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            // Encoded into memory first so the orientation tag can be added to the bytes before
            // they are written to disk.
            QVERIFY(gradientImage(40, 20).save(&buffer, "JPEG"));
        }
        const QString path = dir.filePath(QStringLiteral("turned.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(withExifOrientation6(jpeg));
        file.close();
        ImageView &v = view(QImage());
        QVERIFY2(v.loadFromFile(path), qPrintable(v.errorString()));
        // The stored 40 x 20 photo must load as 20 x 40, so the view turns it as the tag says.
        QCOMPARE(v.image().size(), QSize(20, 40));
    }

    void failedLoadKeepsPreviousImage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        // A null array means no file is created at all; the "empty file" row's "" is empty but not
        // null, so that file exists with no bytes.
        QTest::newRow("missing") << QByteArray() << "missing.jpg";
        QTest::newRow("not an image") << QByteArray("hello, this is text") << "broken.jpg";
        QTest::newRow("empty file") << QByteArray("") << "empty.png";
        // The length is given because the literal contains a zero byte, which would otherwise end
        // it early.
        QTest::newRow("truncated jpeg") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10) << "cut.jpg";
    }
    void failedLoadKeepsPreviousImage()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.png"));
        QVERIFY(gradientImage(30, 20).save(good));
        const QString path = dir.filePath(name);
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        ImageView &v = view(QImage());
        QVERIFY(v.loadFromFile(good));
        RecordingTool tool;
        v.setTool(&tool);
        tool.events.clear();
        // Created after the good load, so only signals from the failed load are counted.
        QSignalSpy changed(&v, &ImageView::imageChanged);

        QVERIFY(!v.loadFromFile(path));
        // The error text must name the file that failed.
        QVERIFY2(v.errorString().contains(name), qPrintable(v.errorString()));
        QCOMPARE(v.image().size(), QSize(30, 20));
        QCOMPARE(v.fileName(), good);
        // The tool keeps what it drew on the photo that stays.
        QVERIFY(tool.events.isEmpty());
        QCOMPARE(changed.size(), 0);
    }

    void fileNameFollowsLoadAndSave()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.png"));
        QVERIFY(gradientImage(30, 20).save(first));
        ImageView &v = view(QImage());
        QVERIFY(v.fileName().isEmpty());
        QVERIFY(v.loadFromFile(first));
        QCOMPARE(v.fileName(), first);

        // A preview made in memory is still the same photo.
        v.setImage(gradientImage(30, 20).mirrored());
        QCOMPARE(v.fileName(), first);

        const QString step = dir.filePath(QStringLiteral("first_1.jpg"));
        // A successful save makes the saved path the current file name.
        QVERIFY2(v.saveToFile(step), qPrintable(v.errorString()));
        QCOMPARE(v.fileName(), step);
        QCOMPARE(QImage(step).size(), QSize(30, 20));

        // Failed saves name the reason and leave the file name alone.
        QVERIFY(!v.saveToFile(dir.filePath(QStringLiteral("notes.txt"))));
        QVERIFY(!v.errorString().isEmpty());
        QVERIFY(!v.saveToFile(dir.filePath(QStringLiteral("no/such/folder/x.png"))));
        QVERIFY(v.errorString().contains(QStringLiteral("x.png")));
        QCOMPARE(v.fileName(), step);

        v.clear();
        QVERIFY(v.fileName().isEmpty());
        QVERIFY(!v.hasImage());
        // With no image the save is refused, and the file saved before keeps its 30 x 20 content.
        QVERIFY(!v.saveToFile(step));
        QCOMPARE(QImage(step).size(), QSize(30, 20));
    }

    void jpegQualityIsUsed()
    {
        QTemporaryDir dir;
        ImageView &v = view(gradientImage(200, 200));
        const QString low = dir.filePath(QStringLiteral("low.jpg"));
        const QString high = dir.filePath(QStringLiteral("high.jpeg"));
        const QString viaSetting = dir.filePath(QStringLiteral("setting.jpg"));
        // An explicit quality overrides the setting; the ".jpeg" extension is also written as
        // JPEG.
        QVERIFY(v.saveToFile(low, 10));
        QVERIFY(v.saveToFile(high, 100));
        v.setJpegQuality(100);
        QVERIFY(v.saveToFile(viaSetting));
        // The image is the 200 x 200 gradient from view(); at 10 it must compress to less than
        // half the size it has at 100.
        QVERIFY(QFileInfo(high).size() > 2 * QFileInfo(low).size());
        // With no quality given the save uses setJpegQuality, so the file matches the explicit 100
        // byte for byte.
        QCOMPARE(QFileInfo(viaSetting).size(), QFileInfo(high).size());
    }

    void replacedImage()
    {
        ImageView &v = view();
        // Zoom and scroll are moved away from their defaults so the test can see that an edit
        // keeps them.
        v.setZoom(200);
        v.horizontalScrollBar()->setValue(30);
        v.verticalScrollBar()->setValue(40);
        RecordingTool tool;
        v.setTool(&tool);
        tool.events.clear();
        // A new version of the same size (an edit step) keeps everything.
        v.setImage(gradientImage(800, 600).mirrored());
        QCOMPARE(tool.events, QStringList{ "replaced, same size" });
        QCOMPARE(v.horizontalScrollBar()->value(), 30);
        QCOMPARE(v.verticalScrollBar()->value(), 40);
        QCOMPARE(v.zoom(), 200.0);

        // Another photo: the tool drops what belonged to the old one, which opens at its middle.
        v.setImage(gradientImage(600, 800));
        QCOMPARE(tool.events.last(), QStringLiteral("replaced, other size"));
        QCOMPARE(v.zoom(), 200.0);
        const QPointF middle = v.mapToImage(QPointF(v.viewport()->width() / 2.0, v.viewport()->height() / 2.0));
        // The other photo is 600 x 800, so its middle is (300, 400), and the 200% zoom carries
        // over.
        QVERIFY((middle - QPointF(300, 400)).manhattanLength() <= 1);
    }

    void fullDiskIsSaidToBeFull_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("edited photo as JPEG") << "beach.jpg";
        QTest::newRow("edited photo as PNG") << "beach.png";
    }
    void fullDiskIsSaidToBeFull()
    {
        QFETCH(QString, name);
        // The volume starts empty so the old file can be written before fill leaves no space.
        SmallVolume volume(SmallVolume::Empty);
        QUILLORA_NEED_VOLUME(volume);
        const QString path = volume.path(name);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the old photo");
        old.close();
        // Once the volume is full, writing the new photo fails partway or at the start.
        volume.fill();
        ImageView &v = view(gradientImage(400, 300));
        QVERIFY(!v.saveToFile(path));
        // The error names the full disk through the message table's DiskFull text.
        QVERIFY2(v.errorString().contains(msg(MessageId::DiskFull)), qPrintable(v.errorString()));
        QVERIFY(old.open(QIODevice::ReadOnly));
        // A failed save must leave the old file's bytes exactly as they were.
        QCOMPARE(old.readAll(), QByteArray("the old photo"));
    }
};

// Q_OBJECT sits in a .cpp, so the moc output is included here for the build to find the class's
// meta-object.
QUILLORA_TEST_CLASS(TestImageView)
#include "tst_imageview.moc"
