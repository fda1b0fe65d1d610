#include "util/heifhandler.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImage>
#include <QStringList>
#include <QVariant>

#include <libheif/heif.h>

#include <memory>

namespace {

// The widest and tallest picture libheif is allowed to hold (its limit is
// the square of this).
constexpr int kMaxSide = 1 << 15;
// The most thumbnails of a photo looked at: phones write one.
constexpr int kMaxThumbnails = 8;

struct ImageRelease
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
using HeifImage = std::unique_ptr<heif_image, ImageRelease>;

struct HandleRelease
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
using HeifHandle = std::unique_ptr<heif_image_handle, HandleRelease>;

QSize sizeOf(const heif_image_handle *handle)
{
    // Both as the picture shows, turned and mirrored as its container says.
    return { heif_image_handle_get_width(handle), heif_image_handle_get_height(handle) };
}

// A thumbnail may stand for its photo when it is smaller and of the same
// shape: one of another shape (turned otherwise than the photo, or of
// something else) or larger than the photo is not used.
bool servesAsThumbnail(const QSize &thumbnail, const QSize &primary)
{
    if (thumbnail.width() <= 0 || thumbnail.height() <= 0 || thumbnail.width() > primary.width()
        || thumbnail.height() > primary.height() || thumbnail == primary)
        return false;
    // Within a pixel and a half of the photo's shape, as its rounded sides allow.
    const double height = double(thumbnail.width()) * primary.height() / primary.width();
    return qAbs(height - thumbnail.height()) <= 1.5;
}

// The brand of the file type box says which of the two a file is.
QByteArray formatOfBrand(const QByteArray &head)
{
    const QByteArray brand = head.mid(8, 4);
    return brand == "avif" || brand == "avis" ? QByteArrayLiteral("avif") : QByteArrayLiteral("heic");
}

} // namespace

THeifHandler::~THeifHandler()
{
    if (m_primary)
        heif_image_handle_release(m_primary);
    if (m_context)
        heif_context_free(m_context);
}

bool THeifHandler::canRead(QIODevice *device)
{
    if (!device)
        return false;
    const QByteArray head = device->peek(12);
    if (head.size() < 12)
        return false;
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported;
}

bool THeifHandler::canRead() const
{
    // Once the container is read, the device has moved past its start.
    if (m_parsed != 0) {
        if (m_parsed > 0)
            setFormat(formatOfBrand(m_data));
        return m_parsed > 0;
    }
    if (!canRead(device()))
        return false;
    setFormat(formatOfBrand(device()->peek(12)));
    return true;
}

qint64 THeifHandler::decoderBytes(const QSize &size, int bits)
{
    if (!size.isValid())
        return 0;
    const qint64 sample = bits > 8 ? 2 : 1;
    return qint64(size.width()) * size.height() * sample * 4;
}

bool THeifHandler::parse() const
{
    if (m_parsed != 0)
        return m_parsed > 0;
    m_parsed = -1;
    QIODevice *in = device();
    if (!in || !canRead(in))
        return false;
    // The container and its coded pictures are read whole: libheif finds
    // its boxes anywhere in the file.
    if (in->size() > kMaxFileBytes)
        return false;
    m_data = in->read(kMaxFileBytes + 1);
    if (m_data.size() > kMaxFileBytes)
        return false;
    m_context = heif_context_alloc();
    if (!m_context)
        return false;
    heif_context_set_maximum_image_size_limit(m_context, kMaxSide);
    heif_error error =
        heif_context_read_from_memory_without_copy(m_context, m_data.constData(), size_t(m_data.size()), nullptr);
    if (error.code != heif_error_Ok)
        return false;
    error = heif_context_get_primary_image_handle(m_context, &m_primary);
    if (error.code != heif_error_Ok || !m_primary)
        return false;
    const QSize primary = sizeOf(m_primary);
    if (primary.width() <= 0 || primary.height() <= 0 || primary.width() > kMaxSide || primary.height() > kMaxSide)
        return false;
    const int count = qBound(0, heif_image_handle_get_number_of_thumbnails(m_primary), kMaxThumbnails);
    QList<heif_item_id> ids(count);
    const int listed = count > 0 ? heif_image_handle_get_list_of_thumbnail_IDs(m_primary, ids.data(), count) : 0;
    for (int i = 0; i < qBound(0, listed, count); ++i) {
        heif_image_handle *thumbnail = nullptr;
        if (heif_image_handle_get_thumbnail(m_primary, ids.at(i), &thumbnail).code != heif_error_Ok || !thumbnail)
            continue;
        const QSize size = sizeOf(thumbnail);
        heif_image_handle_release(thumbnail);
        if (servesAsThumbnail(size, primary)) {
            m_thumbnailSizes << size;
            m_thumbnailIds << ids.at(i);
        }
    }
    m_parsed = 1;
    return true;
}

QList<QSize> THeifHandler::thumbnailSizes(const QString &text)
{
    QList<QSize> sizes;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList sides = word.split(QLatin1Char('x'));
        bool wide = false;
        bool tall = false;
        const QSize size = sides.size() == 2 ? QSize(sides.at(0).toInt(&wide), sides.at(1).toInt(&tall)) : QSize();
        if (wide && tall && size.width() > 0 && size.height() > 0)
            sizes << size;
    }
    return sizes;
}

int THeifHandler::thumbnailFor(const QSize &primary, const QList<QSize> &thumbnails, const QSize &scaled)
{
    if (!scaled.isValid() || scaled.isEmpty()
        || (scaled.width() >= primary.width() && scaled.height() >= primary.height()))
        return -1;
    const auto areaOf = [&thumbnails](
                            int index) { return qint64(thumbnails.at(index).width()) * thumbnails.at(index).height(); };
    int covering = -1;
    int largest = -1;
    for (int i = 0; i < int(thumbnails.size()); ++i) {
        const QSize size = thumbnails.at(i);
        if (!servesAsThumbnail(size, primary))
            continue;
        if (size.width() >= scaled.width() && size.height() >= scaled.height()
            && (covering < 0 || areaOf(i) < areaOf(covering)))
            covering = i;
        if (largest < 0 || areaOf(i) > areaOf(largest))
            largest = i;
    }
    if (covering >= 0)
        return covering;
    // The list's pictures are small: a thumbnail a little smaller than
    // they are still looks as the desktop's own thumbnails do.
    const QSize fallback = largest >= 0 ? thumbnails.at(largest) : QSize();
    if (largest >= 0 && qMax(scaled.width(), scaled.height()) <= kThumbnailScale
        && qMax(fallback.width(), fallback.height()) >= kSmallestThumbnail)
        return largest;
    return -1;
}

QVariant THeifHandler::option(ImageOption option) const
{
    if (!parse())
        return {};
    switch (option) {
    case Size:
        return QSize(heif_image_handle_get_width(m_primary), heif_image_handle_get_height(m_primary));
    case ImageFormat:
        return heif_image_handle_has_alpha_channel(m_primary) ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    case SubType:
        // The bits of a coded sample, which tell what the decoder's planes take.
        return QByteArray::number(qMax(8, heif_image_handle_get_luma_bits_per_pixel(m_primary)));
    case Description: {
        if (m_thumbnailSizes.isEmpty())
            return QString();
        QStringList sizes;
        for (const QSize &size : std::as_const(m_thumbnailSizes))
            sizes << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        return QString(QLatin1String(kThumbnailsKey) + QStringLiteral(": ") + sizes.join(QLatin1Char(' ')));
    }
    case ScaledSize:
        return m_scaledSize;
    default:
        return {};
    }
}

void THeifHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        m_scaledSize = value.toSize();
}

bool THeifHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat || option == SubType || option == Description
        || option == ScaledSize;
}

bool THeifHandler::read(QImage *image)
{
    if (!parse())
        return false;
    // The photo's own thumbnail when it serves for the picture asked for.
    const int chosen = thumbnailFor(sizeOf(m_primary), m_thumbnailSizes, m_scaledSize);
    HeifHandle thumbnail;
    if (chosen >= 0) {
        heif_image_handle *handle = nullptr;
        if (heif_image_handle_get_thumbnail(m_primary, m_thumbnailIds.at(chosen), &handle).code != heif_error_Ok)
            return false;
        thumbnail.reset(handle);
    }
    const heif_image_handle *source = thumbnail ? thumbnail.get() : m_primary;
    const QSize expected = sizeOf(source);
    const bool alpha = heif_image_handle_has_alpha_channel(source) != 0;
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options *)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    if (!options)
        return false;
    options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    // libheif turns and mirrors the picture as its item's own properties say;
    // a thumbnail carries those of its photo.
    const heif_error error = heif_decode_image(source, &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    HeifImage picture(decoded);
    if (error.code != heif_error_Ok || !picture)
        return false;
    const int width = heif_image_get_width(picture.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(picture.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
    // A picture of another size than its container claimed is not the one
    // the memory budget was counted for.
    if (!pixels || QSize(width, height) != expected || stride <= 0)
        return false;
    // The picture as the decoder left it, copied once into memory of Qt's own.
    const QImage view(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result = view.copy();
    if (result.isNull())
        return false;
    picture.reset();
    // A thumbnail without a profile of its own shows the colours of its photo.
    for (const heif_image_handle *described : { source, static_cast<const heif_image_handle *>(m_primary) }) {
        const heif_color_profile_type type = heif_image_handle_get_color_profile_type(described);
        if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
            continue;
        const size_t profileSize = heif_image_handle_get_raw_color_profile_size(described);
        if (profileSize > 0 && profileSize < (size_t(1) << 24)) {
            QByteArray profile(qsizetype(profileSize), Qt::Uninitialized);
            if (heif_image_handle_get_raw_color_profile(described, profile.data()).code == heif_error_Ok)
                result.setColorSpace(QColorSpace::fromIccProfile(profile));
        }
        break;
    }
    // The reader leaves the scaling to the handler that takes a scaled size.
    if (m_scaledSize.isValid() && !m_scaledSize.isEmpty() && result.size() != m_scaledSize) {
        result = result.scaled(m_scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (result.isNull())
            return false;
    }
    *image = result;
    return true;
}
