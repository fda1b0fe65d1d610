#pragma once

#include <QString>

/**
 * Signs an archive with a key from a key store (JarSigner.jar, v1 signing)
 * and aligns it into the finished APK (zipalign), both from the program's
 * "Tools/" folder.
 */
class TJarSigner
{
public:
    TJarSigner();

    /**
     * Signs apkFile in place, writes the aligned APK to destApk and deletes
     * apkFile. Raises QuilloraError with the tool's output (or message 102
     * for the alignment) on failure; apkFile then stays.
     */
    void signApkFile(const QString &storeFile, const QString &storePassword, const QString &keyName,
        const QString &keyPassword, const QString &apkFile, const QString &destApk) const;

    /** True when zipalign's output says its verification passed (either spelling of "successful"). */
    static bool alignmentSucceeded(const QString &output);
    /** True when the signer's output reports a failure. */
    static bool signingFailed(const QString &output, quint32 exitCode);

private:
    QString fToolPath;
};
