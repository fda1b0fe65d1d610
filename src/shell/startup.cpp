#include "shell/startup.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

QString instanceFolder()
{
    // The user's runtime folder, or else the user's own cache folder: never
    // the shared temporary folder, where another user could hold the name.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    // Only the user may enter it, so no one else reaches the socket of the
    // running copy or takes the lock's name.
    const QByteArray name = QFile::encodeName(folder);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return {};
    return addTrailingBackslash(folder);
}

QLockFile *acquireSingleInstanceLock()
{
    QString folder = instanceFolder();
    if (folder.isEmpty()) {
        folder = addTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
        QDir().mkpath(folder);
    }
    auto *lock = new QLockFile(folder + QStringLiteral("Quillora.lock"));
    // A lock left by a copy that crashed is taken over; one held by a
    // running copy is not.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    delete lock;
    return nullptr;
}

std::unique_ptr<User> loadUserSettings(const QString &configFolder, const QString &earlierFolder, QString *notice)
{
    // Settings live in the user's configuration folder; a file that an
    // earlier version kept among the documents is moved there once.
    const QString earlier = addTrailingBackslash(earlierFolder) + QStringLiteral("UserConfig");
    const QString current = addTrailingBackslash(configFolder) + QStringLiteral("UserConfig");
    const bool moved = moveEarlierConfigFile(earlier + QStringLiteral(".xml"), current + QStringLiteral(".xml"));
    if (!moved)
        qWarning("The settings file %s.xml could not be moved; it is used where it is.", qPrintable(earlier));
    auto settings = std::make_unique<User>(moved ? current : earlier);
    const QString aside = settings->loadConfigsKeepingDamaged();
    // The file records no open wallpaper: the program starts with none.
    settings->setApplicationName(QString());
    if (notice)
        notice->clear();
    if (aside.isEmpty())
        return settings;
    qWarning("The settings file was damaged; it was kept as %s and the defaults are used.", qPrintable(aside));
    if (notice) {
        *notice = msg(MessageId::SettingsKeptAside,
            { QDir::toNativeSeparators(settings->userConfigFilePath()), QDir::toNativeSeparators(aside) });
    }
    return settings;
}

void applyPackageDefaults(User &settings)
{
    settings.resetPackageIdentity(makeUniqueName());
    const QStringList notStored = settings.saveConfigs();
    if (!notStored.isEmpty()) {
        throw QuilloraError(msg(MessageId::SettingNotStored,
            { notStored.join(QStringLiteral("\", \"")), QDir::toNativeSeparators(settings.userConfigFilePath()) }));
    }
}
