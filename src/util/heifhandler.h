#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

struct heif_context;
struct heif_image_handle;

/**
 * Reads HEIF photos (HEIC from phones, and AVIF) for QImageReader through
 * libheif: the primary picture, cropped and turned as its container says,
 * in 8-bit RGB (RGBA with transparency), with its colour profile. The size
 * is known from the container before anything is decoded, so a photo too
 * large for its memory budget is refused before the decoder runs.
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

private:
    /** Reads the container (not the picture) once; false when it is not a readable HEIF file. */
    bool parse() const;

    mutable heif_context *m_context = nullptr;
    mutable heif_image_handle *m_primary = nullptr;
    mutable QByteArray m_data;
    mutable int m_parsed = 0; // 0: not yet, 1: readable, -1: not readable
};
