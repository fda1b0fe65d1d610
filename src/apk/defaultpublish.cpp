#include "apk/defaultpublish.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "util/error.h"
#include "util/paths.h"

#include "defaultkeystore.h"

#include <QFile>

TDefaultPublish::TDefaultPublish(
    std::unique_ptr<TPublish> publisher, TPublishFinshedEvent onFinish, TPublishErrorEvent onError)
    : Fpublisher(std::move(publisher)), FOnPublishFinish(std::move(onFinish)), FOnPublishError(std::move(onError))
{ }

QString TDefaultPublish::defaultKeyStore()
{
    return GetProgramFolder() + QString::fromLatin1(DefaultKeyStore::folder)
        + QString::fromLatin1(DefaultKeyStore::fileName);
}

void TDefaultPublish::initPublishInfo()
{
    const QString apk = TPublish::tempApkFile();
    if (QFile::exists(apk))
        QFile::remove(apk);
    TPublishInfo &info = Fpublisher->publishInfo();
    info.setStoreFile(defaultKeyStore());
    info.setStorePassword(QString::fromLatin1(DefaultKeyStore::password));
    info.setKeyName(QString::fromLatin1(DefaultKeyStore::alias));
    info.setKeyPassword(QString::fromLatin1(DefaultKeyStore::password));
    info.setAppName(UserConfig->ApplicationName());
    info.setPackagePrefix(UserConfig->PackagePrefix());
    info.setPackageName(UserConfig->packageName());
    info.setVersionCode(UserConfig->VersionCode());
    info.setVersionName(UserConfig->VersionName());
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
        FOnPublishFinish(TPublish::tempApkFile(), FdeviceName);
    return true;
}
