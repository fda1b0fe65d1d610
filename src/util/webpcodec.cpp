/*
 * Decodes WebP data through libwebp into a QImage. readInfo parses only the header into an Info,
 * and decoderBytes turns that Info into an estimate of the decoder's own extra memory. decode
 * reads the header again and asks libwebp to scale when the wanted size differs. It then has
 * libwebp write rows straight into a QImage it allocated. Failures give false or a null image,
 * with text from statusText.
 */
#include "util/webpcodec.h"

#include <webp/decode.h>

namespace WebpCodec {

namespace {

// Any status not listed, such as a bitstream error or an invalid parameter, is reported as damaged
// data.
QString statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
        return QStringLiteral("not enough memory to decode the WebP picture");
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return QStringLiteral("the WebP file ends before its picture does");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return QStringLiteral("the WebP file uses a feature the decoder does not know");
    default:
        return QStringLiteral("the WebP picture data is damaged");
    }
}

} // namespace

bool readInfo(const QByteArray &data, Info *info)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()), &features)
        != VP8_STATUS_OK)
        return false;
    info->size = QSize(features.width, features.height);
    info->alpha = features.has_alpha != 0;
    info->animated = features.has_animation != 0;
    // Format 2 is lossless; 0 (mixed) is said only of animations.
    info->lossless = features.format == 2;
    // A header that parses but declares a zero width or height counts as failure, though info has
    // already been filled in.
    return info->size.width() > 0 && info->size.height() > 0;
}

qint64 decoderBytes(const Info &info)
{
    // Computed in 64 bits. For 1000 x 500: lossless gives 2,000,000 bytes, lossy with alpha
    // 500,000, and lossy opaque 0.
    const qint64 pixels = qint64(info.size.width()) * info.size.height();
    if (info.lossless)
        return pixels * 4;
    return info.alpha ? pixels : 0;
}

QImage decode(const QByteArray &data, const QSize &size, QString *error)
{
    // The reason is stored only when error is non-null; the caller always gets a null image.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return QImage();
    };
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return fail(QStringLiteral("the WebP decoder does not match its library"));
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    VP8StatusCode status = WebPGetFeatures(bytes, size_t(data.size()), &config.input);
    if (status != VP8_STATUS_OK)
        return fail(statusText(status));
    const QSize stored(config.input.width, config.input.height);
    // An invalid or empty size, such as 0 x 0, means decoding at the stored size.
    const QSize wanted = size.isValid() && !size.isEmpty() ? size : stored;
    // Scaling goes to exactly the wanted width and height, so the aspect ratio is not kept.
    if (wanted != stored) {
        config.options.use_scaling = 1;
        config.options.scaled_width = wanted.width();
        config.options.scaled_height = wanted.height();
    }
    const bool alpha = config.input.has_alpha != 0;
    QImage image(wanted, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("not enough memory for %1 x %2 pixels").arg(wanted.width()).arg(wanted.height()));
    // The decoder writes its rows straight into the picture, in its pixel
    // layout (blue, green, red, alpha in memory on a little-endian machine).
    config.output.colorspace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;
    // libwebp writes into the image's own buffer, using its stride so that Qt's row padding is
    // respected.
    config.output.is_external_memory = 1;
    config.output.width = wanted.width();
    config.output.height = wanted.height();
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    status = WebPDecode(bytes, size_t(data.size()), &config);
    // Called whether or not the decoding succeeded.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return fail(statusText(status));
    return image;
}

} // namespace WebpCodec
