/*
 * Builds package names from labels and holds the open wallpaper's state. Each Wallpaper setter
 * compares before assigning, so an unchanged value emits nothing; a changed identity or photo list
 * also marks it modified, while reset assigns every field directly and then emits all signals.
 */
#include "project/wallpaper.h"

QString packageNameFromLabel(const QString &label, const QString &unique)
{
    // Decomposed, an accented letter is its plain letter and a mark that is
    // left out.
    const QString folded = label.normalized(QString::NormalizationForm_KD);
    QString name;
    for (const QChar c : folded) {
        // Only ASCII letters and digits pass, so marks split off by decomposition and other
        // scripts drop out: "Café 2" gives "cafe2".
        if (c.unicode() < 128 && c.isLetterOrNumber())
            name += c.toLower();
        else if (c == QChar(0x00df)) // sharp s has no decomposition
            name += QStringLiteral("ss");
        if (name.size() >= 40)
            break;
    }
    // The loop stops at 40, but "ss" can step from 39 to 41, so the name is cut back here.
    name.truncate(40);
    if (name.isEmpty())
        name = QStringLiteral("wallpaper");
    else if (!name.at(0).isLetter())
        name.prepend(QLatin1Char('w'));
    QString suffix;
    for (const QChar c : unique) {
        if (c.unicode() < 128 && c.isLetterOrNumber())
            suffix += c.toLower();
    }
    // When unique has no ASCII letter or digit, no underscore is added.
    return suffix.isEmpty() ? name : name + QLatin1Char('_') + suffix;
}

QString WallpaperIdentity::fullPackageName() const
{
    QString prefix = packagePrefix;
    // Only spaces go: "com. lumra" gives "com.lumra".
    prefix.remove(QLatin1Char(' '));
    return prefix + QLatin1Char('.') + packageName;
}

bool WallpaperIdentity::operator==(const WallpaperIdentity &other) const
{
    return label == other.label && packagePrefix == other.packagePrefix && packageName == other.packageName
        && versionCode == other.versionCode && versionName == other.versionName && icon == other.icon
        && type == other.type && keyStorePath == other.keyStorePath && newKeyStorePath == other.newKeyStorePath
        && apkPath == other.apkPath && admobPublishId == other.admobPublishId && proposeFraming == other.proposeFraming
        && phone == other.phone;
}

Wallpaper::Wallpaper(QObject *parent) : QObject(parent)
{ }

void Wallpaper::setIdentity(const WallpaperIdentity &identity)
{
    if (identity == m_identity)
        return;
    m_identity = identity;
    // Emitted before setModified, so identityChanged listeners still see the old modified flag.
    Q_EMIT identityChanged();
    setModified(true);
}

void Wallpaper::setLabel(const QString &label)
{
    WallpaperIdentity changed = m_identity;
    changed.label = label;
    // Going through setIdentity keeps the equality check and modified marking in one place.
    setIdentity(changed);
}

void Wallpaper::setPhotos(const ImageInfoList &photos)
{
    if (photos == m_photos)
        return;
    m_photos = photos;
    Q_EMIT photosChanged();
    setModified(true);
}

void Wallpaper::setFilePath(const QString &path)
{
    if (path == m_filePath)
        return;
    m_filePath = path;
    Q_EMIT filePathChanged();
}

void Wallpaper::setModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void Wallpaper::reset(const WallpaperIdentity &identity, const ImageInfoList &photos, const QString &filePath)
{
    m_identity = identity;
    m_photos = photos;
    m_filePath = filePath;
    // Set directly, so modifiedChanged(false) is emitted even when already unmodified.
    m_modified = false;
    Q_EMIT identityChanged();
    Q_EMIT photosChanged();
    Q_EMIT filePathChanged();
    Q_EMIT modifiedChanged(false);
    Q_EMIT replaced();
}
