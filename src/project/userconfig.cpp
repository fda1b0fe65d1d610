#include "project/userconfig.h"

#include "project/xmlhelper.h"

#include <QDir>
#include <QFileInfo>

User::User(const QString &path, QObject *parent) : ConfigUtil(path, parent)
{ }

void User::resetPackageIdentity(const QString &packageName)
{
    const User defaults{ QString() };
    setPackagePrefix(defaults.PackagePrefix());
    setPackageName(packageName);
    setVersionCode(defaults.VersionCode());
    setVersionName(defaults.VersionName());
}

WallpaperIdentity User::newWallpaperIdentity(const QString &label) const
{
    WallpaperIdentity identity;
    identity.label = label;
    identity.packagePrefix = PackagePrefix();
    // Named after the wallpaper, set apart by the end of the fresh unique name.
    identity.packageName = packageNameFromLabel(label, packageName().right(5));
    identity.versionCode = VersionCode();
    identity.versionName = VersionName();
    return identity;
}

QStringList User::recentWallpaperList() const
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

void User::addRecentWallpaper(const QString &path)
{
    // One path a line, and every line one the file can hold.
    if (path.isEmpty() || path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')) || path.trimmed() != path
        || !isXmlStorableText(path))
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = recentWallpaperList();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kRecentCount)
        paths.removeLast();
    setRecentWallpapers(paths.join(QLatin1Char('\n')));
}

void User::removeRecentWallpaper(const QString &path)
{
    QStringList paths = recentWallpaperList();
    paths.removeAll(path);
    setRecentWallpapers(paths.join(QLatin1Char('\n')));
}
