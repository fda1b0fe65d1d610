#pragma once

#include "project/photoframing.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

/** The most pixels a photo keeps in a wallpaper. */
inline constexpr qint64 kWallpaperPixelCap = 8000000;

/** The longest side of the blurred copy beside a fitted photo. */
inline constexpr int kWallpaperBlurSide = 64;

/**
 * The enlargement from which a person sees that a photo is soft on a phone.
 * A 6-inch 1080 × 2400 screen has about 400 pixels per inch (2632 pixels
 * across its 6.5-inch diagonal), so a screen pixel is 0.064 mm; held at
 * 30 cm, an eye with normal sight tells apart details of one minute of arc,
 * 0.087 mm there. A photo's pixel drawn 1.37 times as large as a screen
 * pixel is as large as that, and a photo's own pixels are already a little
 * soft (from the camera's colour filter and the JPEG); enlarged 1.5 times,
 * a photo's pixel spans 1.1 minutes of arc and its softness begins to show.
 * Below that the phone's smoothing hides the enlargement, and at or below
 * its own size a photo is as sharp as the screen.
 */
inline constexpr double kVisibleEnlargement = 1.5;

/**
 * The size a photo is written at in a wallpaper: unchanged up to
 * kWallpaperPixelCap pixels; above, each side is multiplied by
 * sqrt(kWallpaperPixelCap / (width × height)) and rounded to the nearest
 * integer, halves to the even neighbour, so the photo keeps its shape and
 * as many pixels as the cap allows: 6000 × 4000 becomes 3464 × 2309,
 * 4000 × 3000 becomes 3266 × 2449. Where the rounded sides still hold more
 * than the cap, the longer side gives up one pixel, or the shorter one when
 * that is not enough.
 */
QSize wallpaperPhotoSize(const QSize &size);

/** Why a photo does or does not look sharp on a screen. */
enum class WallpaperSoftness {
    /** The phone enlarges the photo in the wallpaper less than kVisibleEnlargement, or not at all. */
    Sharp,
    /** The phone would enlarge the photo itself visibly. */
    SmallPhoto,
    /** The photo itself would look sharp, but not at the size the pixel cap leaves it. */
    PixelCap,
};

/**
 * How a photo of the wallpaper appears on a phone, step by step, with the
 * arithmetic of the wallpaper's own code (the template's photo engine):
 *
 * 1. The build writes the photo at wallpaperPhotoSize(photo) (above): the
 *    converted size C.
 * 2. The phone decodes C with a power-of-two sample size n:
 *        n = 1; w, h = C
 *        while (w / 2 >= screen width && h / 2 >= screen height) { n *= 2; w /= 2; h /= 2; }
 *        while (w × h > 8,000,000) { n *= 2; w /= 2; h /= 2; }
 *    (integer halving; the decoded size D = (w, h)). A photo fitted whole is
 *    drawn no larger than the screen, so the first loop halves it while
 *    w / 2 >= screen width || h / 2 >= screen height.
 * 3. It draws D to cover the screen, placed at the photo's focus (fx, fy),
 *    fractions of its width and height (the centre unless framed), as far
 *    as the photo allows, and horizontally at the home screen's page offset
 *    o (0 first page, 1 last, 0.5 the middle), in single-precision floats:
 *        s = max(sw / Dw, sh / Dh); w = Dw × s; h = Dh × s
 *        place(f, d, c) = d > c ? clamp((f × d − c × 0.5) / (d − c), 0, 1) : 0.5
 *        k = place(fx, w, sw)
 *        p = o > 0.5 ? k + (1 − k) × (2o − 1) : k × 2o
 *        x = (sw − w) × p;          y = (sh − h) × place(fy, h, sh)
 *    A centred focus gives p = o and y = (sh − h) / 2.
 *
 * So the photo never leaves a bar: it is cut at the top and bottom or at the
 * sides, and when it is wider than the screen it slides across the pages by
 * w − sw screen pixels, the middle page showing its focus. A photo fitted
 * whole is drawn at s = min(sw / Dw, sh / Dh), centred on every page, with
 * bars beside it.
 *
 * The surface is taken to be the screen itself (launchers today give the
 * wallpaper the screen's size).
 */
struct WallpaperGeometry
{
    /** The photo as stored, turned by its orientation. */
    QSize photo;
    /** Its size inside the wallpaper. */
    QSize converted;
    /** The phone's decoder reduction, a power of two. */
    int sampleSize = 1;
    /** The decoded size D. */
    QSize decoded;
    /** Screen pixels per decoded pixel. */
    float scale = 1;
    /** D × scale: the photo as drawn, in screen pixels. */
    QSizeF drawn;
    /** How far the photo slides from the first page to the last, in screen pixels (0: it does not move). */
    double panPixels = 0;
    /**
     * Screen pixels per pixel of the converted photo: above 1 the phone
     * enlarges it (for a photo that fills the screen, by the side that has to
     * grow most; for a fitted one, by the side that meets the screen).
     */
    double enlargement = 1;
    /**
     * A person sees the photo soft on this screen: the phone enlarges it
     * kVisibleEnlargement times or more. This is the one rule for the
     * thumbnails' mark and the phone view's words.
     */
    bool soft = false;
    /** Whether the photo itself or the pixel cap makes it soft. */
    WallpaperSoftness softness = WallpaperSoftness::Sharp;
    QSize screen;
    /** The point of the photo the screen is centred on as far as it allows, as fractions of its sides. */
    QPointF focus{ 0.5, 0.5 };
    /** Whether the photo fills the screen (cut) or fits into it (whole, with bars). */
    FramingFit fit = FramingFit::Fill;
    /**
     * A fitted photo's blurred copy for its bars, as the phone makes it: D
     * halved (integer, at least once, never below one pixel) until neither
     * side is over kWallpaperBlurSide, drawn stretched to cover the screen.
     * Empty for a photo that fills the screen.
     */
    QSize blurred;

    bool isValid() const { return !converted.isEmpty() && !screen.isEmpty(); }
    /** Where the photo is drawn on the screen at page offset 0..1: the drawing's rectangle (x, y, w, h). */
    QRectF drawnRect(double offset) const;
    /** The part of the converted photo that the screen shows at page offset 0..1, in converted-photo pixels. */
    QRectF visibleRect(double offset) const;
    /**
     * The focus as the screen shows it, as fractions of the photo's sides:
     * the centre of what the middle page shows. It is the focus itself
     * where the photo lets the screen centre on it, else the nearest point
     * it does.
     */
    QPointF shownFocus() const;
    /**
     * The focal points that move what the screen shows, as fractions of the
     * photo's sides: along a side longer than the screen's, from half the
     * screen to the photo's end less half the screen; along a side the
     * screen shows whole (and for a fitted photo), only the centre.
     */
    QRectF focusRange() const;
};

/**
 * The geometry of a photo of this size (turned by its orientation) on a
 * screen of this size, framed around focus (fractions of the photo's sides,
 * clamped to 0..1), filling the screen or fitted into it.
 */
WallpaperGeometry computeWallpaperGeometry(const QSize &photo, const QSize &screen,
    const QPointF &focus = QPointF(0.5, 0.5), FramingFit fit = FramingFit::Fill);

/**
 * The focus that moves what the screen shows by delta (fractions of the
 * photo's sides) from what geometry shows now, kept in its focusRange();
 * along a side the screen shows whole the focus stays as it was.
 */
QPointF movedFocus(const WallpaperGeometry &geometry, const QPointF &delta);

/**
 * The size of the photo file as the build sees it: its stored size, turned
 * by its orientation. Reads only the file's header; invalid when it cannot
 * be read.
 */
QSize wallpaperSourceSize(const QString &path);

/** A common phone screen, in portrait pixels. */
struct PhoneScreen
{
    QSize size;
    /** Like "1080 × 2400 (20:9)". */
    QString label;
    /** A few phones with this screen, like "Pixel 7, Galaxy A52"; may be empty. */
    QString examples;

    /** The label with the example phones, as the phone view lists the screen. */
    QString listText() const { return examples.isEmpty() ? label : label + QStringLiteral(" – ") + examples; }
};

/** The short list of common screens, each with example phones; the first (1080 × 2400) is the default. */
const QList<PhoneScreen> &commonPhoneScreens();
