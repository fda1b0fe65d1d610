#include "util/heifhandler.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImage>
#include <QStringList>
#include <QVariant>

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <vector>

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

HeifHandler::~HeifHandler()
{
    if (m_primary)
        heif_image_handle_release(m_primary);
    if (m_context)
        heif_context_free(m_context);
}

bool HeifHandler::canRead(QIODevice *device)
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

bool HeifHandler::canRead() const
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

qint64 HeifHandler::decoderBytes(const QSize &size, int bits, double chroma, bool alpha, bool tiled)
{
    if (!size.isValid())
        return 0;
    const double sample = bits > 8 ? 2 : 1;
    const double planes = 1 + 2 * qBound(0.0, chroma, 1.0) + (alpha ? 1 : 0);
    // A picture of tiles: libheif's picture and the tiles its threads
    // decode into it. A picture coded whole: the coder's own state besides
    // its picture (measured with libde265 on 48 MP photos: some five times
    // the picture), and libheif's copy of it.
    const double factor = tiled ? 2 : kWholePictureFactor;
    return qint64(factor * double(size.width()) * size.height() * sample * planes);
}

bool HeifHandler::hasGrid(const QByteArray &file)
{
    // The item information entries (version 2: a 16-bit item number, 3: a
    // 32-bit one) name each item's type.
    for (qsizetype at = file.indexOf("infe"); at >= 4 && at + 18 <= file.size(); at = file.indexOf("infe", at + 4)) {
        const int version = uchar(file.at(at + 4));
        const qsizetype type = at + 4 + 4 + (version >= 3 ? 4 : 2) + 2;
        if ((version == 2 || version == 3) && file.mid(type, 4) == "grid")
            return true;
    }
    return false;
}

double HeifHandler::chromaShareOf(const QByteArray &file)
{
    // The coding configurations of the file's pictures say how their chroma
    // is sampled (in the meta box, where libheif finds them too); the
    // largest share found is taken, 4:4:4 when none says.
    double share = -1;
    for (const QByteArray &kind : { QByteArrayLiteral("hvcC"), QByteArrayLiteral("av1C") }) {
        for (qsizetype at = file.indexOf(kind); at >= 4 && at + 20 <= file.size(); at = file.indexOf(kind, at + 4)) {
            const auto byte = [&](qsizetype offset) { return uchar(file.at(at + 4 + offset)); };
            double found = 1;
            if (kind == "hvcC") {
                const int format = byte(16) & 3;
                found = format == 0 ? 0 : format == 1 ? 0.25 : format == 2 ? 0.5 : 1;
            } else {
                const int flags = byte(2);
                found = (flags & 0x10) ? 0 : (flags & 0x08) ? ((flags & 0x04) ? 0.25 : 0.5) : 1;
            }
            share = qMax(share, found);
        }
    }
    return share < 0 ? 1 : share;
}

bool HeifHandler::parse() const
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
    m_chromaShare = chromaShareOf(m_data);
    m_grid = hasGrid(m_data);
    m_parsed = 1;
    return true;
}

QList<QSize> HeifHandler::thumbnailSizes(const QString &text)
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

int HeifHandler::thumbnailFor(const QSize &primary, const QList<QSize> &thumbnails, const QSize &scaled)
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

QVariant HeifHandler::option(ImageOption option) const
{
    if (!parse())
        return {};
    switch (option) {
    case Size:
        return QSize(heif_image_handle_get_width(m_primary), heif_image_handle_get_height(m_primary));
    case ImageFormat:
        return heif_image_handle_has_alpha_channel(m_primary) ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    case SubType:
        // The bits of a coded sample, which tell what the decoder's planes take.
        return QByteArray::number(qMax(8, heif_image_handle_get_luma_bits_per_pixel(m_primary)));
    case Description: {
        QString text = QLatin1String(kChromaKey) + QStringLiteral(": ") + QString::number(m_chromaShare)
            + QStringLiteral("\n\n") + QLatin1String(kGridKey) + QStringLiteral(": ") + QString::number(int(m_grid));
        if (m_thumbnailSizes.isEmpty())
            return text;
        QStringList sizes;
        for (const QSize &size : std::as_const(m_thumbnailSizes))
            sizes << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        return QString(text + QStringLiteral("\n\n") + QLatin1String(kThumbnailsKey) + QStringLiteral(": ")
            + sizes.join(QLatin1Char(' ')));
    }
    case ScaledSize:
        return m_scaledSize;
    default:
        return {};
    }
}

void HeifHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        m_scaledSize = value.toSize();
}

bool HeifHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ImageFormat || option == SubType || option == Description
        || option == ScaledSize;
}

namespace {

// What the decoder's planes hold: one plane of every colour of the picture
// (luma and two of chroma, or red, green and blue), of 8 or 16-bit samples.
struct Planes
{
    const heif_image *image = nullptr;
    QSize size;
    bool rgb = false;
    bool grey = false;
    bool alpha = false;
    int bits = 8;
};

// One plane reduced by factor: the sum of the samples each output pixel
// covers, row by row, read through a sample type of 8 or 16 bits.
struct PlaneReader
{
    const uint8_t *data = nullptr;
    int stride = 0;
    QSize size;
    bool wide = false;

    bool open(const heif_image *image, heif_channel channel)
    {
        data = heif_image_get_plane_readonly(image, channel, &stride);
        size = QSize(heif_image_get_width(image, channel), heif_image_get_height(image, channel));
        wide = heif_image_get_bits_per_pixel(image, channel) > 8;
        return data && stride > 0 && size.width() > 0 && size.height() > 0;
    }

    quint32 at(int x, int y) const
    {
        const uint8_t *row = data + qsizetype(y) * stride;
        if (!wide)
            return row[x];
        quint16 value = 0;
        std::memcpy(&value, row + 2 * qsizetype(x), 2);
        return value;
    }

    // The mean of the plane's samples under output pixels across one output
    // row (of a picture of outputWidth pixels reduced by factor from luma
    // of lumaSize), into means.
    void meanRow(int outputY, int factor, const QSize &lumaSize, int outputWidth, std::vector<float> &means) const
    {
        // A plane subsampled against the luma covers more of it per sample.
        const int shiftX = size.width() < lumaSize.width() ? 1 : 0;
        const int shiftY = size.height() < lumaSize.height() ? 1 : 0;
        const int top = qMin(size.height() - 1, (outputY * factor) >> shiftY);
        const int bottom = qBound(top + 1, ((outputY + 1) * factor) >> shiftY, size.height());
        means.assign(size_t(outputWidth), 0.0F);
        for (int x = 0; x < outputWidth; ++x) {
            const int left = qMin(size.width() - 1, (x * factor) >> shiftX);
            const int right = qBound(left + 1, ((x + 1) * factor) >> shiftX, size.width());
            quint64 sum = 0;
            for (int y = top; y < bottom; ++y) {
                for (int i = left; i < right; ++i)
                    sum += at(i, y);
            }
            means[size_t(x)] = float(double(sum) / ((bottom - top) * (right - left)));
        }
    }
};

// Kr and Kb of the matrix a picture's colour profile names (BT.601 when it
// names none the decoder knows).
void lumaWeights(int matrix, double *kr, double *kb)
{
    switch (matrix) {
    case 1: // BT.709
        *kr = 0.2126;
        *kb = 0.0722;
        break;
    case 9: // BT.2020
    case 10:
        *kr = 0.2627;
        *kb = 0.0593;
        break;
    case 4: // FCC
        *kr = 0.30;
        *kb = 0.11;
        break;
    case 7: // SMPTE 240M
        *kr = 0.212;
        *kb = 0.087;
        break;
    default: // BT.601 (5, 6) and the unspecified
        *kr = 0.299;
        *kb = 0.114;
        break;
    }
}

quint8 toByte(double value)
{
    return quint8(qBound(0.0, value * 255.0 + 0.5, 255.0));
}

// The decoder's planes reduced by factor (each output pixel the mean of the
// factor x factor samples it covers, chroma at its own resolution) and
// turned into 32-bit RGB (ARGB with transparency) only at the reduced size:
// no full-size RGB copy of the picture is ever made.
QImage reducedRgb(const Planes &planes, int factor, const heif_color_profile_nclx *nclx)
{
    const QSize size = planes.size;
    const int width = (size.width() + factor - 1) / factor;
    const int height = (size.height() + factor - 1) / factor;
    QImage result(width, height, planes.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (result.isNull())
        return result;
    PlaneReader first;
    PlaneReader second;
    PlaneReader third;
    PlaneReader alpha;
    const heif_image *image = planes.image;
    if (planes.rgb) {
        if (!first.open(image, heif_channel_R) || !second.open(image, heif_channel_G)
            || !third.open(image, heif_channel_B))
            return {};
    } else if (!first.open(image, heif_channel_Y)
        || (!planes.grey && (!second.open(image, heif_channel_Cb) || !third.open(image, heif_channel_Cr)))) {
        return {};
    }
    if (planes.alpha && !alpha.open(image, heif_channel_Alpha))
        return {};
    const double maximum = double((1 << planes.bits) - 1);
    // Limited range keeps luma in 16-235 and chroma in 16-240 (at 8 bits).
    const bool full = !nclx || nclx->full_range_flag;
    const double scale = double(1 << (planes.bits - 8));
    const double lumaOffset = full ? 0 : 16 * scale;
    const double lumaRange = full ? maximum : 219 * scale;
    const double chromaRange = full ? maximum : 224 * scale;
    const double centre = double(1 << (planes.bits - 1));
    const int matrix = nclx ? int(nclx->matrix_coefficients) : 6;
    double kr = 0;
    double kb = 0;
    lumaWeights(matrix, &kr, &kb);
    const double kg = 1 - kr - kb;
    std::vector<float> a;
    std::vector<float> b;
    std::vector<float> c;
    std::vector<float> d;
    for (int y = 0; y < height; ++y) {
        first.meanRow(y, factor, size, width, a);
        if (!planes.grey) {
            second.meanRow(y, factor, size, width, b);
            third.meanRow(y, factor, size, width, c);
        }
        if (planes.alpha)
            alpha.meanRow(y, factor, size, width, d);
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto i = size_t(x);
            quint8 red = 0;
            quint8 green = 0;
            quint8 blue = 0;
            if (planes.rgb) {
                red = toByte(a[i] / maximum);
                green = toByte(b[i] / maximum);
                blue = toByte(c[i] / maximum);
            } else if (planes.grey) {
                red = green = blue = toByte((a[i] - lumaOffset) / lumaRange);
            } else if (matrix == 0) {
                // The identity matrix: green, blue and red stored as they are.
                green = toByte(a[i] / maximum);
                blue = toByte(b[i] / maximum);
                red = toByte(c[i] / maximum);
            } else {
                const double luma = (a[i] - lumaOffset) / lumaRange;
                const double cb = (b[i] - centre) / chromaRange;
                const double cr = (c[i] - centre) / chromaRange;
                const double r = luma + (2 - 2 * kr) * cr;
                const double bl = luma + (2 - 2 * kb) * cb;
                red = toByte(r);
                blue = toByte(bl);
                green = toByte((luma - kr * r - kb * bl) / kg);
            }
            const int opacity = planes.alpha ? toByte(d[i] / maximum) : 255;
            line[x] = qRgba(red, green, blue, opacity);
        }
    }
    return result;
}

} // namespace

int HeifHandler::reductionFor(const QSize &size, const QSize &scaled)
{
    if (!size.isValid() || !scaled.isValid() || scaled.isEmpty())
        return 1;
    int factor = 1;
    while (factor < kMaxReduction && (size.width() + 2 * factor - 1) / (2 * factor) >= scaled.width()
        && (size.height() + 2 * factor - 1) / (2 * factor) >= scaled.height()) {
        factor *= 2;
    }
    return factor;
}

QSize HeifHandler::reducedSize(const QSize &size, int factor)
{
    return { (size.width() + factor - 1) / factor, (size.height() + factor - 1) / factor };
}

bool HeifHandler::read(QImage *image)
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
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options *)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    if (!options)
        return false;
    heif_image *decoded = nullptr;
    // The picture in the coder's own planes (YCbCr, mostly with chroma of a
    // quarter of the pixels), turned, mirrored and cropped by libheif as its
    // item's own properties say; a thumbnail carries those of its photo.
    const heif_error error =
        heif_decode_image(source, &decoded, heif_colorspace_undefined, heif_chroma_undefined, options.get());
    HeifImage picture(decoded);
    if (error.code != heif_error_Ok || !picture)
        return false;
    Planes planes;
    planes.image = picture.get();
    planes.rgb = heif_image_get_colorspace(picture.get()) == heif_colorspace_RGB;
    planes.grey = heif_image_get_colorspace(picture.get()) == heif_colorspace_monochrome
        || heif_image_get_chroma_format(picture.get()) == heif_chroma_monochrome;
    planes.alpha = heif_image_has_channel(picture.get(), heif_channel_Alpha) != 0;
    const heif_channel main = planes.rgb ? heif_channel_R : heif_channel_Y;
    planes.size = QSize(heif_image_get_width(picture.get(), main), heif_image_get_height(picture.get(), main));
    planes.bits = heif_image_get_bits_per_pixel_range(picture.get(), main);
    const heif_chroma chroma = heif_image_get_chroma_format(picture.get());
    // A picture of another size or kind than its container claimed is not
    // the one the memory budget was counted for.
    if (planes.size != expected || planes.bits < 8 || planes.bits > 16
        || (chroma != heif_chroma_monochrome && chroma != heif_chroma_420 && chroma != heif_chroma_422
            && chroma != heif_chroma_444))
        return false;
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_get_nclx_color_profile(picture.get(), &nclx).code != heif_error_Ok)
        nclx = nullptr;
    const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx *)> profileOwner(
        nclx, heif_nclx_color_profile_free);
    const int factor = reductionFor(planes.size, m_scaledSize);
    QImage result = reducedRgb(planes, factor, nclx);
    picture.reset();
    if (result.isNull())
        return false;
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
    // The reader leaves the scaling to the handler that takes a scaled size;
    // a scaled size of the reduction's own size needs none.
    if (m_scaledSize.isValid() && !m_scaledSize.isEmpty() && result.size() != m_scaledSize) {
        result = result.scaled(m_scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (result.isNull())
            return false;
    }
    *image = result;
    return true;
}
