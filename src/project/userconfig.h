#pragma once

#include "project/configutil.h"
#include "project/wallpaper.h"

// Each setting is declared once, with its default: a fresh User holds every
// default, and resetting a setting copies it from one.
#define QUILLORA_TEXT_SETTING(name, setter, initial)                                                                   \
    Q_PROPERTY(QString name READ name WRITE setter)                                                                    \
public:                                                                                                                \
    const QString &name() const                                                                                        \
    {                                                                                                                  \
        return f_##name;                                                                                               \
    }                                                                                                                  \
    void setter(const QString &value)                                                                                  \
    {                                                                                                                  \
        f_##name = value;                                                                                              \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    QString f_##name = QStringLiteral(initial);

#define QUILLORA_INT_SETTING(name, setter, initial)                                                                    \
    Q_PROPERTY(int name READ name WRITE setter)                                                                        \
public:                                                                                                                \
    int name() const                                                                                                   \
    {                                                                                                                  \
        return f_##name;                                                                                               \
    }                                                                                                                  \
    void setter(int value)                                                                                             \
    {                                                                                                                  \
        f_##name = value;                                                                                              \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    int f_##name = initial;

/**
 * The user's preferences: the last files of the file dialogs, the recent
 * wallpapers and the package identity new wallpapers start with (prefix, a
 * fresh package name, version code and name). Stored in UserConfig.xml in this order. The open
 * wallpaper is not kept here but in its own Wallpaper; the file's further
 * elements (label, icon, type, key store and the other project fields) are
 * kept as the file has always held them, read and written unchanged, and
 * used by nothing.
 */
class User : public ConfigUtil
{
    Q_OBJECT
    QUILLORA_TEXT_SETTING(loadProjectFile, setLoadProjectFile, "")
    QUILLORA_TEXT_SETTING(saveProjectFile, setSaveProjectFile, "")
    QUILLORA_TEXT_SETTING(loadPackageFile, setLoadPackageFile, "")
    QUILLORA_TEXT_SETTING(savePackageFile, setSavePackageFile, "")
    QUILLORA_TEXT_SETTING(keyStorePath, setKeyStorePath, "")
    QUILLORA_TEXT_SETTING(keyStorePassword, setKeyStorePassword, "")
    QUILLORA_TEXT_SETTING(newKeyStorePath, setNewKeyStorePath, "")
    QUILLORA_TEXT_SETTING(apkPath, setApkPath, "")
    QUILLORA_TEXT_SETTING(admobPublishId, setAdmobPublishId, "")
    QUILLORA_TEXT_SETTING(packageName, setPackageName, "")
    QUILLORA_TEXT_SETTING(PackagePrefix, setPackagePrefix, "com.lumra.wallpaper")
    QUILLORA_TEXT_SETTING(ApplicationName, setApplicationName, "New wallpaper")
    QUILLORA_TEXT_SETTING(applicationIcon, setApplicationIcon, "")
    QUILLORA_INT_SETTING(applicationType, setApplicationType, 0)
    QUILLORA_INT_SETTING(VersionCode, setVersionCode, 1)
    QUILLORA_TEXT_SETTING(VersionName, setVersionName, "1.0")
    QUILLORA_TEXT_SETTING(androidSdk, setAndroidSdk, "")
    QUILLORA_TEXT_SETTING(savedMessageFile, setSavedMessageFile, "")
    // The wallpapers opened or saved last, newest first, one path a line.
    QUILLORA_TEXT_SETTING(recentWallpapers, setRecentWallpapers, "")

public:
    /** How many recent wallpapers are kept. */
    static constexpr int kRecentCount = 8;
    explicit User(const QString &path, QObject *parent = nullptr);

    /**
     * The package identity every new wallpaper starts with: the declared
     * prefix, version code and version name, and packageName as given (a
     * fresh unique name).
     */
    void resetPackageIdentity(const QString &packageName);

    /**
     * The identity of a new wallpaper named label: the package defaults held
     * here, its package name made from label and the fresh unique name.
     */
    WallpaperIdentity newWallpaperIdentity(const QString &label) const;

    /** The recent wallpapers' project files, newest first, at most kRecentCount, none twice. */
    QStringList recentWallpaperList() const;
    /** Puts path first in the recent list; a path a line of the file cannot hold is not kept. */
    void addRecentWallpaper(const QString &path);
    void removeRecentWallpaper(const QString &path);
};

#undef QUILLORA_TEXT_SETTING
#undef QUILLORA_INT_SETTING
