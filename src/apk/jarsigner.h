#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class StartedTool;

/**
 * One signing: the key that signs, and the archive it signs into an APK.
 * The passwords reach the signer only through its environment, never its
 * command line, and no message of a build names them.
 */
struct SigningRequest
{
    /** The key store (PKCS12) and its password. */
    QString keyStore;
    QString storePassword;
    /** The alias of the key in the store, and the key's password. */
    QString keyAlias;
    QString keyPassword;
    /** The packed archive, not yet aligned, and the APK to write. */
    QString input;
    QString output;

    bool operator==(const SigningRequest &other) const;
    bool operator!=(const SigningRequest &other) const { return !(*this == other); }
};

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
     * Starts the signing tool for the request before its input exists: the
     * runtime starts and the key is read while the build still works on the
     * photos. signApkFile for the same request then only lets it go on. A
     * tool that cannot be started here is left to signApkFile to report.
     */
    void startSigning(const SigningRequest &request);

    /**
     * Aligns the request's input into alignedFile(input), signs that into
     * its output and deletes both. Raises QuilloraError with AlignmentFailed
     * and zipalign's output, or with the signer's output, on failure; the
     * input then stays, and the output is not touched.
     */
    void signApkFile(const SigningRequest &request);

    /** The aligned, not yet signed copy of apkFile, beside it. */
    static QString alignedFile(const QString &apkFile);

    /** True when zipalign's output says its verification passed (either spelling of "successful"). */
    static bool alignmentSucceeded(const QString &output);
    /** True when the signer's output reports a failure. */
    static bool signingFailed(const QString &output, quint32 exitCode);

    /** The signer's arguments name these variables of its environment, which hold the passwords. */
    static constexpr const char *kStorePasswordVariable = "QUILLORA_STORE_PASSWORD";
    static constexpr const char *kKeyPasswordVariable = "QUILLORA_KEY_PASSWORD";

private:
    /** The signer's arguments for the request: no password among them. */
    QStringList signingArguments(const SigningRequest &request, bool wait) const;
    /** The signer's environment: the Java tools' own, and the request's passwords. */
    static QStringList signingEnvironment(const SigningRequest &request);

    QString m_toolPath;
    // The Java runtime of the program folder, with its options, and "-jar".
    QStringList m_java;
    std::unique_ptr<StartedTool> m_started;
    // What the signer started ahead signs.
    SigningRequest m_startedFor;
};
