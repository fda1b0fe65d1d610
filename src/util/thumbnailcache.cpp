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

#include <sys/stat.h>

namespace {

// No picture of 256 x 256 pixels takes more as a PNG; anything larger is
// not an entry of this cache.
constexpr qint64 kLargestEntry = qint64(4) << 20;

const char *const kFolderNames[] = { "normal", "large" };

QImage fitted(const QImage &picture, const QSize &box)
{
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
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
    const QString base = m_base.isEmpty() ? GetCacheBaseFolder() : m_base;
    return AddTrailingBackslash(base) + QStringLiteral("thumbnails/") + QLatin1String(kFolderNames[flavour])
        + QLatin1Char('/');
}

int ThumbnailCache::folderFd(Flavour flavour) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_opened[flavour]) {
        m_opened[flavour] = true;
        const QString base = m_base.isEmpty() ? GetCacheBaseFolder() : m_base;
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
    if (fd < 0 || !ReadFolderEntry(fd, entryName(path), kLargestEntry, &data))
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
    return WriteFolderEntry(fd, entryName(path), data, error);
}

QImage ReadCachedThumbnail(const ThumbnailCache &cache, const QString &path, const QSize &box, QString *error)
{
    const ThumbnailCache::Flavour flavour = ThumbnailCache::flavourFor(box);
    const QImage cached = cache.find(path, flavour);
    if (!cached.isNull())
        return fitted(cached, box);
    // The stamp is taken before the photo is read: a photo changed while it
    // is read leaves an entry that is stale at once.
    const ThumbnailCache::Stamp stamp = ThumbnailCache::stampOf(path);
    const int edge = ThumbnailCache::edge(flavour);
    const QImage picture = ReadThumbnail(path, QSize(edge, edge), error);
    if (picture.isNull())
        return picture;
    // A photo larger than the flavour was made to fit it; a smaller one is
    // quick to read again and is not kept.
    if (stamp.isValid() && (picture.width() == edge || picture.height() == edge))
        cache.store(path, picture, flavour, stamp);
    return fitted(picture, box);
}
