#include "project/userconfig.h"

TUser *UserConfig = nullptr;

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
    identity.packageName = packageName();
    identity.versionCode = VersionCode();
    identity.versionName = VersionName();
    return identity;
}
