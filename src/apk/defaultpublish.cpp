#include "apk/defaultpublish.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include "defaultkeystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

TDefaultPublish::TDefaultPublish(std::unique_ptr<TPublish> publisher, const TWallpaperIdentity &identity,
    TPublishFinshedEvent onFinish, TPublishErrorEvent onError)
    : Fpublisher(std::move(publisher))
    , Fidentity(identity)
    , FOnPublishFinish(std::move(onFinish))
    , FOnPublishError(std::move(onError))
{ }

QString TDefaultPublish::defaultKeyStore()
{
    const QString shipped = GetProgramFolder() + QString::fromLatin1(DefaultKeyStore::folder)
        + QString::fromLatin1(DefaultKeyStore::fileName);
    return QFileInfo(shipped).isFile() ? shipped : userKeyStore();
}

QString TDefaultPublish::userKeyStore()
{
    // The generic data folder: the program and quillora-build share it
    // whatever their names.
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return AddTrailingBackslash(data) + QStringLiteral("lumra/Quillora/")
        + QString::fromLatin1(DefaultKeyStore::fileName);
}

bool TDefaultPublish::makeUserKeyStore()
{
    const QString store = userKeyStore();
    const QByteArray storeName = QFile::encodeName(store);
    struct stat info;
    if (::lstat(storeName.constData(), &info) == 0)
        return false;
    const auto fail = [&store](const QString &reason) {
        throw QuilloraError(Msg(MessageId::KeyStoreNotMade, { QDir::toNativeSeparators(store), reason }));
    };
    const QString folder = ExtractFilePath(store);
    if (!QDir().mkpath(folder))
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    const QString password = QString::fromLatin1(DefaultKeyStore::password);
    // keytool makes the store in a folder of this run that only the user
    // may enter, so the private key is nobody else's to read even before
    // its own permissions are set; the folder goes whatever happens.
    QByteArray partialFolder = QFile::encodeName(folder + QStringLiteral(".keystore-XXXXXX"));
    if (!::mkdtemp(partialFolder.data()))
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    const QString partial =
        QFile::decodeName(partialFolder) + QLatin1Char('/') + QString::fromLatin1(DefaultKeyStore::fileName);
    const QByteArray partialName = QFile::encodeName(partial);
    const auto cleanUp = qScopeGuard([&] {
        ::unlink(partialName.constData());
        ::rmdir(partialFolder.constData());
    });
    ProcessResult result;
    try {
        result = RunAndCapture(GetProgramFolder() + QStringLiteral("jre/bin/keytool"),
            { QStringLiteral("-genkeypair"), QStringLiteral("-noprompt"), QStringLiteral("-keystore"), partial,
                QStringLiteral("-storetype"), QStringLiteral("PKCS12"), QStringLiteral("-storepass"), password,
                QStringLiteral("-keypass"), password, QStringLiteral("-alias"),
                QString::fromLatin1(DefaultKeyStore::alias), QStringLiteral("-keyalg"), QStringLiteral("RSA"),
                QStringLiteral("-keysize"), QStringLiteral("2048"), QStringLiteral("-sigalg"),
                QStringLiteral("SHA256withRSA"), QStringLiteral("-validity"), QStringLiteral("10000"),
                QStringLiteral("-dname"), QStringLiteral("CN=Quillora Wallpaper, O=Quillora") },
            folder, JavaToolEnvironment());
    } catch (const QuilloraError &error) {
        fail(error.message());
    }
    if (result.exitCode != 0 || ::lstat(partialName.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        fail(result.output.trimmed());
    // The private key is the user's alone.
    ::chmod(partialName.constData(), 0600);
    // A link, unlike a rename, never replaces a store made meanwhile.
    const int linked = ::link(partialName.constData(), storeName.constData());
    const int linkError = errno;
    if (linked != 0) {
        if (linkError == EEXIST)
            return false;
        fail(QString::fromLocal8Bit(std::strerror(linkError)));
    }
    return true;
}

void TDefaultPublish::initPublishInfo()
{
    const QString apk = Fpublisher->tempApkFile();
    QFile::remove(apk);
    TPublishInfo &info = Fpublisher->publishInfo();
    const QString keyStore = defaultKeyStore();
    if (keyStore == userKeyStore() && makeUserKeyStore())
        Fpublisher->doPublishMessage(Msg(MessageId::KeyStoreMade, { QDir::toNativeSeparators(keyStore) }));
    info.setStoreFile(keyStore);
    info.setStorePassword(QString::fromLatin1(DefaultKeyStore::password));
    info.setKeyName(QString::fromLatin1(DefaultKeyStore::alias));
    info.setKeyPassword(QString::fromLatin1(DefaultKeyStore::password));
    // The wallpaper's identity enters the APK here: its label and package
    // through the manifest, its version through the version-code patch.
    info.setAppName(Fidentity.label);
    info.setPackagePrefix(Fidentity.packagePrefix);
    info.setPackageName(Fidentity.packageName);
    info.setVersionCode(Fidentity.versionCode);
    info.setVersionName(Fidentity.versionName);
    info.setDestPath(apk);
}

bool TDefaultPublish::publishApplication(const QString &deviceName)
{
    FdeviceName = deviceName;
    try {
        initPublishInfo();
        Fpublisher->PublishApplication(0, QString());
    } catch (const QuilloraError &error) {
        if (FOnPublishError)
            FOnPublishError(Msg(MessageId::BuildFailed, { error.message() }));
        return false;
    }
    if (FOnPublishFinish)
        FOnPublishFinish(Fpublisher->publishInfo().destPath(), FdeviceName);
    return true;
}
