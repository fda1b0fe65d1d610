#include "project/wallpaper.h"

QString TWallpaperIdentity::fullPackageName() const
{
    QString prefix = packagePrefix;
    prefix.remove(QLatin1Char(' '));
    return prefix + QLatin1Char('.') + packageName;
}

bool TWallpaperIdentity::operator==(const TWallpaperIdentity &other) const
{
    return label == other.label && packagePrefix == other.packagePrefix && packageName == other.packageName
        && versionCode == other.versionCode && versionName == other.versionName && icon == other.icon
        && type == other.type && keyStorePath == other.keyStorePath && newKeyStorePath == other.newKeyStorePath
        && apkPath == other.apkPath && admobPublishId == other.admobPublishId;
}

TWallpaper::TWallpaper(QObject *parent) : QObject(parent)
{ }

void TWallpaper::setIdentity(const TWallpaperIdentity &identity)
{
    if (identity == m_identity)
        return;
    m_identity = identity;
    Q_EMIT identityChanged();
    setModified(true);
}

void TWallpaper::setLabel(const QString &label)
{
    TWallpaperIdentity changed = m_identity;
    changed.label = label;
    setIdentity(changed);
}

void TWallpaper::setPhotos(const TImageInfoList &photos)
{
    if (photos == m_photos)
        return;
    m_photos = photos;
    Q_EMIT photosChanged();
    setModified(true);
}

void TWallpaper::setFilePath(const QString &path)
{
    if (path == m_filePath)
        return;
    m_filePath = path;
    Q_EMIT filePathChanged();
}

void TWallpaper::setModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void TWallpaper::reset(const TWallpaperIdentity &identity, const TImageInfoList &photos, const QString &filePath)
{
    m_identity = identity;
    m_photos = photos;
    m_filePath = filePath;
    m_modified = false;
    Q_EMIT identityChanged();
    Q_EMIT photosChanged();
    Q_EMIT filePathChanged();
    Q_EMIT modifiedChanged(false);
}
