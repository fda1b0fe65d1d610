#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QList>
#include <QSize>

struct heif_context;
struct heif_image_handle;

/**
 * Reads HEIF photos (HEIC from phones, and AVIF) for QImageReader through
 * libheif: the primary picture, cropped and turned as its container says,
 * in 32-bit RGB (ARGB with transparency), with its colour profile. The size
 * is known from the container before anything is decoded, so a photo too
 * large for its memory budget is refused before the decoder runs.
 *
 * The picture is taken from the coder's own planes (YCbCr of 8 to 16 bits,
 * the chroma mostly at a quarter of the pixels) and reduced there, by the
 * largest power of two (reductionFor()) that keeps the scaled size asked
 * for, before any RGB pixel is made: a 48 MP photo built at 8 MP never
 * exists as a full-size RGB picture.
 *
 * Asked for a small picture (a scaled size), it decodes the container's own
 * thumbnail instead of the photo when it has one that serves
 * (thumbnailFor()): a phone's 48 MP photo carries one of a few hundred
 * pixels, decoded in a fraction of the time and memory. The thumbnails'
 * sizes are told in the reader's text (kThumbnailsKey), so that the memory
 * budget counts the picture actually decoded.
 */
class HeifHandler : public QImageIOHandler
{
public:
    HeifHandler() = default;
    ~HeifHandler() override;
    HeifHandler(const HeifHandler &) = delete;
    HeifHandler &operator=(const HeifHandler &) = delete;

    bool canRead() const override;
    bool read(QImage *image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    /** True when the device's first bytes are those of a HEIF or AVIF file; the device stays where it was. */
    static bool canRead(QIODevice *device);
    /**
     * The memory libheif and its coder hold at their peak while they decode
     * a picture of size with samples of bits bits, chroma planes of the
     * share chroma of its pixels (chromaShareOf()) and a plane of
     * transparency when alpha: a picture of tiles (tiled, as phones store
     * large photos) takes about twice its planes, one coded whole
     * kWholePictureFactor times.
     */
    static qint64 decoderBytes(const QSize &size, int bits, double chroma = 1, bool alpha = false, bool tiled = false);
    /** What libheif with libde265 holds for a picture coded whole, in multiples of its planes. */
    static constexpr double kWholePictureFactor = 6;
    /** True when the file holds a picture of tiles (a grid item). */
    static bool hasGrid(const QByteArray &file);
    /** The key of QImageReader::text() saying hasGrid() of the photo ("1" or "0"). */
    static constexpr char kGridKey[] = "HEIFGrid";
    /**
     * The share of the pixels each chroma plane of the file's pictures has,
     * from their coding configurations: 0.25 for 4:2:0, 0.5 for 4:2:2, 1 for
     * 4:4:4 (also when the file does not say), 0 for grey.
     */
    static double chromaShareOf(const QByteArray &file);
    /** The key of QImageReader::text() giving chromaShareOf() of the photo. */
    static constexpr char kChromaKey[] = "HEIFChroma";
    /** The largest reduction the planes are decoded at. */
    static constexpr int kMaxReduction = 64;
    /**
     * The largest power of two (at most kMaxReduction) by which a picture of
     * size is reduced so that both sides stay at or above scaled's; 1 when
     * no scaled size is asked for.
     */
    static int reductionFor(const QSize &size, const QSize &scaled);
    /** The size of a picture of size reduced by factor (sides rounded up). */
    static QSize reducedSize(const QSize &size, int factor);
    /** The largest file read: a photo's container with its coded picture. */
    static constexpr qint64 kMaxFileBytes = qint64(256) << 20;

    /**
     * The key of QImageReader::text() naming the sizes of the photo's usable
     * thumbnails ("320x240 160x120"); one word, as Qt's reader takes a text
     * whose key has a space for a description.
     */
    static constexpr char kThumbnailsKey[] = "HEIFThumbnails";
    /** The sizes kThumbnailsKey's text names; none for any other text. */
    static QList<QSize> thumbnailSizes(const QString &text);
    /**
     * Which of thumbnails (of a photo of size primary) is decoded for a
     * picture of size scaled: the smallest that covers it; or, for a
     * picture of thumbnail scale (at most kThumbnailScale a side), the
     * largest when it has at least kSmallestThumbnail pixels on its long
     * side. -1 when the photo itself is decoded.
     */
    static int thumbnailFor(const QSize &primary, const QList<QSize> &thumbnails, const QSize &scaled);
    /** The largest side of a picture that a thumbnail smaller than it may stand for (the desktop's large thumbnails).
     */
    static constexpr int kThumbnailScale = 256;
    /** The long side below which a thumbnail that falls short of the picture asked for is not used. */
    static constexpr int kSmallestThumbnail = 160;

private:
    /** Reads the container (not the picture) once; false when it is not a readable HEIF file. */
    bool parse() const;

    mutable heif_context *m_context = nullptr;
    mutable heif_image_handle *m_primary = nullptr;
    mutable QByteArray m_data;
    mutable int m_parsed = 0; // 0: not yet, 1: readable, -1: not readable
    // The thumbnails that may stand for the photo, and their items.
    mutable QList<QSize> m_thumbnailSizes;
    mutable QList<quint32> m_thumbnailIds;
    mutable double m_chromaShare = 1;
    mutable bool m_grid = false;
    QSize m_scaledSize;
};
