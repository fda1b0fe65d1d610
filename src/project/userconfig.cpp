#include "project/userconfig.h"

#include "project/xmlhelper.h"

#include <QDir>
#include <QFileInfo>

TUser::TUser(const QString &path, QObject *parent) : TConfigUtil(path, parent)
{ }

void TUser::resetPackageIdentity(const QString &packageName)
{
    const TUser defaults{ QString() };
    setPackagePrefix(defaults.PackagePrefix());
    setPackageName(packageName);
    setVersionCode(defaults.VersionCode());
    setVersionName(defaults.VersionName());
}

TWallpaperIdentity TUser::newWallpaperIdentity(const QString &label) const
{
    TWallpaperIdentity identity;
    identity.label = label;
    identity.packagePrefix = PackagePrefix();
    // Named after the wallpaper, set apart by the end of the fresh unique name.
    identity.packageName = PackageNameFromLabel(label, packageName().right(5));
    identity.versionCode = VersionCode();
    identity.versionName = VersionName();
    return identity;
}

QStringList TUser::recentWallpaperList() const
{
    QStringList paths;
    // The file may have been edited by hand: blank lines, repeats and
    // relative paths are left out, and the list is kept to its length.
    for (const QString &line : recentWallpapers().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString path = line.trimmed();
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || paths.contains(path))
            continue;
        paths << path;
        if (paths.size() == kRecentCount)
            break;
    }
    return paths;
}

void TUser::addRecentWallpaper(const QString &path)
{
    // One path a line, and every line one the file can hold.
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')) || path.trimmed() != path
        || !IsXmlStorableText(path))
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = recentWallpaperList();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kRecentCount)
        paths.removeLast();
    setRecentWallpapers(paths.join(QLatin1Char('\n')));
}

void TUser::removeRecentWallpaper(const QString &path)
{
    QStringList paths = recentWallpaperList();
    paths.removeAll(path);
    setRecentWallpapers(paths.join(QLatin1Char('\n')));
}
