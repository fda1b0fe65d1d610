#pragma once

#include <QImage>
#include <QSize>

class QColorSpace;

/**
 * Takes a decoded picture row by row, top to bottom, as its decoder makes
 * the rows: a whole picture, or a resampler that keeps only the rows its
 * filter still needs, so a large photo is never held whole.
 */
class RowSink
{
public:
    virtual ~RowSink() = default;

    /**
     * Before the first row: the decoded size and pixel layout
     * (Format_RGB32 or Format_Grayscale8). False when there is no memory
     * for what the sink holds; the decoder then stops.
     */
    virtual bool start(const QSize &size, QImage::Format format) = 0;
    /** Where row y goes (its width in the layout's pixels); the rows come in order, each once. */
    virtual uchar *rowBuffer(int y) = 0;
    /** Row y is written. */
    virtual void rowWritten(int y) = 0;
    /** After the last row: the picture's colour profile and resolution (0 where it has none). */
    virtual void finish(const QColorSpace &colorSpace, int dotsPerMeterX, int dotsPerMeterY) = 0;
};
