#pragma once

#include <QString>

/** The parameters of one build: the package's identity, the signing key and where the APK goes. */
class TPublishInfo
{
public:
    const QString &keyName() const { return FkeyName; }
    void setKeyName(const QString &value) { FkeyName = value; }
    const QString &versionName() const { return FversionName; }
    void setVersionName(const QString &value) { FversionName = value; }
    qint32 versionCode() const { return FversionCode; }
    void setVersionCode(qint32 value) { FversionCode = value; }
    /** Leading part of the package name; its blanks are removed when it is used. */
    const QString &packagePrefix() const { return FpackagePrefix; }
    void setPackagePrefix(const QString &value) { FpackagePrefix = value; }
    const QString &packageName() const { return FpackageName; }
    void setPackageName(const QString &value) { FpackageName = value; }
    /** The finished APK; its file name also names the unsigned archive. */
    const QString &destPath() const { return FdestPath; }
    void setDestPath(const QString &value) { FdestPath = value; }
    const QString &storePassword() const { return FstorePassword; }
    void setStorePassword(const QString &value) { FstorePassword = value; }
    const QString &keyPassword() const { return FkeyPassword; }
    void setKeyPassword(const QString &value) { FkeyPassword = value; }
    const QString &appName() const { return FappName; }
    void setAppName(const QString &value) { FappName = value; }
    const QString &storeFile() const { return FstoreFile; }
    void setStoreFile(const QString &value) { FstoreFile = value; }

    /** The Android package: the prefix without blanks, ".", the name. */
    QString fullPackageName() const
    {
        QString prefix = FpackagePrefix;
        prefix.remove(QLatin1Char(' '));
        return prefix + QLatin1Char('.') + FpackageName;
    }

private:
    QString FkeyName;
    QString FversionName = QStringLiteral("1.0");
    qint32 FversionCode = 1;
    QString FpackagePrefix;
    QString FpackageName;
    QString FdestPath;
    QString FstorePassword;
    QString FkeyPassword;
    QString FappName;
    QString FstoreFile;
};
