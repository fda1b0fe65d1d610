#pragma once

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QList>
#include <QSize>
#include <QString>

class MemoryBudget;

/** The memory the decoded pixels of one thumbnail's photo may take while it is read. */
constexpr qint64 kThumbnailDecodeBudget = qint64(256) << 20;
/**
 * The memory a photo opened in the editor may take: every edit holds it
 * and its result, so the editor needs a few times this much.
 */
constexpr qint64 kEditDecodeBudget = qint64(512) << 20;
/**
 * The memory the photos the window reads in the background (thumbnails,
 * the preview) may take together while they decode; one that needs more
 * is read alone. A progressive JPEG holds every coefficient of its whole
 * picture while it decodes, however small the picture it makes: one of
 * 17 MP with full colour takes 100 MB. (The preview shown meanwhile, a
 * 24 MP photo with its halved copies, holds some 130 MB more.) At 128 MB
 * two such photos were read one after the other so often that a list of
 * 1,000 photos filled 1.4 times as slowly; at 256 MB it fills as fast as
 * before.
 */
constexpr qint64 kBackgroundReadsTogether = qint64(256) << 20;

/**
 * A photo file opened for decoding. Only a regular file is opened, so a
 * FIFO or a device named as a photo fails at once instead of blocking. The
 * reader applies the EXIF orientation. Before anything is decoded, the
 * memory the pixels will take is known from the file's header, so a small
 * file that claims a huge picture is refused instead of filling the memory.
 */
class PhotoFile
{
public:
    explicit PhotoFile(const QString &path);
    PhotoFile(const PhotoFile &) = delete;
    PhotoFile &operator=(const PhotoFile &) = delete;

    /** False, with errorString(), when the file is missing or not a regular file. */
    bool isOpen() const { return m_file.isOpen(); }
    QImageReader &reader() { return m_reader; }
    /** The size as stored, before the orientation is applied; invalid when the file does not tell. */
    QSize storedSize() const { return m_stored; }
    /**
     * True when the decoder makes a smaller picture while it decodes, so that
     * a small scaled size takes little memory: JPEG (by 1/2, 1/4 or 1/8),
     * HEIF and AVIF (in the coder's planes, by a power of two) and PNG
     * without interlacing in colour (row by row). Other decoders decode
     * the whole picture and scale it afterwards.
     */
    bool decodesScaled() const;
    /** The pixel format read() gives before the orientation is applied. */
    QImage::Format imageFormat() const;
    /** True for a HEIC or AVIF photo, read in the coder's own planes. */
    bool isHeif() const { return m_heifBits > 0; }
    /** True for a still WebP, which libwebp decodes at the scaled size. */
    bool isWebp() const { return m_webp; }
    /**
     * Why the photo is not decoded at all (a JPEG of endless scans); empty
     * otherwise. The scans of a JPEG of several are counted at the first
     * call (or read()), which reads the whole file: a caller that wants only
     * the photo's size does not pay for it.
     */
    QString refusal();
    /** True while refusal() would still read the whole file to count its scans. */
    bool scansToCount() const { return m_scansToCount; }
    /**
     * Takes the scans as counted and within the limit: for a caller that
     * counted them before in this very file (kept by its stamp).
     */
    void setScansWithinLimit() { m_scansToCount = false; }
    /** The file, open for reading: its stamp tells whether what was kept of it still holds. */
    const QFile &file() const { return m_file; }
    /** True for a JPEG stored progressive (one scan after the other). */
    bool isProgressiveJpeg() const { return m_progressive; }
    /**
     * True for a JPEG that JpegCodec decodes (grey or colour, not CMYK),
     * which hands out its rows one by one.
     */
    bool decodesJpegRows() const { return m_jpegRows; }
    /**
     * The bytes a JPEG decoder keeps of the whole stored picture besides
     * the picture it makes (the coefficients of a progressive file); 0 for
     * other files.
     */
    qint64 scanBufferBytes() const { return m_scanBuffer; }
    /**
     * The bytes that reading takes at its peak with the reader's scaled size
     * (the stored size when none is set): the picture the decoder works on,
     * the scaled copy, the turned copy the orientation needs, and the
     * coefficients a progressive JPEG keeps of the whole picture (only each
     * block's first at an eighth of its size, read from the file held
     * whole). -1 when the
     * file does not tell its size.
     */
    qint64 decodeBytes() const;
    /**
     * Decodes the photo. A null image, with errorString() naming the file,
     * when it cannot be read, when decodeBytes() exceeds budget, or when a
     * JPEG holds more than JpegCodec::kMaxScans scans (counted before any
     * decoder works through them). With shared, the decoding first takes
     * its share of that budget, waiting while other reads hold too much.
     */
    QImage read(qint64 budget, MemoryBudget *shared = nullptr);
    /** Why the photo cannot be read, after its path ("beach.png: it is not a regular file"). */
    QString errorString() const;
    /** Why the photo cannot be read, without its path. */
    QString reason() const { return m_reason; }

private:
    /** The JPEG scale (1, 2, 4 or 8) that still gives at least scaled. */
    int jpegDenominator(const QSize &scaled) const;
    /** True when the scaled size set is read from each block's first coefficient (JpegCodec::decodeEighth). */
    bool readsFirstCoefficients() const;

    QString m_path;
    QFile m_file;
    QImageReader m_reader;
    QSize m_stored;
    bool m_interlacedPng = false;
    qint64 m_scanBuffer = 0;
    qint64 m_eighthScanBuffer = 0;
    bool m_progressive = false;
    bool m_jpegRows = false;
    // A HEIF photo: the bits of its samples (0 for other formats) and the
    // sizes of the thumbnails it carries.
    int m_heifBits = 0;
    double m_heifChroma = 1;
    bool m_heifAlpha = false;
    bool m_heifGrid = false;
    QList<QSize> m_heifThumbnails;
    // A still WebP, decoded by libwebp: what its decoder holds, and whether it is transparent.
    bool m_webp = false;
    qint64 m_webpDecoderBytes = 0;
    bool m_webpAlpha = false;
    QString m_reason;
    // Why the photo is not decoded at all (a JPEG of endless scans), once
    // its scans are counted; whether they are still to be.
    QString m_refusal;
    bool m_scansToCount = false;
};

/**
 * The picture turned as a photo's orientation tag says, keeping its colour
 * profile; null when there is no memory for the turned copy.
 */
QImage orientedImage(const QImage &image, QImageIOHandler::Transformations turn);

/** Bytes of memory a picture of size takes in format (4 bytes a pixel when the format is not known). */
qint64 imageBytes(const QSize &size, QImage::Format format = QImage::Format_Invalid);

/**
 * Decodes a photo at thumbnail scale: the decoder itself scales (a JPEG is
 * decoded at 1/2, 1/4 or 1/8 of its size, a PNG row by row), so no
 * full-size copy is made where the format allows; a photo that would need
 * more than kThumbnailDecodeBudget is refused. The result fits into box,
 * keeps the aspect ratio and honours the EXIF orientation. A null image and
 * the reason, naming the file, in error when it cannot be read. With
 * shared, the decoding takes its share of that budget (PhotoFile::read()).
 */
QImage readThumbnail(const QString &path, const QSize &box, QString *error = nullptr, MemoryBudget *shared = nullptr);

/**
 * True when path is a regular file that starts as a picture of a format
 * the program reads: only its first bytes are read and nothing is decoded,
 * so a list of a thousand photos is checked at once. False, with the
 * reason naming the file in error, otherwise.
 */
bool looksLikePhoto(const QString &path, QString *error = nullptr);

/**
 * False for a JPEG file that ends before its picture data does (cut off by
 * a failed copy or download) or whose structure is broken before the
 * picture data begins; the decoder shows such a photo with a grey lower
 * part and reports no error. True for a complete JPEG, also one with data
 * appended after its end, and for files that are no JPEG at all.
 */
bool isCompleteJpeg(const QString &path);
