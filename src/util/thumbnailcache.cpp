#include "util/thumbnailcache.h"

#include "util/imageio.h"
#include "util/paths.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutexLocker>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include <zlib.h>

#include <sys/stat.h>

namespace {

// No picture of 256 x 256 pixels takes more as a PNG; anything larger is
// not an entry of this cache.
constexpr qint64 kLargestEntry = qint64(4) << 20;

const char *const kFolderNames[] = { "normal", "large" };
// The most a compressed text of an entry may inflate to.
constexpr qint64 kLargestText = qint64(64) * 1024;

QImage fitted(const QImage &picture, const QSize &box)
{
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

quint32 bigEndian(const uchar *at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

// True when the zlib stream of the pieces inflates to at most limit bytes
// and ends: inflated into a small buffer that is used again and again, so
// a stream that would inflate to a gigabyte is stopped after limit bytes.
bool inflatesWithin(const QList<QByteArrayView> &pieces, qint64 limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    uchar out[16384];
    qint64 total = 0;
    int status = Z_OK;
    for (const QByteArrayView piece : pieces) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.data()));
        stream.avail_in = uInt(piece.size());
        while (stream.avail_in > 0 && status == Z_OK) {
            stream.next_out = out;
            stream.avail_out = sizeof(out);
            status = inflate(&stream, Z_NO_FLUSH);
            total += qint64(sizeof(out) - stream.avail_out);
            if (total > limit || (status != Z_OK && status != Z_STREAM_END))
                status = Z_DATA_ERROR;
        }
        if (status != Z_OK)
            break;
    }
    // A stream whose input ended before its end: what is left may still come out.
    while (status == Z_OK) {
        stream.next_out = out;
        stream.avail_out = sizeof(out);
        status = inflate(&stream, Z_FINISH);
        total += qint64(sizeof(out) - stream.avail_out);
        if (total > limit)
            status = Z_DATA_ERROR;
        else if (status == Z_BUF_ERROR && stream.avail_out > 0)
            status = Z_DATA_ERROR; // cut off
        else if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

// A time written as a whole number, or by some writers with a fraction.
qint64 wholeSeconds(const QString &text, bool *ok)
{
    const qint64 whole = text.toLongLong(ok);
    if (*ok)
        return whole;
    const double seconds = text.toDouble(ok);
    return *ok ? qint64(seconds) : -1;
}

} // namespace

bool isBoundedThumbnailPng(QByteArrayView data, int edge)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (data.size() < 8 + 25 || data.first(8) != QByteArrayView(kSignature, 8))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    qint64 at = 8;
    qint64 rowBytes = 0;
    qint64 height = 0;
    bool seenHeader = false;
    bool seenEnd = false;
    QList<QByteArrayView> pixels;
    while (!seenEnd) {
        if (data.size() - at < 12)
            return false;
        const quint32 length = bigEndian(bytes + at);
        const QByteArrayView type = data.sliced(at + 4, 4);
        if (length > quint32(data.size() - at - 12))
            return false;
        const QByteArrayView body = data.sliced(at + 8, length);
        const auto *field = bytes + at + 8;
        at += 12 + qint64(length);
        if (!seenHeader) {
            // The declared size, checked before anything is inflated.
            if (type != "IHDR" || length != 13)
                return false;
            const quint32 width = bigEndian(field);
            height = bigEndian(field + 4);
            const int depth = field[8];
            const int colour = field[9];
            const int channels = colour == 0 ? 1
                : colour == 2                ? 3
                : colour == 3                ? 1
                : colour == 4                ? 2
                : colour == 6                ? 4
                                             : 0;
            if (width == 0 || height == 0 || width > quint32(edge) || height > quint32(edge) || channels == 0
                || (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16))
                return false;
            rowBytes = 1 + (qint64(width) * channels * depth + 7) / 8;
            seenHeader = true;
        } else if (type == "IDAT") {
            pixels << body;
        } else if (type == "IEND") {
            seenEnd = true;
        } else if (type == "zTXt" || type == "iTXt") {
            // A compressed text inflates to no more than a text of the
            // cache needs (a path, a number).
            const qsizetype nameEnd = body.indexOf('\0');
            if (nameEnd < 0)
                return false;
            qsizetype textAt = nameEnd + 1;
            bool compressed = type == "zTXt";
            if (type == "iTXt") {
                if (body.size() < nameEnd + 3)
                    return false;
                compressed = body.at(nameEnd + 1) != 0;
                // the language tag and the translated keyword, each ended by a zero byte
                textAt = nameEnd + 3;
                for (int i = 0; i < 2; ++i) {
                    const qsizetype end = body.indexOf('\0', textAt);
                    if (end < 0)
                        return false;
                    textAt = end + 1;
                }
            } else {
                textAt = nameEnd + 2; // the compression method's byte
            }
            if (compressed && (textAt > body.size() || !inflatesWithin({ body.sliced(textAt) }, kLargestText)))
                return false;
        }
    }
    // Pixels for every row, and not one byte more.
    return !pixels.isEmpty() && inflatesWithin(pixels, rowBytes * height * 2 + 1024);
}

ThumbnailCache::ThumbnailCache(const QString &base) : m_base(base)
{ }

ThumbnailCache::Flavour ThumbnailCache::flavourFor(const QSize &box)
{
    return box.width() <= edge(Normal) && box.height() <= edge(Normal) ? Normal : Large;
}

QByteArray ThumbnailCache::uriOf(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded();
}

QByteArray ThumbnailCache::entryName(const QString &path)
{
    return QCryptographicHash::hash(uriOf(path), QCryptographicHash::Md5).toHex() + ".png";
}

ThumbnailCache::Stamp ThumbnailCache::stampOf(const QString &path)
{
    struct stat info;
    Stamp stamp;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        stamp.mtime = qint64(info.st_mtim.tv_sec);
        stamp.size = qint64(info.st_size);
    }
    return stamp;
}

QString ThumbnailCache::folder(Flavour flavour) const
{
    const QString base = m_base.isEmpty() ? getCacheBaseFolder() : m_base;
    return addTrailingBackslash(base) + QStringLiteral("thumbnails/") + QLatin1String(kFolderNames[flavour])
        + QLatin1Char('/');
}

int ThumbnailCache::folderFd(Flavour flavour) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_opened[flavour]) {
        m_opened[flavour] = true;
        const QString base = m_base.isEmpty() ? getCacheBaseFolder() : m_base;
        // The shared folder first, so that it is private too; then the flavour's.
        const PrivateFolder shared(base, { QStringLiteral("thumbnails") }, false);
        if (shared.isValid()) {
            m_folders[flavour] =
                PrivateFolder(base, { QStringLiteral("thumbnails"), QLatin1String(kFolderNames[flavour]) }, false);
        }
    }
    return m_folders[flavour].fd();
}

QImage ThumbnailCache::find(const QString &path, Flavour flavour) const
{
    const Stamp stamp = stampOf(path);
    const int fd = stamp.isValid() ? folderFd(flavour) : -1;
    QByteArray data;
    if (fd < 0 || !readFolderEntry(fd, entryName(path), kLargestEntry, &data))
        return {};
    if (!isBoundedThumbnailPng(data, edge(flavour)))
        return {};
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > edge(flavour) || size.height() > edge(flavour))
        return {};
    const QImage picture = reader.read();
    if (picture.isNull() || picture.text(QStringLiteral("Thumb::URI")).toUtf8() != uriOf(path))
        return {};
    bool ok = false;
    if (wholeSeconds(picture.text(QStringLiteral("Thumb::MTime")), &ok) != stamp.mtime || !ok)
        return {};
    const QString recordedSize = picture.text(QStringLiteral("Thumb::Size"));
    if (!recordedSize.isEmpty() && recordedSize.toLongLong(&ok) != stamp.size)
        return {};
    return picture;
}

bool ThumbnailCache::store(
    const QString &path, const QImage &picture, Flavour flavour, const Stamp &photoStamp, QString *error) const
{
    if (picture.isNull() || !photoStamp.isValid() || picture.width() > edge(flavour)
        || picture.height() > edge(flavour)) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(EINVAL));
        return false;
    }
    const int fd = folderFd(flavour);
    if (fd < 0) {
        if (error)
            *error = m_folders[flavour].errorString();
        return false;
    }
    QImage entry = picture;
    entry.setColorSpace(QColorSpace()); // the desktop's entries carry no profile
    entry.setText(QStringLiteral("Thumb::URI"), QString::fromUtf8(uriOf(path)));
    entry.setText(QStringLiteral("Thumb::MTime"), QString::number(photoStamp.mtime));
    entry.setText(QStringLiteral("Thumb::Size"), QString::number(photoStamp.size));
    entry.setText(QStringLiteral("Software"), QStringLiteral("Quillora"));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(90); // light compression: the entry is written once and read often
    if (!writer.write(entry)) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    return writeFolderEntry(fd, entryName(path), data, error);
}

QImage readCachedThumbnail(
    const ThumbnailCache &cache, const QString &path, const QSize &box, QString *error, MemoryBudget *shared)
{
    const ThumbnailCache::Flavour flavour = ThumbnailCache::flavourFor(box);
    const QImage cached = cache.find(path, flavour);
    if (!cached.isNull())
        return fitted(cached, box);
    // The stamp is taken before the photo is read: a photo changed while it
    // is read leaves an entry that is stale at once.
    const ThumbnailCache::Stamp stamp = ThumbnailCache::stampOf(path);
    const int edge = ThumbnailCache::edge(flavour);
    const QImage picture = readThumbnail(path, QSize(edge, edge), error, shared);
    if (picture.isNull())
        return picture;
    // A photo larger than the flavour was made to fit it; a smaller one is
    // quick to read again and is not kept.
    if (stamp.isValid() && (picture.width() == edge || picture.height() == edge))
        cache.store(path, picture, flavour, stamp);
    return fitted(picture, box);
}
