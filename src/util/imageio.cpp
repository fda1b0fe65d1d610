#include "util/imageio.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/heifhandler.h"
#include "util/jpegcodec.h"
#include "util/memory.h"
#include "util/regularfile.h"
#include "util/webpcodec.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTransform>

#include <optional>

namespace {

// How far into a JPEG file its frame header is looked for: first in the
// part that holds it in nearly every photo (the EXIF data with its
// thumbnail, a colour profile), then, where it is not found there, further.
constexpr qint64 kJpegFirstHeaderBytes = qint64(64) << 10;
constexpr qint64 kJpegHeaderBytes = qint64(1) << 20;
// The bytes of a WebP file that hold its header.
constexpr qint64 kWebpHeaderBytes = 4096;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

qint64 imageBytes(const QSize &size, QImage::Format format)
{
    if (!size.isValid())
        return 0;
    const int bits = format == QImage::Format_Invalid ? 32 : qMax(1, int(QImage::toPixelFormat(format).bitsPerPixel()));
    // Rows are padded to whole 32-bit words.
    const qint64 row = (qint64(size.width()) * bits + 31) / 32 * 4;
    return row * size.height();
}

PhotoFile::PhotoFile(const QString &path) : m_path(path)
{
    QString reason;
    if (!openRegularFile(m_file, path, &reason)) {
        m_reason = reason;
        return;
    }
    // An interlaced PNG is decoded whole before it is scaled.
    const QByteArray head = m_file.peek(29);
    m_interlacedPng =
        head.size() == 29 && head.startsWith("\x89PNG\r\n\x1a\n") && head.mid(12, 4) == "IHDR" && head.at(28) != 0;
    m_reader.setDevice(&m_file);
    m_reader.setDecideFormatFromContent(true);
    m_reader.setAutoTransform(true);
    m_stored = m_reader.size();
    if (m_reader.format() == "jpeg" && m_stored.isValid()) {
        // A progressive file holds every coefficient of the whole picture
        // while it decodes, however small the picture it decodes to. The
        // headers lie in the first part of the file; where they do not, the
        // most a colour file can need is counted.
        // Read from the start and put back where the reader left the file.
        const qint64 at = m_file.pos();
        JpegCodec::Header header;
        bool read = false;
        for (const qint64 length : { kJpegFirstHeaderBytes, kJpegHeaderBytes }) {
            if (!m_file.seek(0))
                break;
            const QByteArray start = m_file.read(length);
            read = JpegCodec::readHeader(start, &header);
            if (read || header.size.isValid() || start.size() < length)
                break;
        }
        m_file.seek(at);
        m_progressive = header.progressive;
        m_jpegRows = read;
        if (read || header.size.isValid()) {
            m_scanBuffer = header.scanBufferBytes;
            m_eighthScanBuffer = header.eighthScanBufferBytes;
        } else
            m_scanBuffer = qint64(m_stored.width() + 15) * (m_stored.height() + 15) / 64 * 3 * 128;
        // A file of several scans is counted before any decoder works
        // through them (each costs a pass over the whole picture), when
        // first asked.
        m_scansToCount = m_scanBuffer > 0;
        m_file.seek(at);
    } else if ((m_reader.format() == "heic" || m_reader.format() == "avif") && m_stored.isValid()) {
        m_heifBits = m_reader.subType().toInt();
        const QString chroma = m_reader.text(QLatin1String(HeifHandler::kChromaKey));
        m_heifChroma = chroma.isEmpty() ? 1 : chroma.toDouble();
        m_heifAlpha = m_reader.imageFormat() == QImage::Format_ARGB32;
        m_heifGrid = m_reader.text(QLatin1String(HeifHandler::kGridKey)) == QLatin1String("1");
        m_heifThumbnails = HeifHandler::thumbnailSizes(m_reader.text(QLatin1String(HeifHandler::kThumbnailsKey)));
    } else if (m_reader.format() == "webp" && m_stored.isValid()) {
        // A still WebP is decoded by libwebp itself, scaled as it decodes.
        const qint64 at = m_file.pos();
        WebpCodec::Info info;
        if (m_file.seek(0) && WebpCodec::readInfo(m_file.read(kWebpHeaderBytes), &info) && !info.animated
            && info.size == m_stored) {
            m_webp = true;
            m_webpDecoderBytes = WebpCodec::decoderBytes(info);
            m_webpAlpha = info.alpha;
        }
        m_file.seek(at);
    }
}

int PhotoFile::jpegDenominator(const QSize &scaled) const
{
    // The largest of 1/2, 1/4, 1/8 that still gives at least the scaled size.
    for (int denominator = 8; denominator > 1; denominator /= 2) {
        const QSize reduced(
            (m_stored.width() + denominator - 1) / denominator, (m_stored.height() + denominator - 1) / denominator);
        if (reduced.width() >= scaled.width() && reduced.height() >= scaled.height())
            return denominator;
    }
    return 1;
}

bool PhotoFile::readsFirstCoefficients() const
{
    // A file of several scans holds all its coefficients while it decodes;
    // at an eighth only each block's first is needed.
    const QSize scaled = m_reader.scaledSize();
    return m_jpegRows && m_scanBuffer > 0 && scaled.isValid() && scaled != m_stored && jpegDenominator(scaled) == 8;
}

bool PhotoFile::decodesScaled() const
{
    const QByteArray format = m_reader.format();
    if (format == "jpeg" || m_heifBits > 0 || m_webp)
        return true;
    // The PNG decoder scales row by row only pictures it decodes to 32-bit pixels.
    const QImage::Format pixels = m_reader.imageFormat();
    return format == "png" && !m_interlacedPng
        && (pixels == QImage::Format_RGB32 || pixels == QImage::Format_ARGB32
            || pixels == QImage::Format_ARGB32_Premultiplied);
}

QImage::Format PhotoFile::imageFormat() const
{
    if (m_webp)
        return m_webpAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    return m_reader.imageFormat();
}

qint64 PhotoFile::decodeBytes() const
{
    if (!m_stored.isValid())
        return -1;
    const QImage::Format format = imageFormat();
    const QSize scaled = m_reader.scaledSize().isValid() ? m_reader.scaledSize() : m_stored;
    QSize working = m_stored;
    qint64 held = m_scanBuffer;
    if (m_webp) {
        // The file is read whole for the decoder, which writes the scaled
        // picture straight away.
        held = m_file.size() + m_webpDecoderBytes;
        working = scaled;
    } else if (m_heifBits > 0) {
        // The reader holds the file while libheif decodes the photo, or the
        // thumbnail it carries, into planes of its own, which are reduced
        // into the picture. (The chroma share is the largest the file's
        // pictures have; a thumbnail's samples are counted at 16 bits.)
        const int thumbnail = HeifHandler::thumbnailFor(m_stored, m_heifThumbnails, scaled);
        const QSize decoded = thumbnail >= 0 ? m_heifThumbnails.at(thumbnail) : m_stored;
        held = m_file.size()
            + (thumbnail >= 0 ? HeifHandler::decoderBytes(decoded, 16, m_heifChroma, m_heifAlpha)
                              : HeifHandler::decoderBytes(decoded, m_heifBits, m_heifChroma, m_heifAlpha, m_heifGrid));
        working = HeifHandler::reducedSize(decoded, HeifHandler::reductionFor(decoded, scaled));
    } else if (scaled != m_stored && decodesScaled()) {
        if (m_reader.format() == "jpeg") {
            const int denominator = jpegDenominator(scaled);
            working = QSize((m_stored.width() + denominator - 1) / denominator,
                (m_stored.height() + denominator - 1) / denominator);
            // The file is read whole, and again without its later scans.
            if (readsFirstCoefficients())
                held = 2 * m_file.size() + m_eighthScanBuffer;
        } else {
            working = scaled;
        }
    }
    qint64 bytes = imageBytes(working, format);
    if (working != scaled) {
        bytes += imageBytes(scaled, format);
        // Smooth scaling works on 32-bit pixels: other pictures are converted first.
        if (QImage::toPixelFormat(format).bitsPerPixel() != 32)
            bytes += imageBytes(working, QImage::Format_ARGB32);
    }
    if (m_reader.transformation() != QImageIOHandler::TransformationNone)
        bytes += imageBytes(scaled, format);
    return bytes + held;
}

QString PhotoFile::refusal()
{
    if (m_scansToCount) {
        m_scansToCount = false;
        // Read from the start and put back where the reader left the file.
        const qint64 at = m_file.pos();
        if (m_file.seek(0) && JpegCodec::countScans(&m_file, JpegCodec::kMaxScans) > JpegCodec::kMaxScans)
            m_refusal = msg(MessageId::ReasonTooManyScans, { JpegCodec::kMaxScans });
        m_file.seek(at);
    }
    return m_refusal;
}

QImage PhotoFile::read(qint64 budget, MemoryBudget *shared)
{
    if (!isOpen())
        return {};
    if (!refusal().isEmpty()) {
        m_reason = m_refusal;
        return {};
    }
    const qint64 bytes = decodeBytes();
    if (bytes > budget) {
        const QSize size = m_stored;
        m_reason = QStringLiteral("the photo has %1 x %2 pixels; reading it would take %3 MB, more than the %4 MB "
                                  "a photo may take")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(megabytes(bytes), megabytes(budget));
        return {};
    }
    // Reads that share a budget wait here while the others hold too much.
    std::optional<MemoryBudget::Share> share;
    if (shared && bytes > 0) {
        if (!shared->acquire(bytes)) {
            m_reason = QStringLiteral("reading it would take %1 MB, more than the %2 MB a photo may take")
                           .arg(megabytes(bytes), megabytes(shared->total()));
            return {};
        }
        share.emplace(*shared, bytes);
    }
    // The orientation is applied here: Qt's own turn drops the colour profile.
    const QImageIOHandler::Transformations turn = m_reader.transformation();
    m_reader.setAutoTransform(false);
    QImage image;
    QString why;
    if (m_webp) {
        const QByteArray data = m_file.seek(0) ? m_file.readAll() : QByteArray();
        image = WebpCodec::decode(data, m_reader.scaledSize(), &why);
    } else if (readsFirstCoefficients()) {
        const QByteArray data = m_file.seek(0) ? m_file.readAll() : QByteArray();
        image = JpegCodec::decodeEighth(data, &why);
        const QSize scaled = m_reader.scaledSize();
        if (!image.isNull() && image.size() != scaled) {
            const QColorSpace colour = image.colorSpace();
            image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            image.setColorSpace(colour);
        }
    } else {
        image = m_reader.read();
        why = m_reader.errorString();
    }
    m_reader.setAutoTransform(true);
    if (image.isNull()) {
        m_reason = why;
        return image;
    }
    image = orientedImage(image, turn);
    if (image.isNull())
        m_reason = msg(MessageId::ImageNotEnoughMemory);
    return image;
}

QImage orientedImage(const QImage &image, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationNone || image.isNull())
        return image;
    QImage result =
        image.mirrored(turn & QImageIOHandler::TransformationMirror, turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        result = result.transformed(QTransform().rotate(90));
    // Qt's quarter turn drops the colour profile.
    if (!result.isNull())
        result.setColorSpace(image.colorSpace());
    return result;
}

QString PhotoFile::errorString() const
{
    return m_reason.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(native(m_path), m_reason);
}

QImage readThumbnail(const QString &path, const QSize &box, QString *error, MemoryBudget *shared)
{
    PhotoFile photo(path);
    const QSize size = photo.storedSize();
    if (size.isValid() && !box.isEmpty()) {
        // The decoder scales before the orientation is applied, so a photo
        // that is turned by a quarter fits the box turned the same way.
        QSize fitBox = box;
        if (photo.reader().transformation() & QImageIOHandler::TransformationRotate90)
            fitBox.transpose();
        if (size.width() > fitBox.width() || size.height() > fitBox.height())
            photo.reader().setScaledSize(size.scaled(fitBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = photo.read(kThumbnailDecodeBudget, shared);
    if (image.isNull() && error)
        *error = photo.errorString();
    return image;
}

bool looksLikePhoto(const QString &path, QString *error)
{
    QFile file;
    QString reason;
    if (openRegularFile(file, path, &reason)) {
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        if (reader.canRead())
            return true;
        reason = reader.errorString();
    }
    if (error)
        *error = QStringLiteral("%1: %2").arg(native(path), reason);
    return false;
}

bool isCompleteJpeg(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return true; // not for this check to say: reading it fails on its own
    if (file.read(2) != QByteArrayLiteral("\xFF\xD8"))
        return true;
    // The segments before the picture data say how long they are; the
    // picture data itself ends at the end-of-image mark, the only place
    // where 0xFF is followed by 0xD9 (inside it 0xFF is followed by 0x00 or
    // a restart mark).
    qint64 at = 2;
    for (;;) {
        if (!file.seek(at))
            return false;
        const QByteArray marker = file.read(4);
        if (marker.size() < 2 || uchar(marker[0]) != 0xFF)
            return false;
        const uchar kind = uchar(marker[1]);
        if (kind == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        if (kind == 0xD9)
            return true;
        if (marker.size() < 4)
            return false;
        const int length = (uchar(marker[2]) << 8) | uchar(marker[3]);
        if (length < 2)
            return false;
        at += 2 + length;
        if (kind == 0xDA)
            break; // start of scan: the picture data follows
    }
    if (!file.seek(at))
        return false;
    bool afterFF = false;
    for (QByteArray chunk; !(chunk = file.read(1 << 20)).isEmpty();) {
        for (const char byte : std::as_const(chunk)) {
            const uchar value = uchar(byte);
            if (afterFF && value == 0xD9)
                return true;
            afterFF = value == 0xFF;
        }
    }
    return false;
}
