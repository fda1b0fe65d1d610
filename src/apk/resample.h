#pragma once

#include <QImage>
#include <QSize>

/**
 * Resamples image to size with the Hermite filter (cubic, support 1 at
 * scale 1, widened by the reduction factor when shrinking). A pass whose
 * size does not change is skipped: at scale 1 the filter's weights are
 * (1, 0), so it would copy its input. The result is Format_RGB32 (or
 * Grayscale8 for a grey image).
 */
QImage hermiteResample(const QImage &image, const QSize &size);

/**
 * The same resampling without vector instructions: the vector code must
 * give the very same bytes, which the tests hold it to.
 */
QImage hermiteResampleScalar(const QImage &image, const QSize &size);
