#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <array>
#include <cstdint>

/**
 * The photo editor's image operations, as pure functions: each takes the
 * image by const reference and returns a new image; the input is never
 * changed.
 *
 * Formats: every operation works on 32-bit pixels. An image without an alpha
 * channel is converted to QImage::Format_RGB32 first, one with alpha to
 * QImage::Format_ARGB32 (not premultiplied); the result has that format.
 * Red, green and blue are computed separately; alpha is carried over
 * unchanged by the per-pixel operations. A null image gives a null image.
 * When the memory for a result cannot be had, QuilloraError is raised.
 *
 * The heavy operations split the image into bands of rows and run them on
 * the global thread pool; every pixel is computed from the same inputs
 * whatever the split, so the result never depends on the number of threads.
 */
namespace ImageOps {

/** The format an operation works in: Format_RGB32, or Format_ARGB32 when the image has alpha. */
QImage toWorkingFormat(const QImage &image);

/**
 * Moves every channel value away from that channel's mean over the whole
 * image (or toward it) by the factor 1 + amount/10 for amount >= 0 and
 * 1 - sqrt(-amount)/10 for amount < 0; rounded to nearest (halves away from
 * zero) and clamped to 0..255. Amounts below -100 would give a negative
 * factor and invert the image; the factor stops at 0 there (every value
 * becomes its channel's mean).
 */
QImage contrast(const QImage &image, double amount);

/**
 * Scales every channel value by (100 + percent) / 100, rounded to nearest
 * (halves up) and clamped to 0..255. percent <= -100 gives black.
 */
QImage brightness(const QImage &image, int percent);

/** The grey level of one pixel: (21 R + 71 G + 8 B) / 100, integer division. */
inline int greyLevel(QRgb pixel)
{
    return (21 * qRed(pixel) + 71 * qGreen(pixel) + 8 * qBlue(pixel)) / 100;
}

/** Every pixel's red, green and blue become its greyLevel(). */
QImage grayscale(const QImage &image);

/** Pixel counts per grey level 0..255. */
using Histogram = std::array<quint64, 256>;

/** The histogram of greyLevel() over the image. */
Histogram greyHistogram(const QImage &image);

/**
 * Kapur's maximum-entropy threshold of a histogram: the level t that
 * maximises the summed entropies of the classes below t and at or above t,
 * both non-empty. The first such level wins a tie. A histogram with fewer
 * than two occupied levels has no split; the result is then one above its
 * highest occupied level (so threshold() turns everything black).
 */
int maxEntropyLevel(const Histogram &histogram);

/** A threshold level that makes threshold() choose the level itself (-1 does the same). */
constexpr int AutoThresholdLevel = -2;

/**
 * Black and white: a pixel whose greyLevel() is at or above level becomes
 * white, any other black (alpha kept). level -1 or -2 chooses the level
 * with maxEntropyLevel() of the grey histogram. Other values are used as
 * they stand: below 0 everything is white, above 255 everything black.
 * The result is a 32-bit image that holds only black and white.
 */
QImage threshold(const QImage &image, int level);

/**
 * Edges in black and white: the Sobel gradient magnitude of the grey image
 * (sqrt(gx^2 + gy^2), rounded, at most 255; the border pixels are repeated
 * outward), then threshold() at the maximum-entropy level of the magnitudes.
 * Edges are white on black; a flat image is all black.
 */
QImage edgeDetect(const QImage &image);

/** Parameters of autoSharpen(). */
struct SharpenParams
{
    /**
     * Strength in percent: a pixel moves intensity/100 times its difference
     * from the blurred image further away from the blurred image.
     */
    int intensity = 68;
    /**
     * Noise floor as a fraction of full scale: channel differences from the
     * blurred image below rate * 255 (0.035: 9 levels) are left alone, so
     * grain and flat areas are not amplified.
     */
    double rate = 0.035;
};

/**
 * Unsharp mask. The blur is the 5-tap binomial kernel (1 4 6 4 1)/16 across
 * and down, a Gaussian of radius (sigma) one pixel, with the border pixels
 * repeated outward, rounded to whole levels. For each channel,
 * d = value - blurred; where |d| >= round(rate * 255) the value becomes
 * value + d * intensity / 100 (rounded to nearest, halves away from zero;
 * clamped to 0..255), elsewhere it is kept. A flat image is unchanged; a
 * negative intensity softens. Alpha is carried over.
 */
QImage autoSharpen(const QImage &image, const SharpenParams &params = SharpenParams());

/** Mirror left to right. */
QImage flipHorizontal(const QImage &image);
/** Mirror top to bottom. */
QImage flipVertical(const QImage &image);
/** A quarter turn clockwise on screen: the top-left pixel ends top-right. */
QImage rotate90Clockwise(const QImage &image);
/** A quarter turn counter-clockwise on screen: the top-left pixel ends bottom-left. */
QImage rotate90CounterClockwise(const QImage &image);

/**
 * Turns the image by degrees about its centre, positive counter-clockwise on
 * screen, with bicubic (Catmull-Rom) interpolation. The result is the
 * bounding box of the turned image; the corners it does not cover get
 * background, and the turned image's own border is blended into it over one
 * pixel. An image with alpha is interpolated on premultiplied values, so
 * the colour of see-through pixels never darkens or greys the edges. 0 (or an angle that is not a finite number)
 * returns the image unchanged; multiples of 90 are the exact quarter and half turns.
 */
QImage rotate(const QImage &image, double degrees, const QColor &background = QColor(255, 255, 255));

/**
 * The angle in degrees, in [-90, +90], by which rotate() turns a line drawn
 * from start to end (image pixels, y growing downward) to horizontal. The
 * line is read from left to right whichever way it was drawn, so a line
 * that runs down to the right gives a positive (counter-clockwise) angle.
 * A vertical line gives +90 when drawn downward and -90 when drawn upward;
 * a single point gives 0.
 */
double rotationAngleFromLine(QPoint start, QPoint end);

/**
 * The largest rectangle of the photo's own shape (its width to height, to
 * a pixel) that lies wholly inside a photo of size original turned by
 * degrees with rotate(), centred, in the turned image's pixels: the part
 * without background corners and without the blended border. A quarter or
 * half turn keeps the whole turned image. Empty for an empty size.
 */
QRect straightenedArea(const QSize &original, double degrees);

/**
 * The part of the image between two corners that are both included: the
 * result is right - left + 1 wide and bottom - top + 1 high, after clamping
 * the corners to the image. When nothing of the image remains (the box lies
 * outside, or its corners are reversed) the image is returned unchanged.
 */
QImage crop(const QImage &image, int left, int top, int right, int bottom);
/** crop() with a QRect, whose left()/top()/right()/bottom() are the included corners. */
QImage crop(const QImage &image, const QRect &box);

/** Fills the area (clipped to the image) with background, alpha included. */
QImage clearArea(const QImage &image, const QRegion &area, const QColor &background);
/** clearArea() for one rectangle (QRect corners are included). */
QImage clearArea(const QImage &image, const QRect &area, const QColor &background);

} // namespace ImageOps
