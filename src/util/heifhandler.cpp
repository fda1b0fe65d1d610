#include "util/heifhandler.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImage>
#include <QVariant>

#include <libheif/heif.h>

#include <memory>

namespace {

// The widest and tallest picture libheif is allowed to hold (its limit is
// the square of this).
constexpr int kMaxSide = 1 << 15;

struct ImageRelease
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
using HeifImage = std::unique_ptr<heif_image, ImageRelease>;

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
    const int width = heif_image_handle_get_width(m_primary);
    const int height = heif_image_handle_get_height(m_primary);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    m_parsed = 1;
    return true;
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
    default:
        return {};
    }
}

bool THeifHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat || option == SubType;
}

bool THeifHandler::read(QImage *image)
{
    if (!parse())
        return false;
    const bool alpha = heif_image_handle_has_alpha_channel(m_primary) != 0;
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options *)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    if (!options)
        return false;
    options->convert_hdr_to_8bit = 1;
    heif_image *decoded = nullptr;
    const heif_error error = heif_decode_image(m_primary, &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    HeifImage picture(decoded);
    if (error.code != heif_error_Ok || !picture)
        return false;
    const int width = heif_image_get_width(picture.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(picture.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(picture.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0 || stride <= 0)
        return false;
    // The picture as the decoder left it, copied once into memory of Qt's own.
    const QImage view(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result = view.copy();
    if (result.isNull())
        return false;
    picture.reset();
    if (heif_image_handle_get_color_profile_type(m_primary) == heif_color_profile_type_prof
        || heif_image_handle_get_color_profile_type(m_primary) == heif_color_profile_type_rICC) {
        const size_t profileSize = heif_image_handle_get_raw_color_profile_size(m_primary);
        if (profileSize > 0 && profileSize < (size_t(1) << 24)) {
            QByteArray profile(qsizetype(profileSize), Qt::Uninitialized);
            if (heif_image_handle_get_raw_color_profile(m_primary, profile.data()).code == heif_error_Ok)
                result.setColorSpace(QColorSpace::fromIccProfile(profile));
        }
    }
    *image = result;
    return true;
}
