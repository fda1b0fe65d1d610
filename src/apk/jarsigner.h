#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class StartedTool;

/**
 * Aligns an archive (zipalign -p 4) and signs the aligned copy with a key
 * from a key store into the finished APK (JarSigner.jar: APK signature
 * schemes v1, v2 and v3), both tools from the program's "Tools/" folder.
 * Aligning comes first: it moves entries, which a v2 or v3 signature does
 * not survive.
 */
class JarSigner
{
public:
    /** The tools of programFolder: its Tools/ and its Java runtime. */
    explicit JarSigner(const QString &programFolder);
    ~JarSigner();

    /**
     * Starts the signing tool for apkFile and destApk before the archive
     * exists: the runtime starts and the key is read while the build still
     * works on the photos. signApkFile for the same files then only lets it
     * go on. A tool that cannot be started here is left to signApkFile to
     * report.
     */
    void startSigning(const QString &storeFile, const QString &storePassword, const QString &keyName,
        const QString &keyPassword, const QString &apkFile, const QString &destApk);

    /**
     * Aligns apkFile into alignedFile(apkFile), signs that into destApk and
     * deletes both. Raises QuilloraError with AlignmentFailed and zipalign's
     * output, or with the signer's output, on failure; apkFile then stays,
     * and destApk is not touched.
     */
    void signApkFile(const QString &storeFile, const QString &storePassword, const QString &keyName,
        const QString &keyPassword, const QString &apkFile, const QString &destApk);

    /** The aligned, not yet signed copy of apkFile, beside it. */
    static QString alignedFile(const QString &apkFile);

    /** True when zipalign's output says its verification passed (either spelling of "successful"). */
    static bool alignmentSucceeded(const QString &output);
    /** True when the signer's output reports a failure. */
    static bool signingFailed(const QString &output, quint32 exitCode);

    /** The signer's arguments name these variables of its environment, which hold the passwords. */
    static constexpr const char *kStorePasswordVariable = "QUILLORA_STORE_PASSWORD";
    static constexpr const char *kKeyPasswordVariable = "QUILLORA_KEY_PASSWORD";
    /** The signer's environment: the Java tools' own, and the passwords. */
    static QStringList signingEnvironment(const QString &storePassword, const QString &keyPassword);

private:
    QStringList signingArguments(const QString &storeFile, const QString &keyName, const QString &apkFile,
        const QString &destApk, bool wait) const;
    /** What a signer started ahead was started with: its arguments and the passwords of its environment. */
    static QString startedWith(const QStringList &arguments, const QString &storePassword, const QString &keyPassword);

    QString m_toolPath;
    // The Java runtime of the program folder, with its options, and "-jar".
    QStringList m_java;
    std::unique_ptr<StartedTool> m_started;
    QString m_startedWith;
};
