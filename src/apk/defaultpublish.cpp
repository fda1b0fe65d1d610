#include "apk/defaultpublish.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/privatefolder.h"
#include "util/process.h"
#include "util/regularfile.h"

#include "defaultkeystore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

DefaultPublish::DefaultPublish(std::unique_ptr<Publish> publisher, const WallpaperIdentity &identity,
    PublishFinishedEvent onFinish, PublishErrorEvent onError)
    : m_publisher(std::move(publisher))
    , m_identity(identity)
    , m_onPublishFinish(std::move(onFinish))
    , m_onPublishError(std::move(onError))
{ }

QString DefaultPublish::defaultKeyStore(const QString &programFolder)
{
    const QString shipped = addTrailingBackslash(programFolder) + QString::fromLatin1(DefaultKeyStore::folder)
        + QString::fromLatin1(DefaultKeyStore::fileName);
    return QFileInfo(shipped).isFile() ? shipped : userKeyStore();
}

QString DefaultPublish::userKeyStore()
{
    return getPrivateDataFolder() + QString::fromLatin1(DefaultKeyStore::fileName);
}

namespace {

const QByteArray kPartialPrefix = QByteArrayLiteral(".keystore-");

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/**
 * The folder of the user's key store, open: reached from the user's data
 * folder through real folders of the user's own. A link on the way is
 * refused, not replaced: the key store it leads to is the user's.
 */
PrivateFolder openKeyStoreFolder()
{
    return PrivateFolder(getDataBaseFolder(), { QStringLiteral("lumra"), QStringLiteral("Quillora") }, false);
}

/** Removes what a key creation that was killed left in folder: its partial folders nobody holds. */
int removeLeftovers(const PrivateFolder &folder)
{
    const int listFd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (QByteArray(entry->d_name).startsWith(kPartialPrefix))
            names << QByteArray(entry->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    for (const QByteArray &name : names) {
        // A creation that runs holds its folder locked; one that was killed
        // holds nothing any more.
        const int fd = ::openat(folder.fd(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && deleteEntryAt(folder.fd(), name))
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace

int DefaultPublish::removeKeyStoreLeftovers()
{
    // Only a folder that is already there and safe is looked into; start-up
    // makes nothing.
    if (!QFileInfo(getPrivateDataFolder()).isDir())
        return 0;
    const PrivateFolder folder = openKeyStoreFolder();
    return folder.isValid() ? removeLeftovers(folder) : 0;
}

bool DefaultPublish::makeUserKeyStore(const QString &programFolder)
{
    const QString store = userKeyStore();
    const QByteArray storeName = QFile::encodeName(QString::fromLatin1(DefaultKeyStore::fileName));
    const auto fail = [&store](const QString &reason) {
        throw QuilloraError(msg(MessageId::KeyStoreNotMade, { QDir::toNativeSeparators(store), reason }));
    };
    const PrivateFolder folder = openKeyStoreFolder();
    if (!folder.isValid())
        fail(folder.errorString());
    struct stat info;
    if (::fstatat(folder.fd(), storeName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return false;
    const QString password = QString::fromLatin1(DefaultKeyStore::password);
    // keytool makes the store in a folder of this run that only the user
    // may enter, so the private key is nobody else's to read even before
    // its own permissions are set. The folder is held locked while it is
    // used, so start-up can tell it from one whose creation was killed; it
    // goes whatever happens.
    QByteArray partialFolder;
    QByteArray partialBase;
    int partialFd = -1;
    for (int attempt = 0; attempt < 3 && partialFd < 0; ++attempt) {
        partialFolder = QFile::encodeName(folder.path()) + kPartialPrefix + "XXXXXX";
        if (!::mkdtemp(partialFolder.data()))
            fail(systemReason(errno));
        partialBase = partialFolder.mid(partialFolder.lastIndexOf('/') + 1);
        partialFd = ::openat(folder.fd(), partialBase.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (partialFd < 0)
            continue;
        struct stat opened;
        struct stat named;
        // Taken by a start-up's clean-up between its making and its lock: made again.
        if (::flock(partialFd, LOCK_EX) != 0 || ::fstat(partialFd, &opened) != 0
            || ::fstatat(folder.fd(), partialBase.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
            || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
            ::close(partialFd);
            partialFd = -1;
        }
    }
    if (partialFd < 0)
        fail(systemReason(EAGAIN));
    const QString partial =
        QFile::decodeName(partialFolder) + QLatin1Char('/') + QString::fromLatin1(DefaultKeyStore::fileName);
    const auto cleanUp = qScopeGuard([&] {
        ::unlinkat(partialFd, storeName.constData(), 0);
        ::unlinkat(folder.fd(), partialBase.constData(), AT_REMOVEDIR);
        ::close(partialFd);
    });
    ProcessResult result;
    try {
        // The runtime keeps no performance data file in the shared /tmp,
        // where a killed tool would leave it. The store's password is a
        // constant of the program, so stretching it (10,000 rounds of
        // PBKDF2 for the key, the certificate and the check sum each) guards
        // nothing, while every build pays for it again when the signer opens
        // the store: one round each. A store of the user's own keeps its own.
        result = runAndCapture(addTrailingBackslash(programFolder) + QStringLiteral("jre/bin/keytool"),
            { QStringLiteral("-J-XX:-UsePerfData"), QStringLiteral("-J-Dkeystore.pkcs12.keyPbeIterationCount=1"),
                QStringLiteral("-J-Dkeystore.pkcs12.certPbeIterationCount=1"),
                QStringLiteral("-J-Dkeystore.pkcs12.macIterationCount=1"), QStringLiteral("-genkeypair"),
                QStringLiteral("-noprompt"), QStringLiteral("-keystore"), partial, QStringLiteral("-storetype"),
                QStringLiteral("PKCS12"), QStringLiteral("-storepass"), password, QStringLiteral("-keypass"), password,
                QStringLiteral("-alias"), QString::fromLatin1(DefaultKeyStore::alias), QStringLiteral("-keyalg"),
                QStringLiteral("RSA"), QStringLiteral("-keysize"), QStringLiteral("2048"), QStringLiteral("-sigalg"),
                QStringLiteral("SHA256withRSA"), QStringLiteral("-validity"), QStringLiteral("10000"),
                QStringLiteral("-dname"), QStringLiteral("CN=Quillora Wallpaper, O=Quillora") },
            folder.path(), javaToolEnvironment(), ToolTime::kKeyToolMs);
    } catch (const QuilloraError &error) {
        fail(error.message());
    }
    const int made = ::openat(partialFd, storeName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool regular = made >= 0 && ::fstat(made, &info) == 0 && S_ISREG(info.st_mode);
    // The private key is the user's alone.
    if (regular)
        ::fchmod(made, 0600);
    if (made >= 0)
        ::close(made);
    if (result.exitCode != 0 || !regular)
        fail(result.output.trimmed());
    // A link, unlike a rename, never replaces a store made meanwhile.
    if (::linkat(partialFd, storeName.constData(), folder.fd(), storeName.constData(), 0) != 0) {
        const int linkError = errno;
        if (linkError == EEXIST)
            return false;
        fail(systemReason(linkError));
    }
    return true;
}

QString DefaultPublish::checkKeyStore(const QString &store, bool userOwn, bool *madePrivate)
{
    if (madePrivate)
        *madePrivate = false;
    const QString kind = fileKindProblem(store);
    if (!kind.isEmpty())
        return msg(MessageId::KeyStoreUnusable, { QDir::toNativeSeparators(store), kind });
    if (!userOwn)
        return QString();
    // The private key is the user's alone: a store others may read is made
    // private, and the user told so.
    const int fd = ::open(QFile::encodeName(store).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 0700) == 0 && madePrivate) {
        *madePrivate = true;
    }
    if (fd >= 0)
        ::close(fd);
    return QString();
}

void DefaultPublish::initPublishInfo()
{
    const QString apk = m_publisher->tempApkFile();
    QFile::remove(apk);
    PublishInfo &info = m_publisher->publishInfo();
    const QString keyStore = defaultKeyStore(m_publisher->programFolder());
    const bool userOwn = keyStore == userKeyStore();
    if (userOwn && makeUserKeyStore(m_publisher->programFolder()))
        m_publisher->doPublishMessage(msg(MessageId::KeyStoreMade, { QDir::toNativeSeparators(keyStore) }));
    // A folder, a pipe or a device in the key store's place is said to be
    // one before any tool is given it.
    bool madePrivate = false;
    if (const QString problem = checkKeyStore(keyStore, userOwn, &madePrivate); !problem.isEmpty())
        throw QuilloraError(problem);
    if (madePrivate)
        m_publisher->doPublishMessage(msg(MessageId::KeyStoreMadePrivate, { QDir::toNativeSeparators(keyStore) }));
    info.setStoreFile(keyStore);
    info.setStorePassword(QString::fromLatin1(DefaultKeyStore::password));
    info.setKeyName(QString::fromLatin1(DefaultKeyStore::alias));
    info.setKeyPassword(QString::fromLatin1(DefaultKeyStore::password));
    // The wallpaper's identity enters the APK here: its label and package
    // through the manifest, its version through the version-code patch.
    info.setAppName(m_identity.label);
    info.setPackagePrefix(m_identity.packagePrefix);
    info.setPackageName(m_identity.packageName);
    info.setVersionCode(m_identity.versionCode);
    info.setVersionName(m_identity.versionName);
    info.setDestPath(apk);
}

bool DefaultPublish::publishApplication(const QString &deviceName)
{
    m_deviceName = deviceName;
    try {
        initPublishInfo();
        m_publisher->publishApplication(0, QString());
    } catch (const QuilloraError &error) {
        if (m_onPublishError)
            m_onPublishError(msg(MessageId::BuildFailed, { error.message() }));
        return false;
    }
    if (m_onPublishFinish)
        m_onPublishFinish(m_publisher->publishInfo().destPath(), m_deviceName);
    return true;
}
