#pragma once

#include <QString>

/** The parameters of one build: the package's identity, the signing key and where the APK goes. */
class PublishInfo
{
public:
    const QString &keyName() const { return m_keyName; }
    void setKeyName(const QString &value) { m_keyName = value; }
    const QString &versionName() const { return m_versionName; }
    void setVersionName(const QString &value) { m_versionName = value; }
    qint32 versionCode() const { return m_versionCode; }
    void setVersionCode(qint32 value) { m_versionCode = value; }
    /** Leading part of the package name; its blanks are removed when it is used. */
    const QString &packagePrefix() const { return m_packagePrefix; }
    void setPackagePrefix(const QString &value) { m_packagePrefix = value; }
    const QString &packageName() const { return m_packageName; }
    void setPackageName(const QString &value) { m_packageName = value; }
    /** The finished APK; its file name also names the unsigned archive. */
    const QString &destPath() const { return m_destPath; }
    void setDestPath(const QString &value) { m_destPath = value; }
    const QString &storePassword() const { return m_storePassword; }
    void setStorePassword(const QString &value) { m_storePassword = value; }
    const QString &keyPassword() const { return m_keyPassword; }
    void setKeyPassword(const QString &value) { m_keyPassword = value; }
    const QString &appName() const { return m_appName; }
    void setAppName(const QString &value) { m_appName = value; }
    const QString &storeFile() const { return m_storeFile; }
    void setStoreFile(const QString &value) { m_storeFile = value; }

    /** The Android package: the prefix without blanks, ".", the name. */
    QString fullPackageName() const
    {
        QString prefix = m_packagePrefix;
        prefix.remove(QLatin1Char(' '));
        return prefix + QLatin1Char('.') + m_packageName;
    }

private:
    QString m_keyName;
    QString m_versionName = QStringLiteral("1.0");
    qint32 m_versionCode = 1;
    QString m_packagePrefix;
    QString m_packageName;
    QString m_destPath;
    QString m_storePassword;
    QString m_keyPassword;
    QString m_appName;
    QString m_storeFile;
};
