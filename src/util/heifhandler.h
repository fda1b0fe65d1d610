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
 * in 8-bit RGB (RGBA with transparency), with its colour profile. The size
 * is known from the container before anything is decoded, so a photo too
 * large for its memory budget is refused before the decoder runs.
 *
 * Asked for a small picture (a scaled size), it decodes the container's own
 * thumbnail instead of the photo when it has one that serves
 * (thumbnailFor()): a phone's 48 MP photo carries one of a few hundred
 * pixels, decoded in a fraction of the time and memory. The thumbnails'
 * sizes are told in the reader's text (kThumbnailsKey), so that the memory
 * budget counts the picture actually decoded.
 */
class THeifHandler : public QImageIOHandler
{
public:
    THeifHandler() = default;
    ~THeifHandler() override;
    THeifHandler(const THeifHandler &) = delete;
    THeifHandler &operator=(const THeifHandler &) = delete;

    bool canRead() const override;
    bool read(QImage *image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;
    bool supportsOption(ImageOption option) const override;

    /** True when the device's first bytes are those of a HEIF or AVIF file; the device stays where it was. */
    static bool canRead(QIODevice *device);
    /**
     * The memory the decoder's own picture planes take at their largest
     * (three full-size planes and one of transparency) for a picture of
     * size with samples of bits bits.
     */
    static qint64 decoderBytes(const QSize &size, int bits);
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
    QSize m_scaledSize;
};
