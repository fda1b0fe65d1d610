#pragma once

#include "util/rowsink.h"

#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

/**
 * JPEG decoding and encoding straight through libjpeg-turbo, for the build's
 * photo conversion: the decoder scales by 1/2, 1/4 or 1/8 while it decodes
 * and writes its rows into the image's own memory in the image's own pixel
 * layout, so no row is converted or copied twice.
 */
namespace JpegCodec {

struct Header
{
    QSize size;
    bool progressive = false;
    /** 1 (grey) or 3 (colour); 4-component (CMYK) files are left to other decoders. */
    int components = 0;
    /**
     * What the decoder holds besides the picture for a file of several scans
     * (progressive): every coefficient of the whole stored picture, whatever
     * the scale it decodes at. 0 for a file of one scan.
     */
    qint64 scanBufferBytes = 0;
    /**
     * What decodeEighth() holds instead for a file of several scans: each
     * block's first coefficient and the few rows of whole blocks it works
     * on. 0 for a file of one scan.
     */
    qint64 eighthScanBufferBytes = 0;
};

/**
 * The most scans a photo may have. A progressive photo has ten or so; each
 * scan costs a pass over the whole picture, so a file that repeats one scan
 * a hundred thousand times takes a minute of work from a few megabytes.
 */
constexpr int kMaxScans = 100;

/** Reads the frame header of the JPEG data; false when it is no JPEG this codec decodes. */
bool readHeader(const QByteArray &data, Header *header);

/**
 * The scans of the JPEG file on device from its current position, counted
 * by their markers without decoding, up to limit + 1. -1 when it is no JPEG.
 */
int countScans(QIODevice *device, int limit);

/**
 * Decodes data at 1/scaleDenominator of its size (1, 2, 4 or 8; sides round
 * up) into Format_RGB32, or Format_Grayscale8 for a grey photo. A null image
 * and the decoder's reason in error when it cannot, also for a file of more
 * than kMaxScans scans (stopped by the decoder's progress monitor before it
 * has worked through them). damaged is set when the decoder had to make up
 * data (a truncated file, or corrupt picture data): the picture is then
 * complete in size but partly grey or garbled; damage gets the decoder's
 * words for it. Warnings that change nothing visible (bytes between
 * segments, an unknown JFIF revision) do not count. With memoryLimit above
 * 0, a file whose scan buffer would take more than that many bytes is
 * refused before the buffer is made.
 */
QImage decode(const QByteArray &data, int scaleDenominator, QString *error, bool *damaged = nullptr,
    qint64 memoryLimit = 0, QString *damage = nullptr);

/**
 * The same decoding, each row handed to sink as the decoder makes it: the
 * picture is never held whole unless the sink holds it. False, with the
 * reason in error, when it cannot be decoded or the sink refuses it.
 */
bool decode(const QByteArray &data, int scaleDenominator, RowSink &sink, QString *error, bool *damaged = nullptr,
    qint64 memoryLimit = 0, QString *damage = nullptr);

/**
 * Decodes data at 1/8 of its size (sides round up) from each 8 x 8 block's
 * first coefficient alone, as a thumbnail needs: a progressive file's scans
 * of its other coefficients are skipped, and instead of every coefficient
 * of the whole picture the decoder keeps one a block
 * (Header::eighthScanBufferBytes), a 64th. Grey and full-colour files
 * decode exactly as decode(data, 8) does; a file whose colour is stored at
 * half resolution has that colour flat across each of its blocks (two
 * pixels of the result). Errors, damage and memoryLimit as decode().
 */
QImage decodeEighth(const QByteArray &data, QString *error, bool *damaged = nullptr, qint64 memoryLimit = 0);

/** What Qt's own JPEG decoder may hold for a file's scans at most; call once at program start. */
void limitScanBuffers(qint64 bytes);

/**
 * Encodes image (Format_RGB32, or Format_Grayscale8 as a grey JPEG) at
 * quality 0-100, progressive or baseline, with its resolution and colour
 * profile, into device. False and the reason in error when it cannot.
 */
bool encode(const QImage &image, QIODevice *device, int quality, bool progressive, QString *error);

} // namespace JpegCodec
