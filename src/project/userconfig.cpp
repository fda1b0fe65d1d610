#include "project/userconfig.h"

TUser *UserConfig = nullptr;

TUser::TUser(const QString &path, QObject *parent) : TConfigUtil(path, parent)
{
    f_PackagePrefix = kDefaultPackagePrefix;
    f_ApplicationName = QStringLiteral("New wallpaper");
    f_VersionName = QStringLiteral("1.0");
}
