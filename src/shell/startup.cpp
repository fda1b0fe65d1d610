#include "shell/startup.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

QLockFile *AcquireSingleInstanceLock()
{
    // The user's runtime folder, or else the user's own cache folder: never
    // the shared temporary folder, where another user could hold the name.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QDir().mkpath(folder);
    auto *lock = new QLockFile(AddTrailingBackslash(folder) + QStringLiteral("Quillora.lock"));
    // A lock left by a copy that crashed is taken over; one held by a
    // running copy is not.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    delete lock;
    return nullptr;
}

QString CreateUserConfig()
{
    UserConfig = new TUser(GetUserDataFolder() + QStringLiteral("UserConfig"));
    const QString aside = UserConfig->LoadConfigsKeepingDamaged();
    // The file records no open wallpaper: the program starts with none.
    UserConfig->setApplicationName(QString());
    if (aside.isEmpty())
        return QString();
    qWarning("The settings file was damaged; it was kept as %s and the defaults are used.", qPrintable(aside));
    return Msg(MessageId::SettingsKeptAside,
        { QDir::toNativeSeparators(UserConfig->FUserConfigFilePath()), QDir::toNativeSeparators(aside) });
}

void FreeUserConfig()
{
    delete UserConfig;
    UserConfig = nullptr;
}

void ApplyPackageDefaults(TUser &settings)
{
    settings.resetPackageIdentity(MakeUniqueName());
    const QStringList notStored = settings.SaveConfigs();
    if (!notStored.isEmpty()) {
        throw QuilloraError(Msg(MessageId::SettingNotStored,
            { notStored.join(QStringLiteral("\", \"")), QDir::toNativeSeparators(settings.FUserConfigFilePath()) }));
    }
}

QString findJre()
{
    const QString java = GetProgramFolder() + QStringLiteral("jre/bin/java");
    JavaCommandPrefix = JavaCommandPrefixFor(java);
    return java;
}
