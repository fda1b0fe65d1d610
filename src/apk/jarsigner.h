#pragma once

#include <QString>

#include <memory>

class TStartedTool;

/**
 * Signs an archive with a key from a key store (JarSigner.jar, v1 signing)
 * and aligns it into the finished APK (zipalign), both from the program's
 * "Tools/" folder.
 */
class TJarSigner
{
public:
    TJarSigner();
    ~TJarSigner();

    /**
     * Starts the signing tool for apkFile before the archive exists: the
     * runtime starts and the key is read while the build still works on the
     * photos. signApkFile for the same archive then only lets it go on. A
     * tool that cannot be started here is left to signApkFile to report.
     */
    void startSigning(const QString &storeFile, const QString &storePassword, const QString &keyName,
        const QString &keyPassword, const QString &apkFile);

    /**
     * Signs apkFile in place, writes the aligned APK to destApk and deletes
     * apkFile. Raises QuilloraError with the tool's output (or message 102
     * for the alignment) on failure; apkFile then stays.
     */
    void signApkFile(const QString &storeFile, const QString &storePassword, const QString &keyName,
        const QString &keyPassword, const QString &apkFile, const QString &destApk);

    /** True when zipalign's output says its verification passed (either spelling of "successful"). */
    static bool alignmentSucceeded(const QString &output);
    /** True when the signer's output reports a failure. */
    static bool signingFailed(const QString &output, quint32 exitCode);

private:
    QStringList signingArguments(const QString &storeFile, const QString &storePassword, const QString &keyName,
        const QString &keyPassword, const QString &apkFile, bool wait) const;

    QString fToolPath;
    std::unique_ptr<TStartedTool> m_started;
    QString m_startedArguments;
};
