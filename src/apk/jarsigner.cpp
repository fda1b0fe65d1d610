#include "apk/jarsigner.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include <QFileInfo>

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

TJarSigner::TJarSigner() : fToolPath(GetProgramFolder() + QStringLiteral("Tools/"))
{ }

bool TJarSigner::alignmentSucceeded(const QString &output)
{
    // The tool has spelled it "succesful" and "successful" over the years.
    return output.contains(QLatin1String("succesful")) || output.contains(QLatin1String("successful"));
}

bool TJarSigner::signingFailed(const QString &output, quint32 exitCode)
{
    // The words are the signer's way of saying it failed; a non-zero exit
    // also catches a runtime that could not even start the tool.
    return output.contains(QLatin1String("Exception")) || output.contains(QLatin1String("jarsigner")) || exitCode != 0;
}

void TJarSigner::signApkFile(const QString &storeFile, const QString &storePassword, const QString &keyName,
    const QString &keyPassword, const QString &apkFile, const QString &destApk) const
{
    if (!QFileInfo::exists(apkFile))
        throw QuilloraError(QStringLiteral("File \"%1\" not exists.").arg(apkFile));

    const QStringList signArguments = JavaCommandPrefix.mid(1)
        + QStringList{ QStringLiteral("JarSigner.jar"), QStringLiteral("-verbose"), QStringLiteral("-keystore"),
              storeFile, QStringLiteral("-storepass"), storePassword, QStringLiteral("-keypass"), keyPassword, apkFile,
              keyName };
    const ProcessResult signing = RunAndCapture(
        JavaCommandPrefix.value(0), signArguments, fToolPath, JavaToolEnvironment(), ToolTime::kBuildStepMs);
    if (signingFailed(signing.output, signing.exitCode)) {
        throw QuilloraError(signing.output.trimmed().isEmpty()
                ? QStringLiteral("The signing tool ended with code %1 and no message.").arg(signing.exitCode)
                : signing.output);
    }

    const ProcessResult alignment = RunAndCapture(zipalignProgram(fToolPath),
        { QStringLiteral("-f"), QStringLiteral("-v"), QStringLiteral("4"), apkFile, destApk }, fToolPath, {},
        ToolTime::kBuildStepMs);
    if (!alignmentSucceeded(alignment.output))
        throw QuilloraError(Msg(MessageId::AlignmentFailed, { apkFile, alignment.output }));
    QFile::remove(apkFile);
}
