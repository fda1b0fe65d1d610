/*
 * Tests the ImageOps editing functions with Qt Test. Each private slot is one test, and a slot
 * ending in _data fills a table that its namesake reads row by row through QFETCH. Helpers in the
 * anonymous namespace build the inputs: exact pixel grids, flat fills, a vertical step edge, and
 * seeded noise that comes out the same on every call. pixelsOf flattens a result for comparison
 * and forces full alpha on it. Several tests recompute the stated arithmetic here independently
 * and demand exact agreement: the grey weights, the Sobel magnitude with its entropy cut-off, and
 * the sharpener's 5 x 5 blur. Others check geometric properties of turns, straightening and
 * cropping.
 */
#include "editing/imageops.h"
#include "testregistry.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <functional>

using Pixels = QVector<QRgb>;

namespace {

// An RGB32 image from its pixels, row by row.
QImage makeImage(int width, int height, const Pixels &pixels)
{
    // Opaque format. Pixels must hold width * height entries, read row-major at index y * width +
    // x. The OR with 0xff000000 gives full alpha, so bare colour values such as the labels a..f
    // can be passed.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, pixels.at(y * width + x) | 0xff000000u);
    return image;
}

// Flattens in the same row-major order that makeImage reads. Alpha is forced to 255 on every
// pixel, so comparisons made through this helper ignore alpha; tests that care about alpha read
// pixel() directly.
Pixels pixelsOf(const QImage &image)
{
    Pixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            pixels << (image.pixel(x, y) | 0xff000000u);
    return pixels;
}

QRgb grey(int level)
{
    return qRgb(level, level, level);
}

QImage filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Left half dark, right half light: a vertical step edge between columns 3 and 4.
QImage stepEdge(int dark, int light)
{
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, grey(x < 4 ? dark : light));
    return image;
}

QImage noise(int width, int height)
{
    // The fixed seed 7 makes every call of the same size yield the same pixels. Tests can call
    // noise twice and expect equal images, and failures repeat from run to run. The colour bits
    // are random and alpha is forced opaque.
    QRandomGenerator random(7);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return image;
}

// The pixel labels a..f of a 3 x 2 image, for following pixels through turns and flips.
const QRgb a = 0x010101, b = 0x020202, c = 0x030303, d = 0x040404, e = 0x050505, f = 0x060606;

} // namespace

class TestImageOps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void greyLevels_data()
    {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<int>("expected");
        QTest::newRow("white") << qRgb(255, 255, 255) << 255;
        QTest::newRow("black") << qRgb(0, 0, 0) << 0;
        // A channel of 100 on its own exposes its weight per hundred: 21 for red, 71 for green and
        // 8 for blue. These sum to 100, so white stays at 255.
        QTest::newRow("red weight") << qRgb(100, 0, 0) << 21;
        QTest::newRow("green weight") << qRgb(0, 100, 0) << 71;
        QTest::newRow("blue weight") << qRgb(0, 0, 100) << 8;
        QTest::newRow("division truncates") << qRgb(10, 20, 30) << 18; // 1870 / 100
        QTest::newRow("below one") << qRgb(0, 1, 0) << 0; // 71 / 100
    }
    void greyLevels()
    {
        QFETCH(QRgb, pixel);
        QFETCH(int, expected);
        QCOMPARE(ImageOps::greyLevel(pixel), expected);
        // grayscale must put the same level that greyLevel gives into all three channels. The
        // expected value carries full alpha because an RGB32 pixel reads back opaque.
        const QImage result = ImageOps::grayscale(makeImage(1, 1, { pixel }));
        QCOMPARE(result.pixel(0, 0), grey(expected) | 0xff000000u);
    }

    void grayscaleKeepsAlphaAndConvertsFormats()
    {
        // Format_ARGB32 stores colour unpremultiplied, so a pixel with alpha 0 still carries
        // colour. This lets the test see that grayscale converts that colour (blue 100 becomes
        // level 8) and leaves the alpha at 0.
        QImage translucent(2, 1, QImage::Format_ARGB32);
        translucent.setPixel(0, 0, qRgba(100, 0, 0, 128));
        translucent.setPixel(1, 0, qRgba(0, 0, 100, 0));
        const QImage result = ImageOps::grayscale(translucent);
        QCOMPARE(result.format(), QImage::Format_ARGB32);
        QCOMPARE(result.pixel(0, 0), qRgba(21, 21, 21, 128));
        QCOMPARE(result.pixel(1, 0), qRgba(8, 8, 8, 0));

        // A 24-bit format without alpha. The result is expected in RGB32 rather than in the
        // input's format, with green 100 giving level 71.
        QImage packed(1, 1, QImage::Format_RGB888);
        packed.setPixel(0, 0, qRgb(0, 100, 0));
        const QImage opaque = ImageOps::grayscale(packed);
        QCOMPARE(opaque.format(), QImage::Format_RGB32);
        QCOMPARE(opaque.pixel(0, 0), qRgb(71, 71, 71));
    }

    void alphaIsCarriedOver_data()
    {
        // Each row wraps one operation as a single-argument function. threshold with -1 takes the
        // path that chooses its own level, not a fixed level.
        QTest::addColumn<std::function<QImage(const QImage &)>>("operation");
        using Op = std::function<QImage(const QImage &)>;
        QTest::newRow("contrast") << Op([](const QImage &i) { return ImageOps::contrast(i, 2); });
        QTest::newRow("brightness") << Op([](const QImage &i) { return ImageOps::brightness(i, 2); });
        QTest::newRow("threshold") << Op([](const QImage &i) { return ImageOps::threshold(i, -1); });
        QTest::newRow("edge detect") << Op(ImageOps::edgeDetect);
        QTest::newRow("auto sharpen") << Op([](const QImage &i) { return ImageOps::autoSharpen(i); });
    }
    void alphaIsCarriedOver()
    {
        QFETCH(std::function<QImage(const QImage &)>, operation);
        // Alpha x * 32 + y differs at every pixel and stays within 0..231, so an alpha channel
        // that was swapped, blurred or reset shows up. The noise colour underneath keeps the
        // colour operations working on varied values.
        QImage input = noise(8, 8).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                input.setPixel(x, y, (input.pixel(x, y) & 0xffffffu) | (uint(x * 32 + y) << 24));
        const QImage result = operation(input);
        QCOMPARE(result.format(), QImage::Format_ARGB32);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(qAlpha(result.pixel(x, y)), x * 32 + y);
    }

    void contrast_data()
    {
        // Channel means of the 2 x 2 input: red 100, green 50, blue 25.
        QTest::addColumn<double>("amount");
        QTest::addColumn<Pixels>("expected");
        // Amount 0 must return the input's pixels exactly. Green is 50 everywhere, equal to its
        // mean, so it never moves whatever the factor.
        QTest::newRow("0 keeps") << 0.0
                                 << Pixels{ qRgb(0, 50, 10), qRgb(100, 50, 20), qRgb(200, 50, 30), qRgb(100, 50, 40) };
        // factor 1.2: red -20 clamps to 0, 220; blue 7, 19, 31, 43
        QTest::newRow("+2 away from means")
            << 2.0 << Pixels{ qRgb(0, 50, 7), qRgb(100, 50, 19), qRgb(220, 50, 31), qRgb(100, 50, 43) };
        // factor 1 - sqrt(2)/10 = 0.8586: red 14.14, 185.86; blue 12.12, 20.71, 29.29, 37.88
        QTest::newRow("-2 toward means") << -2.0
                                         << Pixels{ qRgb(14, 50, 12), qRgb(100, 50, 21), qRgb(186, 50, 29),
                                                qRgb(100, 50, 38) };
        // factor 2: red -100 and 300 clamp at both ends; blue -5 clamps
        QTest::newRow("+10 clamps") << 10.0
                                    << Pixels{ qRgb(0, 50, 0), qRgb(100, 50, 15), qRgb(255, 50, 35),
                                           qRgb(100, 50, 55) };
        // factor 1 - sqrt(200)/10 would be negative and invert; it stops at 0
        QTest::newRow("-200 flattens to means")
            << -200.0 << Pixels{ qRgb(100, 50, 25), qRgb(100, 50, 25), qRgb(100, 50, 25), qRgb(100, 50, 25) };
    }
    void contrast()
    {
        QFETCH(double, amount);
        QFETCH(Pixels, expected);
        // Each channel becomes mean + factor * (value - mean), rounded to nearest and clamped.
        // Blue 10 with mean 25 under factor 1.2 gives 25 - 18 = 7. Under factor 0.8586, blue 20
        // gives 20.71, which rounds to 21.
        const QImage input =
            makeImage(2, 2, { qRgb(0, 50, 10), qRgb(100, 50, 20), qRgb(200, 50, 30), qRgb(100, 50, 40) });
        QCOMPARE(pixelsOf(ImageOps::contrast(input, amount)), expected);
    }

    void brightness_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expected");
        // Each channel is scaled by 1 + percent / 100, rounded half up and clamped to 0..255. For
        // example 25 * 1.02 = 25.5 gives 26, and 200 * 1.02 gives 204. 1 * 0.98 = 0.98 rounds back
        // to 1. A factor of -0.5 from -150 ends at 0.
        QTest::newRow("+2 of 0") << 2 << 0 << 0;
        QTest::newRow("+2 of 25, half rounds up") << 2 << 25 << 26;
        QTest::newRow("+2 of 24") << 2 << 24 << 24; // 24.48
        QTest::newRow("+2 of 200") << 2 << 200 << 204;
        QTest::newRow("+2 of 250 clamps") << 2 << 250 << 255;
        QTest::newRow("-2 of 25, half rounds up") << -2 << 25 << 25; // 24.5
        QTest::newRow("-2 of 1") << -2 << 1 << 1;
        QTest::newRow("-2 of 100") << -2 << 100 << 98;
        QTest::newRow("-2 of 255") << -2 << 255 << 250; // 249.9
        QTest::newRow("-150 is black") << -150 << 200 << 0;
    }
    void brightness()
    {
        QFETCH(int, percent);
        QFETCH(int, value);
        QFETCH(int, expected);
        // The same value in one channel at a time shows that channels are scaled alike and apart.
        const QImage input = makeImage(3, 1, { qRgb(value, 0, 0), qRgb(0, value, 0), qRgb(0, 0, value) });
        QCOMPARE(pixelsOf(ImageOps::brightness(input, percent)),
            Pixels({ qRgb(expected, 0, 0), qRgb(0, expected, 0), qRgb(0, 0, expected) }));
    }

    void threshold_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<Pixels>("expected");
        // A pixel whose grey level is at or above level turns white, and the rest turn black.
        // Level 0 passes everything and 256 passes nothing, since grey levels run 0..255. -5 acts
        // as a plain level below 0, unlike -1 and -2, which make threshold choose its own level.
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        // Input grey levels: 0, 99, 100, 101, 255, and a colour of grey 100.
        QTest::newRow("at or above 100 is white") << 100 << Pixels{ black, black, white, white, white, white };
        QTest::newRow("0: all white") << 0 << Pixels{ white, white, white, white, white, white };
        QTest::newRow("256: all black") << 256 << Pixels{ black, black, black, black, black, black };
        QTest::newRow("other negatives stand") << -5 << Pixels{ white, white, white, white, white, white };
    }
    void threshold()
    {
        QFETCH(int, level);
        QFETCH(Pixels, expected);
        // (21 * 200 + 71 * 80 + 8 * 15) / 100 = 100
        const QImage input = makeImage(6, 1, { grey(0), grey(99), grey(100), grey(101), grey(255), qRgb(200, 80, 15) });
        // The sixth pixel shows that threshold compares the weighted grey level, not one channel:
        // its red alone is 200, yet it lands exactly at level 100 and so turns white.
        QCOMPARE(pixelsOf(ImageOps::threshold(input, level)), expected);
    }

    void maxEntropyOnBimodalHistogram()
    {
        // Two bell-shaped modes: a tall, narrow one at 50 and a lower, wider one at 200, with a
        // long valley between them. Rounding to integers makes the far tails exactly zero.
        ImageOps::Histogram histogram{};
        for (int i = 0; i < 256; ++i)
            histogram[i] = quint64(std::lround(
                1000 * std::exp(-std::pow((i - 50) / 8.0, 2)) + 600 * std::exp(-std::pow((i - 200) / 12.0, 2))));
        // Maximum entropy settles at the foot of the larger mode, short of the valley's middle.
        const int level = ImageOps::maxEntropyLevel(histogram);
        // The bounds are loose. The level must be past the dark mode's close surroundings and no
        // higher than the light peak.
        QVERIFY2(level > 60 && level <= 200, qPrintable(QString::number(level)));
    }

    void maxEntropyWithoutSplit()
    {
        ImageOps::Histogram histogram{};
        // An all-zero histogram has nothing to split and yields 0. Used as a threshold, 0 turns
        // every pixel white.
        QCOMPARE(ImageOps::maxEntropyLevel(histogram), 0);
        histogram[40] = 9;
        // With a single occupied bin at 40, the level is one past it, so threshold puts all those
        // pixels below the level and makes them black. Adding one pixel at 255 keeps the level at
        // 41, which still separates the two bins.
        QCOMPARE(ImageOps::maxEntropyLevel(histogram), 41);
        histogram[255] = 1;
        QCOMPARE(ImageOps::maxEntropyLevel(histogram), 41);
    }

    void thresholdChoosesLevelItself()
    {
        // Dark pixels spread over 40..60, light ones over 190..210.
        QImage image(16, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixel(x, y, grey((x < 8 ? 40 : 190) + (x * 7 + y * 3) % 21));
        // -1 and -2 both ask threshold to choose the level. Each must split the image exactly at
        // column 8, black to the left and white to the right.
        for (int level : { -1, -2 }) {
            const QImage result = ImageOps::threshold(image, level);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    QCOMPARE(result.pixel(x, y), x < 8 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
        }
    }

    void quarterTurnsAndFlips_data()
    {
        QTest::addColumn<std::function<QImage(const QImage &)>>("operation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Pixels>("expected");
        // Input, 3 x 2:  a b c
        //                d e f
        using Op = std::function<QImage(const QImage &)>;
        // The labels a..f differ only in grey value, so each output position names the input pixel
        // it came from. Quarter turns also swap the size to 2 x 3.
        QTest::newRow("flip horizontal") << Op(ImageOps::flipHorizontal) << QSize(3, 2) << Pixels{ c, b, a, f, e, d };
        QTest::newRow("flip vertical") << Op(ImageOps::flipVertical) << QSize(3, 2) << Pixels{ d, e, f, a, b, c };
        // Turning clockwise, the left column read from bottom to top (d, a) becomes the new top
        // row.
        QTest::newRow("clockwise") << Op(ImageOps::rotate90Clockwise) << QSize(2, 3) << Pixels{ d, a, e, b, f, c };
        QTest::newRow("counter-clockwise")
            << Op(ImageOps::rotate90CounterClockwise) << QSize(2, 3) << Pixels{ c, f, b, e, a, d };
        // rotate treats positive degrees as counter-clockwise. 450 degrees reduces to one quarter
        // turn, and -180 reverses the whole pixel order, as a half turn either way would.
        QTest::newRow("rotate +90 is counter-clockwise")
            << Op([](const QImage &i) { return ImageOps::rotate(i, 90); }) << QSize(2, 3) << Pixels{ c, f, b, e, a, d };
        QTest::newRow("rotate -90 is clockwise") << Op([](const QImage &i) { return ImageOps::rotate(i, -90); })
                                                 << QSize(2, 3) << Pixels{ d, a, e, b, f, c };
        QTest::newRow("rotate 450 is one quarter") << Op([](const QImage &i) { return ImageOps::rotate(i, 450); })
                                                   << QSize(2, 3) << Pixels{ c, f, b, e, a, d };
        QTest::newRow("rotate 180") << Op([](const QImage &i) { return ImageOps::rotate(i, -180); }) << QSize(3, 2)
                                    << Pixels{ f, e, d, c, b, a };
    }
    void quarterTurnsAndFlips()
    {
        QFETCH(std::function<QImage(const QImage &)>, operation);
        QFETCH(QSize, size);
        QFETCH(Pixels, expected);
        const QImage input = makeImage(3, 2, { a, b, c, d, e, f });
        const QImage result = operation(input);
        QCOMPARE(result.size(), size);
        Pixels want;
        for (QRgb p : expected)
            want << (p | 0xff000000u);
        QCOMPARE(pixelsOf(result), want);
    }

    void rotateByZeroKeepsImage()
    {
        const QImage input = noise(5, 4);
        // Multiples of 360 must return an image equal to the input, with the same size and the
        // same pixels.
        QCOMPARE(ImageOps::rotate(input, 0), input);
        QCOMPARE(ImageOps::rotate(input, 360), input);
    }

    // A red square on a see-through ground whose hidden colour is black:
    // turned, the square's edge stays red and nothing grey or dark appears
    // where the picture meets the white corners.
    void rotationWithTransparencyHasNoDarkFringes()
    {
        QImage input(40, 30, QImage::Format_ARGB32);
        // The ground is transparent but stores black colour under alpha 0. Any dark or grey pixel
        // in the result can therefore only come from that hidden black.
        input.fill(qRgba(0, 0, 0, 0));
        for (int y = 8; y < 22; ++y)
            for (int x = 10; x < 30; ++x)
                input.setPixel(x, y, qRgba(255, 0, 0, 255));
        // White fills the new corners, and the ARGB32 format must survive the turn.
        const QImage turned = ImageOps::rotate(input, 17.0, QColor(255, 255, 255));
        QCOMPARE(turned.format(), QImage::Format_ARGB32);
        int stained = 0;
        for (int y = 0; y < turned.height(); ++y) {
            for (int x = 0; x < turned.width(); ++x) {
                const QRgb p = turned.pixel(x, y);
                // Pixels that are almost fully transparent are skipped, since their colour barely
                // shows.
                if (qAlpha(p) < 8)
                    continue;
                // Red, white, or a blend of the two: green and blue equal, red at the top.
                const bool redOrWhite = qRed(p) >= 250 && qAbs(qGreen(p) - qBlue(p)) <= 2;
                if (!redOrWhite)
                    ++stained;
            }
        }
        QCOMPARE(stained, 0);
    }

    void freeRotationNearQuarterMatchesQuarterTurn()
    {
        // A smooth image, so that interpolation can only move values a little.
        QImage input(8, 6, QImage::Format_RGB32);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                input.setPixel(x, y, qRgb(20 * x, 30 * y, 100));
        const QImage exact = ImageOps::rotate90CounterClockwise(input);
        // 89.999 degrees is not a quarter turn, yet the result must match the exact quarter turn
        // in size and lie within 2 levels per channel.
        const QImage turned = ImageOps::rotate(input, 89.999);
        QCOMPARE(turned.size(), exact.size());
        for (int y = 0; y < exact.height(); ++y) {
            for (int x = 0; x < exact.width(); ++x) {
                const QRgb want = exact.pixel(x, y), got = turned.pixel(x, y);
                QVERIFY2(std::abs(qRed(want) - qRed(got)) <= 2 && std::abs(qGreen(want) - qGreen(got)) <= 2
                        && std::abs(qBlue(want) - qBlue(got)) <= 2,
                    qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
            }
        }
    }

    void rotateLeavesBackgroundCorners_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QColor>("background");
        QTest::newRow("30, white") << 30.0 << QColor(255, 255, 255);
        QTest::newRow("-30, white") << -30.0 << QColor(255, 255, 255);
        QTest::newRow("30, other colour") << 30.0 << QColor(10, 200, 30);
    }
    void rotateLeavesBackgroundCorners()
    {
        QFETCH(double, degrees);
        QFETCH(QColor, background);
        const QRgb blue = qRgb(0, 0, 255);
        // A blue 20 x 10 block is turned by 30 degrees either way. The four corners of the
        // bounding box lie outside the turned block and must be plain background, while the centre
        // pixel (11, 9) stays blue.
        const QImage result = ImageOps::rotate(filled(20, 10, blue), degrees, background);
        // Bounding box: 20 cos 30 + 10 sin 30 = 22.3, 20 sin 30 + 10 cos 30 = 18.7
        QCOMPARE(result.size(), QSize(23, 19));
        // QColor::rgb() returns an opaque value, which matches the pixels compared here.
        const QRgb fill = background.rgb();
        QCOMPARE(result.pixel(0, 0), fill);
        QCOMPARE(result.pixel(22, 0), fill);
        QCOMPARE(result.pixel(0, 18), fill);
        QCOMPARE(result.pixel(22, 18), fill);
        QCOMPARE(result.pixel(11, 9), blue);
    }

    // Straightening keeps the largest part of the photo's own shape that the
    // turn leaves whole: no background and no blended edge in it, the
    // photo's width to height, and a few pixels more would reach the edge.
    void straightenedAreaLeavesNoCorners_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("degrees");
        QTest::newRow("landscape, a horizon a little off") << QSize(400, 300) << 3.0;
        QTest::newRow("landscape, the other way") << QSize(400, 300) << -3.0;
        QTest::newRow("portrait") << QSize(300, 400) << 10.0;
        QTest::newRow("panorama, half a degree") << QSize(1000, 90) << 0.5;
        QTest::newRow("tall strip") << QSize(90, 1000) << -2.0;
        QTest::newRow("square, 45 degrees") << QSize(500, 500) << 45.0;
        QTest::newRow("landscape, 30 degrees") << QSize(640, 480) << 30.0;
        QTest::newRow("nearly a quarter turn") << QSize(400, 300) << 89.0;
        QTest::newRow("small photo") << QSize(64, 48) << 7.0;
        QTest::newRow("a quarter turn keeps everything") << QSize(400, 300) << 90.0;
        QTest::newRow("a half turn keeps everything") << QSize(400, 300) << -180.0;
    }

    void straightenedAreaLeavesNoCorners()
    {
        QFETCH(QSize, size);
        QFETCH(double, degrees);
        const QRgb colour = qRgb(30, 120, 200);
        // A flat photo turned on white. Inside the kept area, any pixel that does not equal colour
        // is background or part of a blended edge.
        const QImage turned = ImageOps::rotate(filled(size.width(), size.height(), colour), degrees, Qt::white);
        // straightenedArea works from the original size and the angle alone. Its rectangle is in
        // the coordinates of the turned image, which is why it can be checked against
        // turned.rect() and passed to crop.
        const QRect area = ImageOps::straightenedArea(size, degrees);
        QVERIFY(!area.isEmpty());
        QVERIFY2(turned.rect().contains(area),
            qPrintable(QStringLiteral("%1 x %2 at %3, %4 in %5 x %6")
                           .arg(area.width())
                           .arg(area.height())
                           .arg(area.x())
                           .arg(area.y())
                           .arg(turned.width())
                           .arg(turned.height())));
        const QImage kept = ImageOps::crop(turned, area);
        for (int y = 0; y < kept.height(); ++y) {
            for (int x = 0; x < kept.width(); ++x) {
                if (kept.pixel(x, y) != colour)
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is not the photo's").arg(x).arg(y)));
            }
        }
        // Quarter and half turns leave no corners, so the whole turned image must be kept;
        // std::fmod(-180, 90) is -0, which compares equal to 0. Otherwise the aspect check
        // cross-multiplies in qint64 and allows an error up to the longer side. For 400 x 300,
        // width * 300 and height * 400 may differ by at most 400.
        if (std::fmod(degrees, 90.0) == 0) {
            QCOMPARE(area, turned.rect());
            return;
        }
        // The photo's shape, to a pixel.
        QVERIFY(std::abs(qint64(area.width()) * size.height() - qint64(area.height()) * size.width())
            <= std::max(size.width(), size.height()));
        // The largest: three pixels more on every side reach the edge or the background.
        const QRect grown = area.adjusted(-3, -3, 3, 3);
        // Only the four corners of the grown rectangle are sampled. If the grown box still lies
        // inside the image and all four corners are photo colour, the area was not the largest.
        const bool reachesOut = !turned.rect().contains(grown) || turned.pixel(grown.topLeft()) != colour
            || turned.pixel(grown.topRight()) != colour || turned.pixel(grown.bottomLeft()) != colour
            || turned.pixel(grown.bottomRight()) != colour;
        QVERIFY(reachesOut);
    }

    void rotationAngleFromLine_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        QTest::addColumn<double>("expected");
        // The angle is in degrees with y growing downward, so a line running down to the right is
        // +45. Reversing a line's direction gives the same angle, except for vertical lines:
        // downward gives 90 and upward gives -90. A zero-length line gives 0.
        QTest::newRow("horizontal, rightward") << QPoint(0, 0) << QPoint(10, 0) << 0.0;
        QTest::newRow("horizontal, leftward") << QPoint(10, 0) << QPoint(0, 0) << 0.0;
        QTest::newRow("down right") << QPoint(10, 50) << QPoint(110, 150) << 45.0;
        QTest::newRow("down right, drawn backward") << QPoint(110, 150) << QPoint(10, 50) << 45.0;
        QTest::newRow("up right") << QPoint(0, 10) << QPoint(10, 0) << -45.0;
        QTest::newRow("up right, drawn backward") << QPoint(10, 0) << QPoint(0, 10) << -45.0;
        QTest::newRow("vertical, downward") << QPoint(5, 0) << QPoint(5, 10) << 90.0;
        QTest::newRow("vertical, upward") << QPoint(5, 10) << QPoint(5, 0) << -90.0;
        QTest::newRow("3-4-5") << QPoint(0, 0) << QPoint(3, 4) << 53.13010235415598;
        QTest::newRow("a point") << QPoint(4, 4) << QPoint(4, 4) << 0.0;
    }
    void rotationAngleFromLine()
    {
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(double, expected);
        // The 3-4-5 row expects atan(4 / 3) in degrees at full double precision, so the test
        // allows only a 1e-9 difference.
        QVERIFY(std::abs(ImageOps::rotationAngleFromLine(start, end) - expected) < 1e-9);
    }

    void rotatingByLineAngleMakesLineHorizontal()
    {
        // A dark dot down and to the right of the centre lies on a line drawn
        // down to the right; turning by that line's angle brings it level
        // with the centre, to the right of it.
        QImage image = filled(41, 41, qRgb(255, 255, 255));
        // A 3 x 3 black dot centred at (30, 30) lies on the 45 degree line from (20, 20), the
        // centre of the 41 x 41 image. Its distance from the centre is about 14.1 pixels.
        for (int y = 29; y <= 31; ++y)
            for (int x = 29; x <= 31; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        const double angle = ImageOps::rotationAngleFromLine(QPoint(20, 20), QPoint(30, 30));
        // The line's angle is +45, and positive degrees turn counter-clockwise. This swings a
        // point below and to the right of the centre up to the right of it.
        const QImage result = ImageOps::rotate(image, angle);
        QPoint darkest;
        // Starting above every possible level, 256, makes the first pixel examined the first
        // candidate. The strict < keeps the first darkest pixel in scan order when there are ties.
        int darkestGrey = 256;
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                if (ImageOps::greyLevel(result.pixel(x, y)) < darkestGrey) {
                    darkestGrey = ImageOps::greyLevel(result.pixel(x, y));
                    darkest = QPoint(x, y);
                }
        // The centre is given as a pixel index, so a width of 41 gives 20. The dot must sit within
        // one row of it and more than 12 pixels to its right, which is below its 14.1-pixel
        // distance.
        const double centreX = result.width() / 2.0 - 0.5, centreY = result.height() / 2.0 - 0.5;
        QVERIFY2(std::abs(darkest.y() - centreY) <= 1 && darkest.x() - centreX > 12,
            qPrintable(QStringLiteral("dot at %1,%2").arg(darkest.x()).arg(darkest.y())));
    }

    void crop_data()
    {
        // box is built with QRect(QPoint, QPoint), whose right and bottom are the last included
        // pixels. expected is the kept part given as x, y, width and height.
        QTest::addColumn<QRect>("box"); // from the included corners
        QTest::addColumn<QRect>("expected"); // the part of the input kept
        QTest::newRow("inside") << QRect(QPoint(1, 1), QPoint(2, 3)) << QRect(1, 1, 2, 3);
        QTest::newRow("whole") << QRect(QPoint(0, 0), QPoint(4, 3)) << QRect(0, 0, 5, 4);
        QTest::newRow("one pixel") << QRect(QPoint(2, 2), QPoint(2, 2)) << QRect(2, 2, 1, 1);
        // Corners past the image are clamped: (-2, -1) to (1, 10) keeps columns 0..1 and all 4
        // rows. A box with left past right, or one wholly outside the image, leaves the image as
        // it is.
        QTest::newRow("clamped") << QRect(QPoint(-2, -1), QPoint(1, 10)) << QRect(0, 0, 2, 4);
        QTest::newRow("reversed corners keep the image") << QRect(QPoint(3, 0), QPoint(1, 3)) << QRect(0, 0, 5, 4);
        QTest::newRow("outside keeps the image") << QRect(QPoint(10, 10), QPoint(12, 12)) << QRect(0, 0, 5, 4);
    }
    void crop()
    {
        QFETCH(QRect, box);
        QFETCH(QRect, expected);
        const QImage input = noise(5, 4);
        const QImage want = input.copy(expected);
        // Both overloads, the one taking four inclusive coordinates and the one taking a QRect,
        // must give the same pixels as QImage::copy of the expected part.
        const QImage byCorners = ImageOps::crop(input, box.left(), box.top(), box.right(), box.bottom());
        QCOMPARE(byCorners.size(), expected.size());
        QCOMPARE(byCorners, want);
        QCOMPARE(ImageOps::crop(input, box), want);
    }

    void clearArea()
    {
        const QImage input = filled(4, 4, qRgb(1, 2, 3));
        const QImage copy = input.copy();
        const QRgb red = qRgb(255, 0, 0), old = qRgb(1, 2, 3);
        // Pixels inside the rectangle take the colour and the rest keep their own; the result is a
        // new image.
        const QImage result = ImageOps::clearArea(input, QRect(1, 1, 2, 2), QColor(red));
        QCOMPARE(pixelsOf(result),
            Pixels({ old, old, old, old, old, red, red, old, //
                old, red, red, old, old, old, old, old }));
        QCOMPARE(input, copy); // the input is not written through

        // A region of two rectangles, one reaching past the image.
        QRegion area(0, 0, 1, 1);
        // The second rectangle spans (3, 2) to (7, 6) and clips to the pixels (3, 2) and (3, 3),
        // which are indices 11 and 15 in the row-major list. The part past the image is ignored.
        area += QRect(3, 2, 5, 5);
        QCOMPARE(pixelsOf(ImageOps::clearArea(input, area, QColor(red))),
            Pixels({ red, old, old, old, old, old, old, old, //
                old, old, old, red, old, old, old, red }));
    }

    void edgeDetect_data()
    {
        QTest::addColumn<QImage>("input");
        QTest::addColumn<QList<int>>("whiteColumns");
        // Each row lists the columns expected white on every row, and all other pixels must be
        // black. A flat image has no gradient and so gives no white.
        QTest::newRow("flat") << filled(8, 8, qRgb(90, 120, 30)) << QList<int>();
        QTest::newRow("step edge") << stepEdge(0, 255) << QList<int>{ 3, 4 };
        // A step of only 4 grey levels still marks columns 3 and 4. The cut-off comes from the
        // image's own gradient histogram, as greyEditsFollowTheirDefinition checks, not from a
        // fixed strength.
        QTest::newRow("faint step edge") << stepEdge(100, 104) << QList<int>{ 3, 4 };
    }
    void edgeDetect()
    {
        QFETCH(QImage, input);
        QFETCH(QList<int>, whiteColumns);
        const QImage result = ImageOps::edgeDetect(input);
        QCOMPARE(result.size(), input.size());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(result.pixel(x, y), whiteColumns.contains(x) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }

    void autoSharpen_data()
    {
        QTest::addColumn<QImage>("input");
        QTest::addColumn<QList<int>>("expectedRow");
        QTest::newRow("flat is unchanged")
            << filled(8, 8, qRgb(77, 77, 77)) << QList<int>{ 77, 77, 77, 77, 77, 77, 77, 77 };
        // Blurred at columns 3 and 4: 116 and 134; 68 % of a difference of 16 is 11.
        QTest::newRow("edge gains contrast")
            << stepEdge(100, 150) << QList<int>{ 100, 100, 100, 89, 161, 150, 150, 150 };
        // Differences from the blur stay below the noise floor of 9 levels.
        QTest::newRow("grain is left alone")
            << stepEdge(100, 110) << QList<int>{ 100, 100, 100, 100, 110, 110, 110, 110 };
    }
    void autoSharpen()
    {
        QFETCH(QImage, input);
        QFETCH(QList<int>, expectedRow);
        // Default parameters. One expected row serves all 8 rows because the edges are vertical
        // and the blur clamps at the top and bottom. At column 3, the blur weighs columns 1..5 by
        // 1, 4, 6, 4, 1: (100 + 400 + 600 + 600 + 150) / 16 = 115.6, which rounds to 116.
        const QImage result = ImageOps::autoSharpen(input);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                QCOMPARE(result.pixel(x, y), grey(expectedRow.at(x)) | 0xff000000u);
    }

    void greyEditsFollowTheirDefinition()
    {
        // Random pixels, an odd width (vector steps and their tails), against
        // the documented arithmetic computed here the plain way.
        const int width = 45, height = 9;
        const QImage input = noise(width, height);
        // Every pixel's grey must equal greyLevel of the input pixel, and greyHistogram must count
        // exactly those levels, bin by bin.
        const QImage grey = ImageOps::grayscale(input);
        ImageOps::Histogram expectedCounts{};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int level = ImageOps::greyLevel(input.pixel(x, y));
                ++expectedCounts[level];
                QCOMPARE(grey.pixel(x, y), qRgb(level, level, level));
            }
        QCOMPARE(ImageOps::greyHistogram(input), expectedCounts);

        // Black and white keeps alpha; levels outside 1..255 are taken as they stand.
        QImage translucent = input.convertToFormat(QImage::Format_ARGB32);
        // Alpha x * 5 + y reaches at most 44 * 5 + 8 = 228, which fits in a byte, and differs
        // along each row.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                translucent.setPixel(x, y, (translucent.pixel(x, y) & 0xffffffu) | (QRgb(x * 5 + y) << 24));
        for (int level : { -5, 0, 1, 97, 128, 255, 256 }) {
            for (const QImage &image : { input, translucent }) {
                const QImage bw = ImageOps::threshold(image, level);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        // Thresholding keeps the input's alpha and sets the colour to white or
                        // black by grey >= level, for every level listed. -5, 0 and 256 are
                        // included, so they too are compared as plain levels.
                        const QRgb colour = ImageOps::greyLevel(image.pixel(x, y)) >= level ? 0xffffffu : 0u;
                        QCOMPARE(bw.pixel(x, y), colour | (image.pixel(x, y) & 0xff000000u));
                    }
            }
        }

        ImageOps::Histogram magnitudeCounts{};
        QList<int> magnitudes;
        // Reads the grey level with coordinates clamped to the image, so border pixels repeat
        // their edge neighbours.
        auto levelAt = [&](int x, int y) {
            return ImageOps::greyLevel(input.pixel(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1)));
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Sobel gradients: gx is the right column minus the left, and gy is the row below
                // minus the row above, each weighted 1, 2, 1.
                const int gx = levelAt(x + 1, y - 1) + 2 * levelAt(x + 1, y) + levelAt(x + 1, y + 1)
                    - levelAt(x - 1, y - 1) - 2 * levelAt(x - 1, y) - levelAt(x - 1, y + 1);
                const int gy = levelAt(x - 1, y + 1) + 2 * levelAt(x, y + 1) + levelAt(x + 1, y + 1)
                    - levelAt(x - 1, y - 1) - 2 * levelAt(x, y - 1) - levelAt(x + 1, y - 1);
                // The magnitude is rounded and capped at 255 so that it fits a 256-bin histogram.
                // The uncapped value can exceed 1000.
                const int magnitude = std::min(int(std::lround(std::sqrt(double(gx * gx + gy * gy)))), 255);
                magnitudes << magnitude;
                ++magnitudeCounts[magnitude];
            }
        // The cut-off is the maximum-entropy level of the magnitudes' own histogram, and pixels at
        // or above it become white.
        const int edgeLevel = ImageOps::maxEntropyLevel(magnitudeCounts);
        const QImage edges = ImageOps::edgeDetect(input);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                QCOMPARE(
                    edges.pixel(x, y), magnitudes.at(y * width + x) >= edgeLevel ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }

    void autoSharpenFollowsItsDefinition_data()
    {
        QTest::addColumn<int>("intensity");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("alpha");
        // Every width is odd, down to a single column where all neighbours clamp to column 0. Rate
        // 0 gives a floor of 0, so every difference is stretched. A negative intensity moves
        // values toward the blur instead of away from it.
        QTest::newRow("default") << 68 << 0.035 << 37 << false;
        QTest::newRow("no noise floor") << 100 << 0.0 << 21 << false;
        QTest::newRow("largest 16-bit gain") << 256 << 0.035 << 19 << false;
        QTest::newRow("beyond it") << 257 << 0.035 << 19 << false;
        QTest::newRow("very strong") << 5000 << 0.2 << 9 << false;
        QTest::newRow("softening") << -80 << 0.01 << 33 << false;
        QTest::newRow("with alpha") << 68 << 0.035 << 23 << true;
        QTest::newRow("a pixel wide") << 68 << 0.0 << 1 << false;
    }
    void autoSharpenFollowsItsDefinition()
    {
        // Every channel of random pixels against the documented arithmetic,
        // computed here the plain way, pixel by pixel.
        QFETCH(int, intensity);
        QFETCH(double, rate);
        QFETCH(int, width);
        QFETCH(bool, alpha);
        const int height = 7;
        QImage input = noise(width, height);
        if (alpha)
            input = input.convertToFormat(QImage::Format_ARGB32);
        if (alpha) {
            QRandomGenerator random(11);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    input.setPixel(x, y, (input.pixel(x, y) & 0xffffffu) | (random.generate() & 0xff000000u));
        }
        ImageOps::SharpenParams params;
        params.intensity = intensity;
        params.rate = rate;
        const QImage result = ImageOps::autoSharpen(input, params);
        QCOMPARE(result.format(), input.format());

        // The kernel 1 4 6 4 1 sums to 16, so the 5 x 5 weights sum to 256 and (sum + 128) >> 8 is
        // the weighted mean rounded half up.
        const int kernel[5] = { 1, 4, 6, 4, 1 };
        // The default rate 0.035 gives round(8.925) = 9 levels, the noise floor in
        // autoSharpen_data.
        const int floorLevel = int(std::lround(rate * 255.0));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Shifts 0, 8 and 16 pick blue, green and red, and each channel is sharpened on
                // its own.
                for (int shift : { 0, 8, 16 }) {
                    int sum = 0;
                    for (int j = 0; j < 5; ++j)
                        for (int i = 0; i < 5; ++i) {
                            const QRgb p =
                                input.pixel(std::clamp(x + i - 2, 0, width - 1), std::clamp(y + j - 2, 0, height - 1));
                            sum += kernel[i] * kernel[j] * int((p >> shift) & 0xff);
                        }
                    const int blurred = (sum + 128) >> 8;
                    const int value = int((input.pixel(x, y) >> shift) & 0xff);
                    const int diff = value - blurred;
                    int expected = value;
                    // A difference below the floor leaves the value alone. Otherwise the step is
                    // |diff| * |intensity| / 100, rounded half up. It is added in the direction of
                    // diff for positive intensity and against it for negative intensity, then
                    // clamped to 0..255.
                    if (std::abs(diff) >= floorLevel) {
                        const int step = (std::abs(diff) * std::abs(intensity) + 50) / 100;
                        expected = std::clamp((diff < 0) != (intensity < 0) ? value - step : value + step, 0, 255);
                    }
                    QCOMPARE(int((result.pixel(x, y) >> shift) & 0xff), expected);
                }
                // Alpha passes through unchanged, and an opaque input stays at 255.
                QCOMPARE(qAlpha(result.pixel(x, y)), alpha ? qAlpha(input.pixel(x, y)) : 255);
            }
        }
    }

    void resultsDoNotDependOnThreads()
    {
        // Large enough to be split into bands.
        const QImage input = noise(400, 300);
        // The operations cover contrast, the automatic threshold, the histogram-based edge
        // detector, the sharpener, a quarter turn and a free rotation.
        const QList<std::function<QImage(const QImage &)>> operations = {
            [](const QImage &i) { return ImageOps::contrast(i, -2); },
            [](const QImage &i) { return ImageOps::threshold(i, -1); },
            [](const QImage &i) { return ImageOps::edgeDetect(i); },
            [](const QImage &i) { return ImageOps::autoSharpen(i); },
            [](const QImage &i) { return ImageOps::rotate90Clockwise(i); },
            [](const QImage &i) { return ImageOps::rotate(i, 33); },
        };
        QThreadPool *pool = QThreadPool::globalInstance();
        // The pool's own limit is saved and restored after each operation, so later tests run with
        // the usual thread count.
        const int threads = pool->maxThreadCount();
        for (const auto &operation : operations) {
            pool->setMaxThreadCount(1);
            const QImage alone = operation(input);
            pool->setMaxThreadCount(3);
            const QImage shared = operation(input);
            pool->setMaxThreadCount(threads);
            // One thread and three threads must give equal images, pixel for pixel.
            QCOMPARE(shared, alone);
        }
    }

    void nullImageGivesNullImage()
    {
        // A default-constructed QImage is null, and every operation listed, including both crop
        // and clearArea, must return a null image for it.
        const QImage none;
        QVERIFY(ImageOps::contrast(none, 2).isNull());
        QVERIFY(ImageOps::edgeDetect(none).isNull());
        QVERIFY(ImageOps::autoSharpen(none).isNull());
        QVERIFY(ImageOps::rotate(none, 30).isNull());
        QVERIFY(ImageOps::rotate90Clockwise(none).isNull());
        QVERIFY(ImageOps::crop(none, 0, 0, 3, 3).isNull());
        QVERIFY(ImageOps::clearArea(none, QRect(0, 0, 2, 2), Qt::white).isNull());
    }
};

// Hands the class to the macro from testregistry.h. The moc include after it supplies the Q_OBJECT
// code for a class declared in this .cpp file.
QUILLORA_TEST_CLASS(TestImageOps)
#include "tst_imageops.moc"
