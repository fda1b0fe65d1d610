#include "project/wallpapergeometry.h"
#include "testregistry.h"

#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(WallpaperSoftness)
Q_DECLARE_METATYPE(FramingFit)

// The phone view promises to show what the wallpaper's photo engine draws.
// Each row is worked out by hand from the engine's arithmetic:
//   converted C: above 8,000,000 pixels each side × sqrt(8,000,000 / (W × H)),
//     rounded, halves to even
//   sample: halve (integer) while both halves still cover the screen
//   s = max(sw / Dw, sh / Dh); drawn = D × s; pan = drawn width − sw
//   visible part at the middle page: width sw / s, height sh / s, centred
//   enlargement: screen / C by the side that grows most (fitted: the side that
//     meets the screen); soft from 1.5 times, by the cap when the photo
//     itself would be enlarged less
class TestWallpaperGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void photoSize_data()
    {
        QTest::addColumn<QSize>("input");
        QTest::addColumn<QSize>("output");
        QTest::newRow("exactly 8 MP keeps its size") << QSize(4000, 2000) << QSize(4000, 2000);
        QTest::newRow("small") << QSize(640, 480) << QSize(640, 480);
        // sqrt(8e6 / 24e6) = 0.57735: 3464.10 × 2309.40.
        QTest::newRow("24 MP") << QSize(6000, 4000) << QSize(3464, 2309);
        // sqrt(2/3): 3265.99 × 2449.49.
        QTest::newRow("12 MP") << QSize(4000, 3000) << QSize(3266, 2449);
        QTest::newRow("12 MP portrait") << QSize(3000, 4000) << QSize(2449, 3266);
        // 10000 × 0.28284 = 2828.43 each way.
        QTest::newRow("100 MP") << QSize(10000, 10000) << QSize(2828, 2828);
        // 4000.0 × 2000.5 (a half, rounded to the even 2000), then 4000 × 2000
        // would be the cap itself, but 4000 × 0.99975 = 3999.0005 rounds to 3999.
        QTest::newRow("one row more shrinks") << QSize(4000, 2001) << QSize(3999, 2000);
        // Scaled sizes around the cap: 3199.93 × 2500.05 round to 3200 × 2500,
        // the cap itself, which is kept whole.
        QTest::newRow("scaled exactly onto the cap") << QSize(6401, 5001) << QSize(3200, 2500);
        QTest::newRow("halved exactly onto the cap") << QSize(8000, 4000) << QSize(4000, 2000);
        // 3998.0015 × 2000.9998 round to 3998 × 2001 = 7,999,998: under the
        // cap, so no side gives up a pixel.
        QTest::newRow("rounded to just under the cap") << QSize(4000, 2002) << QSize(3998, 2001);
        // sqrt(1/8): 56568.54 × 141.42.
        QTest::newRow("a 400:1 strip") << QSize(160000, 400) << QSize(56569, 141);
        // 2001.75 × 3996.50 round up both ways to 2002 × 3997 = 8,001,994;
        // the longer side gives up a pixel: 2002 × 3996 = 7,999,992.
        QTest::newRow("over after rounding, the longer side gives") << QSize(2003, 3999) << QSize(2002, 3996);
    }
    void photoSize()
    {
        QFETCH(QSize, input);
        QFETCH(QSize, output);
        const QSize size = wallpaperPhotoSize(input);
        QCOMPARE(size, output);
        QVERIFY(qint64(size.width()) * size.height() <= kWallpaperPixelCap);
    }

    // Over a sweep of shapes and sizes the rule never goes over the cap,
    // keeps the shape, and leaves at most a sliver of the cap unused.
    void photoSizeStaysAtTheCap()
    {
        for (int w = 2001; w <= 20000; w += 997) {
            for (int h = 1001; h <= 16000; h += 509) {
                const QSize in(w, h);
                const QSize out = wallpaperPhotoSize(in);
                const qint64 pixels = qint64(out.width()) * out.height();
                if (qint64(w) * h <= kWallpaperPixelCap) {
                    QCOMPARE(out, in);
                    continue;
                }
                QVERIFY2(pixels <= kWallpaperPixelCap, qPrintable(QStringLiteral("%1x%2").arg(w).arg(h)));
                QVERIFY2(pixels >= kWallpaperPixelCap - out.width() - out.height(),
                    qPrintable(QStringLiteral("%1x%2 -> %3").arg(w).arg(h).arg(pixels)));
                const double shape = double(out.width()) / out.height() / (double(w) / h);
                QVERIFY2(qAbs(shape - 1) < 2.0 / qMin(out.width(), out.height()),
                    qPrintable(QStringLiteral("%1x%2 -> %3x%4").arg(w).arg(h).arg(out.width()).arg(out.height())));
            }
        }
    }

    void geometry_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("converted");
        QTest::addColumn<int>("sample");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("pan");
        QTest::addColumn<QRectF>("middle");
        QTest::addColumn<WallpaperSoftness>("softness");
        const auto sharp = WallpaperSoftness::Sharp;
        const auto small = WallpaperSoftness::SmallPhoto;
        const auto cap = WallpaperSoftness::PixelCap;

        // 3266 × 2449; 1633 < 1080 fails -> n = 1; s = max(0.33, 2400/2449 = 0.979992);
        // drawn 3200.65; crop 1080 / s = 1102.05 wide at (3266 - 1102.05) / 2.
        QTest::newRow("12 MP landscape on 1080x2400")
            << QSize(4000, 3000) << QSize(1080, 2400) << QSize(3266, 2449) << 1 << 0.979992 << 2120.653
            << QRectF(1081.975, 0, 1102.05, 2449) << sharp;
        // Unchanged; s = 2400/1080 = 2.2222; drawn 4266.67; crop 486 wide at 717.
        QTest::newRow("full HD landscape") << QSize(1920, 1080) << QSize(1080, 2400) << QSize(1920, 1080) << 1
                                           << 2.222222 << 3186.667 << QRectF(717, 0, 486, 1080) << small;
        // 2449 × 3266; s = max(0.441, 2400/3266 = 0.734844); drawn 1799.63;
        // crop 1080 / 0.734844 = 1469.7 wide at 489.65.
        QTest::newRow("12 MP portrait") << QSize(3000, 4000) << QSize(1080, 2400) << QSize(2449, 3266) << 1 << 0.734844
                                        << 719.633 << QRectF(489.65, 0, 1469.7, 3266) << sharp;
        // 48e6 px: sqrt(1/6) -> the same 2449 × 3266 as 12 MP: as many pixels as the cap allows.
        QTest::newRow("48 MP portrait keeps the cap's pixels")
            << QSize(6000, 8000) << QSize(1080, 2400) << QSize(2449, 3266) << 1 << 0.734844 << 719.633
            << QRectF(489.65, 0, 1469.7, 3266) << sharp;
        // Exactly 8,000,000 px stays; s = 1.2 (too little to see); drawn 4800; crop 900 at 1550.
        QTest::newRow("exactly 8 MP is kept") << QSize(4000, 2000) << QSize(1080, 2400) << QSize(4000, 2000) << 1 << 1.2
                                              << 3720.0 << QRectF(1550, 0, 900, 2000) << sharp;
        // 1400 >= 1080 both ways -> n = 2, D = 1400; 700 fails. s = 1080/1400.
        QTest::newRow("the phone decodes at half size") << QSize(2800, 2800) << QSize(1080, 1080) << QSize(2800, 2800)
                                                        << 2 << 0.771429 << 0.0 << QRectF(0, 0, 2800, 2800) << sharp;
        // Taller than the screen: s = max(1.08, 0.8) = 1.08; drawn 1080 × 3240;
        // y = (2400 - 3240) / 2 = -420 -> crop from 388.89, 2222.22 high.
        QTest::newRow("tall strip is cut at top and bottom")
            << QSize(1000, 3000) << QSize(1080, 2400) << QSize(1000, 3000) << 1 << 1.08 << 0.0
            << QRectF(0, 388.889, 1000, 2222.222) << sharp;
        // s = 3200/2449 = 1.306656, under 1.5: sharp; drawn 4267.54.
        QTest::newRow("12 MP on 1440x3200") << QSize(4000, 3000) << QSize(1440, 3200) << QSize(3266, 2449) << 1
                                            << 1.306656 << 2827.538 << QRectF(1081.975, 0, 1102.05, 2449) << sharp;
        // s = 2400/50 = 48; crop 22.5 wide at 38.75.
        QTest::newRow("tiny photo") << QSize(100, 50) << QSize(1080, 2400) << QSize(100, 50) << 1 << 48.0 << 3720.0
                                    << QRectF(38.75, 0, 22.5, 50) << small;
        // The cap's 2309 rows fall short of the tablet's 2560, but by 1.11
        // times, which nobody sees. crop 1600 / s = 1443.13 wide at 1010.44.
        QTest::newRow("24 MP on a 1600x2560 tablet, a little under the cap")
            << QSize(6000, 4000) << QSize(1600, 2560) << QSize(3464, 2309) << 1 << 1.108705 << 2240.554
            << QRectF(1010.437, 0, 1443.125, 2309) << sharp;
        // 12.2 MP: sqrt(8e6 / 12166656) = 0.81089 -> 3464.1 × 2309.4; 2309 < 2400 by 4 %.
        QTest::newRow("4272x2848 on 1080x2400, 4 % under the cap")
            << QSize(4272, 2848) << QSize(1080, 2400) << QSize(3464, 2309) << 1 << 1.039411 << 2520.520
            << QRectF(1212.475, 0, 1039.05, 2309) << sharp;
        // 50 MP panorama: factor 0.4 -> 8000 × 1000; s = 2.4; pan 19200 - 1080.
        QTest::newRow("panorama, soft by the cap") << QSize(20000, 2500) << QSize(1080, 2400) << QSize(8000, 1000) << 1
                                                   << 2.4 << 18120.0 << QRectF(3775, 0, 450, 1000) << cap;
    }

    void geometry()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, screen);
        QFETCH(QSize, converted);
        QFETCH(int, sample);
        QFETCH(double, scale);
        QFETCH(double, pan);
        QFETCH(QRectF, middle);
        QFETCH(WallpaperSoftness, softness);

        const WallpaperGeometry g = computeWallpaperGeometry(photo, screen);
        QCOMPARE(g.converted, converted);
        QCOMPARE(g.sampleSize, sample);
        QCOMPARE(g.decoded, QSize(converted.width() / sample, converted.height() / sample));
        QVERIFY2(qAbs(g.scale - scale) < 1e-4, qPrintable(QString::number(g.scale, 'f', 6)));
        QVERIFY2(qAbs(g.panPixels - pan) < 0.05, qPrintable(QString::number(g.panPixels, 'f', 3)));
        QCOMPARE(g.softness, softness);
        QCOMPARE(g.soft, softness != WallpaperSoftness::Sharp);

        const QRectF visible = g.visibleRect(0.5);
        const auto near = [](double a, double b) { return qAbs(a - b) < 0.05; };
        QVERIFY2(near(visible.x(), middle.x()) && near(visible.y(), middle.y()) && near(visible.width(), middle.width())
                && near(visible.height(), middle.height()),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(visible.x())
                           .arg(visible.y())
                           .arg(visible.width())
                           .arg(visible.height())));

        // The screen is always covered: no bar at any page.
        for (const double offset : { 0.0, 0.5, 1.0 }) {
            const QRectF drawnRect = g.drawnRect(offset);
            QVERIFY(drawnRect.left() <= 0.01 && drawnRect.top() <= 0.01);
            QVERIFY(drawnRect.right() >= screen.width() - 0.01 && drawnRect.bottom() >= screen.height() - 0.01);
        }
        // Across the pages the screen shows the photo from its left edge to its right edge.
        if (pan > 0) {
            QVERIFY(near(g.visibleRect(0).left(), 0));
            QVERIFY(near(g.visibleRect(1).right(), converted.width()));
        } else {
            QCOMPARE(g.visibleRect(0), g.visibleRect(1));
        }
    }

    // A framed photo: the middle page shows its focus as far as the photo
    // allows, the first and last pages its edges; a fitted one shows whole,
    // centred on every page. The rows (tests/data/framedphotos.txt) are
    // the wallpaper's own test's too (WallpaperRun, "framing"), which draws
    // them on the phone's side from the same images.xml attributes and reads
    // the pixels: here the attributes are read as a project's are.
    void framedGeometry_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("bars");
        QTest::addColumn<QList<QRectF>>("pages");
        QTest::addColumn<QString>("attributes");
        QFile file(QStringLiteral(QUILLORA_TESTS_SOURCE "data/framedphotos.txt"));
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
        const auto size = [](const QString &text) {
            const QStringList parts = text.split(QLatin1Char('x'));
            return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
        };
        int rows = 0;
        int number = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            ++number;
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // Six fields, then the attributes (the rest of the line, perhaps none).
            static const QRegularExpression row(
                QStringLiteral(R"(^(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*(.*)$)"));
            const QRegularExpressionMatch m = row.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(QStringLiteral("line %1: %2").arg(number).arg(line)));
            QList<QRectF> pages;
            for (int i = 4; i <= 6; ++i) {
                const QStringList v = m.captured(i).split(QLatin1Char(','));
                QVERIFY2(v.size() == 4, qPrintable(QStringLiteral("line %1").arg(number)));
                pages << QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
            }
            QTest::addRow("line %d: %s", number, qPrintable(line.simplified()))
                << size(m.captured(1)) << size(m.captured(2)) << m.captured(3) << pages << m.captured(7);
            ++rows;
        }
        QVERIFY(rows >= 20);
    }
    void framedGeometry()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, screen);
        QFETCH(QString, bars);
        QFETCH(QList<QRectF>, pages);
        QFETCH(QString, attributes);
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral("<imageInfo %1/>").arg(attributes)));
        const PhotoFraming framing = PhotoFraming::fromAttributes(document.documentElement(), QStringLiteral("row"));
        if (bars == QLatin1String("-")) {
            QCOMPARE(framing.fit, FramingFit::Fill);
        } else {
            QCOMPARE(framing.fit, FramingFit::Fit);
            QCOMPARE(framing.barColour.isValid() ? framing.barColour.name() : QStringLiteral("blur"), bars);
        }
        const WallpaperGeometry g =
            computeWallpaperGeometry(photo, screen, QPointF(framing.focusX, framing.focusY), framing.fit);
        const auto near = [](double a, double b) { return qAbs(a - b) < 0.01; };
        const double offsets[] = { 0.0, 0.5, 1.0 };
        for (int i = 0; i < 3; ++i) {
            const QRectF drawn = g.drawnRect(offsets[i]);
            const QRectF &expected = pages[i];
            QVERIFY2(near(drawn.x(), expected.x()) && near(drawn.y(), expected.y())
                    && near(drawn.width(), expected.width()) && near(drawn.height(), expected.height()),
                qPrintable(QStringLiteral("page %1: %2, %3, %4 × %5")
                               .arg(offsets[i])
                               .arg(drawn.x())
                               .arg(drawn.y())
                               .arg(drawn.width())
                               .arg(drawn.height())));
            if (framing.fit == FramingFit::Fill) {
                // Never a bar.
                QVERIFY(drawn.left() <= 0.01 && drawn.top() <= 0.01);
                QVERIFY(drawn.right() >= screen.width() - 0.01 && drawn.bottom() >= screen.height() - 0.01);
            } else {
                // Whole, inside the screen.
                QVERIFY(drawn.left() >= -0.01 && drawn.top() >= -0.01);
                QVERIFY(drawn.right() <= screen.width() + 0.01 && drawn.bottom() <= screen.height() + 0.01);
            }
        }
    }

    // A fitted photo shows whole, centred, with bars where its shape differs
    // from the screen's, on every page and whatever its focus:
    //   s = min(sw / w, sh / h); x = (sw − w × s) / 2; y = (sh − h × s) / 2
    // and the focal points that move a filled photo's frame reach from half
    // the screen to the photo's end less half the screen.
    void fittedGeometry_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRectF>("drawn");
        QTest::addColumn<bool>("soft");
        QTest::addColumn<int>("sample");
        // The bars' blurred copy: D halved until neither side is over 64.
        QTest::addColumn<QSize>("blurred");
        // 3000 × 2000 on 1080 × 2400: 1080 × 720, bars of 840 above and
        // below; decoded at half (1500 reaches the width, 750 would not),
        // s = 0.72.
        QTest::newRow("landscape on a phone")
            << QSize(3000, 2000) << QSize(1080, 2400) << QRectF(0, 840, 1080, 720) << false << 2 << QSize(46, 31);
        // 2000 × 4000 on 1080 × 2400: s = 0.54, 1080 × 2160.
        QTest::newRow("portrait on a phone")
            << QSize(2000, 4000) << QSize(1080, 2400) << QRectF(0, 120, 1080, 2160) << false << 1 << QSize(31, 62);
        // 2000 × 4000 on 1600 × 2560: s = 0.64, 1280 × 2560, bars of 160 at the sides.
        QTest::newRow("portrait on a tablet")
            << QSize(2000, 4000) << QSize(1600, 2560) << QRectF(160, 0, 1280, 2560) << false << 1 << QSize(31, 62);
        // 800 × 600 on 1080 × 2400: s = 1.35, enlarged too little to see.
        QTest::newRow("small photo") << QSize(800, 600) << QSize(1080, 2400) << QRectF(0, 795, 1080, 810) << false << 1
                                     << QSize(50, 37);
        // 640 × 480: s = 1.6875: soft.
        QTest::newRow("smaller photo") << QSize(640, 480) << QSize(1080, 2400) << QRectF(0, 795, 1080, 810) << true << 1
                                       << QSize(40, 30);
        // 6000 × 800 on 1080 × 2400: decoded at a quarter, 1500 × 200,
        // s = 0.72, 1080 × 144.
        QTest::newRow("panorama") << QSize(6000, 800) << QSize(1080, 2400) << QRectF(0, 1128, 1080, 144) << false << 4
                                  << QSize(46, 6);
    }
    void fittedGeometry()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, screen);
        QFETCH(QRectF, drawn);
        QFETCH(bool, soft);
        QFETCH(int, sample);
        QFETCH(QSize, blurred);
        const WallpaperGeometry g = computeWallpaperGeometry(photo, screen, QPointF(0.1, 0.9), FramingFit::Fit);
        QCOMPARE(g.sampleSize, sample);
        QCOMPARE(g.blurred, blurred);
        QVERIFY(computeWallpaperGeometry(photo, screen).blurred.isEmpty());
        const auto near = [](const QRectF &a, const QRectF &b) {
            return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01 && qAbs(a.width() - b.width()) < 0.01
                && qAbs(a.height() - b.height()) < 0.01;
        };
        for (double offset : { 0.0, 0.5, 1.0 }) {
            const QRectF r = g.drawnRect(offset);
            QVERIFY2(near(r, drawn),
                qPrintable(QStringLiteral("page %1: %2, %3, %4 × %5")
                               .arg(offset)
                               .arg(r.x())
                               .arg(r.y())
                               .arg(r.width())
                               .arg(r.height())));
        }
        QCOMPARE(g.panPixels, 0.0);
        QCOMPARE(g.soft, soft);
        // The screen shows the whole photo, and the focus moves nothing.
        QVERIFY(near(g.visibleRect(0.5), QRectF(QPointF(0, 0), QSizeF(g.converted))));
        QCOMPARE(g.focusRange(), QRectF(0.5, 0.5, 0, 0));
    }

    void focusRangeKeepsTheFrameOnThePhoto_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRectF>("range");
        // Drawn 3600 × 2400: 1080 / 7200 = 0.15 from either side, nothing up and down.
        QTest::newRow("landscape on a phone")
            << QSize(3000, 2000) << QSize(1080, 2400) << QRectF(QPointF(0.15, 0.5), QPointF(0.85, 0.5));
        // Drawn 1080 × 3240: 2400 / 6480 from top and bottom.
        QTest::newRow("tall photo") << QSize(1000, 3000) << QSize(1080, 2400)
                                    << QRectF(QPointF(0.5, 2400.0 / 6480), QPointF(0.5, 1 - 2400.0 / 6480));
        QTest::newRow("the screen's own shape") << QSize(1080, 2400) << QSize(1080, 2400) << QRectF(0.5, 0.5, 0, 0);
    }
    void focusRangeKeepsTheFrameOnThePhoto()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, screen);
        QFETCH(QRectF, range);
        const WallpaperGeometry g = computeWallpaperGeometry(photo, screen);
        const QRectF r = g.focusRange();
        const auto near = [](double a, double b) { return qAbs(a - b) < 1e-4; };
        QVERIFY2(near(r.left(), range.left()) && near(r.right(), range.right()) && near(r.top(), range.top())
                && near(r.bottom(), range.bottom()),
            qPrintable(QStringLiteral("%1..%2, %3..%4").arg(r.left()).arg(r.right()).arg(r.top()).arg(r.bottom())));
        // At the range's corners the frame touches the photo's edges; moved
        // beyond, the focus stays at the corner.
        for (const QPointF &corner : { r.topLeft(), r.bottomRight() }) {
            const WallpaperGeometry at = computeWallpaperGeometry(photo, screen, corner);
            const QRectF shown = at.visibleRect(0.5);
            QVERIFY(shown.left() > -0.5 && shown.top() > -0.5);
            QVERIFY(shown.right() < at.converted.width() + 0.5 && shown.bottom() < at.converted.height() + 0.5);
            const QPointF beyond = movedFocus(at, (corner - QPointF(0.5, 0.5)) * 10);
            QVERIFY(near(beyond.x(), corner.x()) && near(beyond.y(), corner.y()));
        }
    }

    // The mark of a soft photo is for what a person sees on a 6-inch phone:
    // an enlargement from 1.5 times; never a photo the phone shows at or
    // below its size, whether it fills the screen or is fitted whole.
    void softFromOneAndAHalfTimes_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<FramingFit>("fit");
        QTest::addColumn<double>("enlargement");
        QTest::addColumn<bool>("soft");
        const auto fill = FramingFit::Fill;
        const auto fit = FramingFit::Fit;
        // On 1080 × 2400; filling, the side that grows most counts.
        QTest::newRow("fill, just under") << QSize(721, 1601) << fill << 2400.0 / 1601 << false;
        QTest::newRow("fill, at") << QSize(720, 1600) << fill << 1.5 << true;
        QTest::newRow("fill, just over") << QSize(719, 1600) << fill << 1080.0 / 719 << true;
        QTest::newRow("fill, wide, its height just under") << QSize(4000, 1601) << fill << 2400.0 / 1601 << false;
        QTest::newRow("fill, wide, its height just over") << QSize(4000, 1599) << fill << 2400.0 / 1599 << true;
        QTest::newRow("fill, at its size") << QSize(1080, 2400) << fill << 1.0 << false;
        QTest::newRow("fill, 4 % under the cap") << QSize(4272, 2848) << fill << 2400.0 / 2309 << false;
        // Fitted, the side that meets the screen counts.
        QTest::newRow("fit, just under") << QSize(721, 1601) << fit << 1080.0 / 721 << false;
        QTest::newRow("fit, at") << QSize(720, 1600) << fit << 1.5 << true;
        QTest::newRow("fit, just over") << QSize(719, 1599) << fit << 2400.0 / 1599 << true;
        QTest::newRow("fit, wide, shown at its size") << QSize(1080, 600) << fit << 1.0 << false;
        QTest::newRow("fit, wide, shown smaller") << QSize(4000, 600) << fit << 1080.0 / 4000 << false;
        QTest::newRow("fit, small both ways") << QSize(700, 300) << fit << 1080.0 / 700 << true;
    }
    void softFromOneAndAHalfTimes()
    {
        QFETCH(QSize, photo);
        QFETCH(FramingFit, fit);
        QFETCH(double, enlargement);
        QFETCH(bool, soft);
        const WallpaperGeometry g = computeWallpaperGeometry(photo, QSize(1080, 2400), QPointF(0.5, 0.5), fit);
        QVERIFY2(qAbs(g.enlargement - enlargement) < 1e-9, qPrintable(QString::number(g.enlargement, 'f', 6)));
        QCOMPARE(g.soft, soft);
        QCOMPARE(g.softness != WallpaperSoftness::Sharp, soft);
        // The same photo filling the screen is never sharper than fitted whole.
        if (fit == FramingFit::Fit && soft)
            QVERIFY(computeWallpaperGeometry(photo, QSize(1080, 2400)).soft);
    }

    void emptyInputsGiveNoGeometry()
    {
        QVERIFY(!computeWallpaperGeometry(QSize(), QSize(1080, 2400)).isValid());
        QVERIFY(!computeWallpaperGeometry(QSize(100, 100), QSize()).isValid());
        QVERIFY(computeWallpaperGeometry(QSize(100, 100), QSize()).visibleRect(0.5).isNull());
    }

    void sourceSizeReadsTheHeader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        QImage(300, 200, QImage::Format_RGB32).save(path);
        QCOMPARE(wallpaperSourceSize(path), QSize(300, 200));
        QCOMPARE(wallpaperSourceSize(dir.filePath(QStringLiteral("missing.jpg"))), QSize());
    }

    void commonScreensStartWithTheDefault()
    {
        const QList<PhoneScreen> &screens = commonPhoneScreens();
        QVERIFY(screens.size() >= 4);
        QCOMPARE(screens.first().size, QSize(1080, 2400));
        QCOMPARE(screens.first().label, QStringLiteral("1080 × 2400 (20:9)"));
        QVERIFY(screens.first().listText().startsWith(screens.first().label));
        // Every size names phones that have it, and each size is listed once.
        QSet<QSize> sizes;
        for (const PhoneScreen &screen : screens) {
            QVERIFY2(!screen.examples.isEmpty(), qPrintable(screen.label));
            QVERIFY2(screen.listText().contains(screen.examples), qPrintable(screen.listText()));
            QVERIFY(screen.size.width() < screen.size.height());
            sizes.insert(screen.size);
        }
        QCOMPARE(sizes.size(), screens.size());
    }

    // The engine's code still does what the rows above assume: the 8,000,000
    // cap, integer halving, cover by the larger ratio (fit by the smaller)
    // and vertical centring.
    // A change of its arithmetic has to come with a change here.
    void engineStillUsesThisArithmetic()
    {
        // The engine draws (GlimsetService$PhotoEngine) and its decoder
        // thread chooses the sample size (GlimsetService$Decode).
        QString code;
        for (const char *name : { "GlimsetService$PhotoEngine.smali", "GlimsetService$Decode.smali" }) {
            QFile file(QStringLiteral(QUILLORA_TESTS_SOURCE "../android/template/smali/com/lumra/glimset/")
                + QLatin1String(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            code += QString::fromUtf8(file.readAll());
        }
        for (const char *pattern :
            { R"(0x7a1200)", R"(div-int/lit8 v\d+, v\d+, 0x2)", R"(mul-int/lit8 v\d+, v\d+, 0x2)",
                R"(Ljava/lang/Math;->max\(FF\)F)", R"(Ljava/lang/Math;->min\(FF\)F)",
                R"(const/high16 v\d+, 0x3f000000)", R"(->place\(FFF\)F)", R"(cmpl-float v\d+, v\d+, v\d+)" }) {
            QVERIFY2(code.contains(QRegularExpression(QLatin1String(pattern))), pattern);
        }
    }
};

QUILLORA_TEST_CLASS(TestWallpaperGeometry)
#include "tst_wallpapergeometry.moc"
