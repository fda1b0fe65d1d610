#pragma once

#include <QImage>
#include <QSize>

/**
 * The size a photo is written at in a wallpaper: unchanged up to 8,000,000
 * pixels; above, each side is multiplied by 8,000,000 / (width × height) and
 * rounded to the nearest integer, halves to the even neighbour (so the pixel
 * count falls by the square of that factor: 4000 × 3000 becomes 2667 × 2000).
 */
QSize WallpaperPhotoSize(const QSize &size);

/**
 * Resamples image to size with the Hermite filter (cubic, support 1 at
 * scale 1, widened by the reduction factor when shrinking). A pass whose
 * size does not change is skipped: at scale 1 the filter's weights are
 * (1, 0), so it would copy its input. The result is Format_RGB32 (or
 * Grayscale8 for a grey image).
 */
QImage HermiteResample(const QImage &image, const QSize &size);
