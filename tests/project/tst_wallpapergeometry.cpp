#include "project/wallpapergeometry.h"
#include "testregistry.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The phone view promises to show what the wallpaper's photo engine draws.
// Each row is worked out by hand from the engine's arithmetic:
//   converted C: above 8,000,000 pixels each side × 8,000,000 / (W × H), rounded
//   sample: halve (integer) while both halves still cover the screen
//   s = max(sw / Dw, sh / Dh); drawn = D × s; pan = drawn width − sw
//   visible part at the middle page: width sw / s, height sh / s, centred
class TestWallpaperGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void geometry_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("converted");
        QTest::addColumn<int>("sample");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("pan");
        QTest::addColumn<QRectF>("middle");
        QTest::addColumn<bool>("soft");

        // 12e6 px: factor 2/3 -> 2667 × 2000; 1333 < 1080 fails -> n = 1;
        // s = max(0.405, 2400/2000) = 1.2; drawn 3200.4; crop 900 wide at (2667 - 900) / 2.
        QTest::newRow("12 MP landscape on 1080x2400") << QSize(4000, 3000) << QSize(1080, 2400) << QSize(2667, 2000)
                                                      << 1 << 1.2 << 2120.4 << QRectF(883.5, 0, 900, 2000) << true;
        // Unchanged; s = 2400/1080 = 2.2222; drawn 4266.67; crop 486 wide at 717.
        QTest::newRow("full HD landscape") << QSize(1920, 1080) << QSize(1080, 2400) << QSize(1920, 1080) << 1
                                           << 2.222222 << 3186.667 << QRectF(717, 0, 486, 1080) << true;
        // 2000 × 2667; s = max(0.54, 2400/2667 = 0.899888); drawn 1799.78;
        // crop 1080 / 0.899888 = 1200.15 wide at 399.93.
        QTest::newRow("12 MP portrait") << QSize(3000, 4000) << QSize(1080, 2400) << QSize(2000, 2667) << 1 << 0.899888
                                        << 719.775 << QRectF(399.925, 0, 1200.15, 2667) << false;
        // 48e6 px: factor 1/6 -> 1000 × 1333 (the rule shrinks big photos a lot);
        // s = 2400/1333 = 1.80045; crop 599.85 wide at 200.07.
        QTest::newRow("48 MP portrait shrinks below the screen")
            << QSize(6000, 8000) << QSize(1080, 2400) << QSize(1000, 1333) << 1 << 1.800450 << 720.45
            << QRectF(200.075, 0, 599.85, 1333) << true;
        // Exactly 8,000,000 px stays; s = 1.2; drawn 4800; crop 900 at 1550.
        QTest::newRow("exactly 8 MP is kept") << QSize(4000, 2000) << QSize(1080, 2400) << QSize(4000, 2000) << 1 << 1.2
                                              << 3720.0 << QRectF(1550, 0, 900, 2000) << true;
        // 1400 >= 1080 both ways -> n = 2, D = 1400; 700 fails. s = 1080/1400.
        QTest::newRow("the phone decodes at half size") << QSize(2800, 2800) << QSize(1080, 1080) << QSize(2800, 2800)
                                                        << 2 << 0.771429 << 0.0 << QRectF(0, 0, 2800, 2800) << false;
        // Taller than the screen: s = max(1.08, 0.8) = 1.08; drawn 1080 × 3240;
        // y = (2400 - 3240) / 2 = -420 -> crop from 388.89, 2222.22 high.
        QTest::newRow("tall strip is cut at top and bottom")
            << QSize(1000, 3000) << QSize(1080, 2400) << QSize(1000, 3000) << 1 << 1.08 << 0.0
            << QRectF(0, 388.889, 1000, 2222.222) << true;
        // s = 3200/2000 = 1.6; drawn 4267.2.
        QTest::newRow("12 MP on 1440x3200") << QSize(4000, 3000) << QSize(1440, 3200) << QSize(2667, 2000) << 1 << 1.6
                                            << 2827.2 << QRectF(883.5, 0, 900, 2000) << true;
        // s = 2400/50 = 48; crop 22.5 wide at 38.75.
        QTest::newRow("tiny photo") << QSize(100, 50) << QSize(1080, 2400) << QSize(100, 50) << 1 << 48.0 << 3720.0
                                    << QRectF(38.75, 0, 22.5, 50) << true;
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
        QFETCH(bool, soft);

        const WallpaperGeometry g = ComputeWallpaperGeometry(photo, screen);
        QCOMPARE(g.converted, converted);
        QCOMPARE(g.sampleSize, sample);
        QCOMPARE(g.decoded, QSize(converted.width() / sample, converted.height() / sample));
        QVERIFY2(qAbs(g.scale - scale) < 1e-4, qPrintable(QString::number(g.scale, 'f', 6)));
        QVERIFY2(qAbs(g.panPixels - pan) < 0.05, qPrintable(QString::number(g.panPixels, 'f', 3)));
        QCOMPARE(g.soft, soft);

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

    void emptyInputsGiveNoGeometry()
    {
        QVERIFY(!ComputeWallpaperGeometry(QSize(), QSize(1080, 2400)).isValid());
        QVERIFY(!ComputeWallpaperGeometry(QSize(100, 100), QSize()).isValid());
        QVERIFY(ComputeWallpaperGeometry(QSize(100, 100), QSize()).visibleRect(0.5).isNull());
    }

    void sourceSizeReadsTheHeader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.png"));
        QImage(300, 200, QImage::Format_RGB32).save(path);
        QCOMPARE(WallpaperSourceSize(path), QSize(300, 200));
        QCOMPARE(WallpaperSourceSize(dir.filePath(QStringLiteral("missing.jpg"))), QSize());
    }

    void commonScreensStartWithTheDefault()
    {
        const QList<PhoneScreen> &screens = CommonPhoneScreens();
        QVERIFY(screens.size() >= 4);
        QCOMPARE(screens.first().size, QSize(1080, 2400));
        QCOMPARE(screens.first().label, QStringLiteral("1080 × 2400 (20:9)"));
    }

    // The engine's code still does what the rows above assume: the 8,000,000
    // cap, integer halving, cover by the larger ratio and vertical centring.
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
                R"(Ljava/lang/Math;->max\(FF\)F)", R"(const/high16 v\d+, 0x3f000000)" }) {
            QVERIFY2(code.contains(QRegularExpression(QLatin1String(pattern))), pattern);
        }
    }
};

QUILLORA_TEST_CLASS(TestWallpaperGeometry)
#include "tst_wallpapergeometry.moc"
