#include "apk/jarsigner.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/paths.h"
#include "util/process.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

QString zipalignProgram(const QString &toolPath)
{
#ifdef Q_OS_WIN
    return toolPath + QStringLiteral("zipalign.exe");
#else
    return toolPath + QStringLiteral("zipalign");
#endif
}

} // namespace

JarSigner::JarSigner(const QString &programFolder)
    : m_toolPath(addTrailingBackslash(programFolder) + QStringLiteral("Tools/"))
    , m_java(programJavaCommand(programFolder))
{ }

JarSigner::~JarSigner() = default;

bool SigningRequest::operator==(const SigningRequest &other) const
{
    return keyStore == other.keyStore && storePassword == other.storePassword && keyAlias == other.keyAlias
        && keyPassword == other.keyPassword && input == other.input && output == other.output;
}

QString JarSigner::alignedFile(const QString &apkFile)
{
    return apkFile + QStringLiteral(".aligned");
}

QStringList JarSigner::signingArguments(const SigningRequest &request, bool wait) const
{
    // The signer digests the whole archive three times over: its hot loops
    // are worth the optimising compiler, which the quick-start prefix leaves out.
    QStringList arguments = m_java.mid(1);
    arguments.removeAll(QString::fromLatin1(kJavaQuickStartOption));
    arguments << QStringLiteral("JarSigner.jar") << QStringLiteral("-verbose");
    if (wait)
        arguments << QStringLiteral("-wait");
    // The passwords travel in the signer's environment, which only this
    // user can read; its command line every user of the machine can.
    return arguments << QStringList{ QStringLiteral("-keystore"), request.keyStore, QStringLiteral("-storepass:env"),
        QString::fromLatin1(kStorePasswordVariable), QStringLiteral("-keypass:env"),
        QString::fromLatin1(kKeyPasswordVariable), QStringLiteral("-out"), request.output, alignedFile(request.input),
        request.keyAlias };
}

QStringList JarSigner::signingEnvironment(const SigningRequest &request)
{
    return javaToolEnvironment() << QString::fromLatin1(kStorePasswordVariable) + QLatin1Char('=')
        + request.storePassword << QString::fromLatin1(kKeyPasswordVariable) + QLatin1Char('=') + request.keyPassword;
}

void JarSigner::startSigning(const SigningRequest &request)
{
    try {
        m_started = std::make_unique<StartedTool>(
            m_java.value(0), signingArguments(request, true), m_toolPath, signingEnvironment(request));
        m_startedFor = request;
    } catch (const QuilloraError &) {
        m_started.reset(); // signApkFile runs it again and reports why it cannot
    }
}

bool JarSigner::alignmentSucceeded(const QString &output)
{
    // The tool has spelled it "succesful" and "successful" over the years.
    return output.contains(QLatin1String("succesful")) || output.contains(QLatin1String("successful"));
}

bool JarSigner::signingFailed(const QString &output, quint32 exitCode)
{
    // The words are the signer's way of saying it failed; a non-zero exit
    // also catches a runtime that could not even start the tool.
    return output.contains(QLatin1String("Exception")) || output.contains(QLatin1String("jarsigner")) || exitCode != 0;
}

void JarSigner::signApkFile(const SigningRequest &request)
{
    const QString &apkFile = request.input;
    if (!QFileInfo::exists(apkFile))
        throw QuilloraError(QStringLiteral("File \"%1\" not exists.").arg(apkFile));

    // Aligned first (-p also puts shared libraries on page boundaries): the
    // signatures of schemes v2 and v3 cover the archive's layout, so nothing
    // may move an entry after signing.
    const QString aligned = alignedFile(apkFile);
    const auto removeAligned = qScopeGuard([&aligned] { QFile::remove(aligned); });
    // Each tool's time grows with the archive it works on.
    const qint64 archiveBytes = QFileInfo(apkFile).size();
    const ProcessResult alignment = runAndCapture(zipalignProgram(m_toolPath),
        { QStringLiteral("-f"), QStringLiteral("-p"), QStringLiteral("-v"), QStringLiteral("4"), apkFile, aligned },
        m_toolPath, {}, ToolTime::alignMs(archiveBytes));
    if (!alignmentSucceeded(alignment.output) || !QFileInfo(aligned).isFile())
        throw QuilloraError(msg(MessageId::AlignmentFailed, { apkFile, nameFileSizeLimit(alignment.output) }));

    // A signer started ahead for these very files and key only needs its
    // go; one that ended early (the key store was made after it started,
    // say) is run again from the start.
    ProcessResult signing;
    if (m_started && m_started->isWaiting() && m_startedFor == request) {
        std::unique_ptr<StartedTool> started = std::move(m_started);
        signing = started->finish("sign", ToolTime::signMs(archiveBytes));
    } else {
        m_started.reset();
        signing = runAndCapture(m_java.value(0), signingArguments(request, false), m_toolPath,
            signingEnvironment(request), ToolTime::signMs(archiveBytes));
    }
    if (signingFailed(signing.output, signing.exitCode)) {
        throw QuilloraError(signing.output.trimmed().isEmpty()
                ? QStringLiteral("The signing tool ended with code %1 and no message.").arg(signing.exitCode)
                : nameFileSizeLimit(signing.output));
    }
    QFile::remove(apkFile);
}
