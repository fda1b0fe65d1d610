#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

/**
 * WebP decoding straight through libwebp, which scales while it decodes
 * (averaging the pixels each output pixel covers): a photo of 16383 x 16383
 * pixels is read at the size it is needed at without its whole picture
 * ever being made. Still pictures only; an animated WebP is left to Qt's
 * own reader, which gives its first frame.
 */
namespace WebpCodec {

struct Info
{
    QSize size;
    bool alpha = false;
    bool animated = false;
    /** Lossless coding, whose decoder holds the whole picture at 32 bits a pixel whatever it scales to. */
    bool lossless = false;
};

/** The header of the WebP data (its first bytes suffice); false when it is no WebP libwebp reads. */
bool readInfo(const QByteArray &data, Info *info);

/**
 * What the decoder holds besides the file and the picture it writes: the
 * whole picture for lossless coding, a plane of transparency for lossy
 * coding with transparency.
 */
qint64 decoderBytes(const Info &info);

/**
 * Decodes data at size (its own size when size is not valid) into
 * Format_RGB32, or Format_ARGB32 when it has transparency. A null image and
 * libwebp's reason in error when it cannot.
 */
QImage decode(const QByteArray &data, const QSize &size, QString *error);

} // namespace WebpCodec
