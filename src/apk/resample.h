#pragma once

#include "util/rowsink.h"

#include <QImage>
#include <QSize>

#include <memory>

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

/**
 * hermiteResample for a picture that arrives row by row from its decoder:
 * besides the result it holds only the source rows the filter still needs,
 * never the whole picture. The result has the very same bytes as
 * hermiteResample of the whole picture.
 */
class RowResampler final : public RowSink
{
public:
    /** size: the result's size, in the decoded picture's own orientation. */
    explicit RowResampler(const QSize &size);
    ~RowResampler() override;
    RowResampler(const RowResampler &) = delete;
    RowResampler &operator=(const RowResampler &) = delete;

    bool start(const QSize &sourceSize, QImage::Format format) override;
    uchar *rowBuffer(int y) override;
    void rowWritten(int y) override;
    void finish(const QColorSpace &colorSpace, int dotsPerMeterX, int dotsPerMeterY) override;

    /** The resampled picture once every source row was written; null before. */
    QImage result() const;

    /** What resampling a picture of sourceSize to size holds besides the result. */
    static qint64 workingBytes(const QSize &sourceSize, const QSize &size);

private:
    struct Plan;
    void makeRow(int y);

    QSize m_size;
    std::unique_ptr<Plan> m_plan;
    QImage m_target;
    int m_nextRow = 0;
};
