#pragma once

#include "project/configutil.h"

// Each setting is declared once, with its default: a fresh TUser holds every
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
 * The user's settings: the identity of the wallpaper being edited, the
 * further fields of the project file and the last files of the file
 * dialogs. Stored in UserConfig.xml in this order.
 */
class TUser : public TConfigUtil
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

public:
    explicit TUser(const QString &path, QObject *parent = nullptr);

    /**
     * The package identity every new wallpaper starts with: the declared
     * prefix, version code and version name, and packageName as given (a
     * fresh unique name).
     */
    void resetPackageIdentity(const QString &packageName);
};

#undef QUILLORA_TEXT_SETTING
#undef QUILLORA_INT_SETTING

/** The process-wide settings object, made at start-up. */
extern TUser *UserConfig;
