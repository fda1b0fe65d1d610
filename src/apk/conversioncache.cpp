#include "apk/conversioncache.h"

#include "util/fileerror.h"
#include "util/paths.h"
#include "util/regularfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QCryptographicHash::Algorithm kDigest = QCryptographicHash::Blake2b_256;
constexpr QCryptographicHash::Algorithm kMacHash = QCryptographicHash::Sha256;
constexpr int kDigestBytes = 32;
constexpr int kMacBytes = 32;
// An entry: this mark, the key, the converted photo's length (8 bytes,
// little-endian) and a MAC of all three and the photo, keyed by the user's
// secret, then the photo. A digest alone would let anyone who can put a
// file there (a shared cache folder, a restored backup) have another
// photo shipped in its place, as long as it is consistent.
constexpr char kMark[] = "QLRCONV2";
constexpr int kMarkBytes = 8;
constexpr int kHeaderBytes = kMarkBytes + kDigestBytes + 8 + kMacBytes;
// No converted photo of 8 megapixels comes near this; a larger length is
// refused from the header, before the photo is read.
constexpr qint64 kLargestPhoto = qint64(64) << 20;
// A file left by a writer that ended while it wrote.
constexpr time_t kLeftoverSeconds = time_t(24) * 3600;
// The user's secret that keys the MAC, in a folder of its own in the
// private data folder (beside the key store, which stays alone in its own).
const QByteArray kSecretName = QByteArrayLiteral("secret");
constexpr int kSecretBytes = 32;

QByteArray entryName(const QByteArray &key)
{
    return key.toHex() + ".jpg.entry";
}

QByteArray lengthBytes(qint64 length)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((quint64(length) >> (8 * i)) & 0xFF);
    return bytes;
}

qint64 lengthOf(QByteArrayView bytes)
{
    quint64 length = 0;
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | quint8(bytes.at(i));
    return length > quint64(kLargestPhoto) ? -1 : qint64(length);
}

QByteArray macOf(const QByteArray &secret, QByteArrayView head, QByteArrayView photo)
{
    QMessageAuthenticationCode mac(kMacHash, secret);
    mac.addData(head.data(), head.size());
    mac.addData(photo.data(), photo.size());
    return mac.result();
}

// The user's secret: read, or drawn from the system's generator and kept
// when there is none yet. Empty when neither can be done, and the cache
// is then not used.
QByteArray userSecret()
{
    const PrivateFolder folder(getDataBaseFolder(),
        { QStringLiteral("lumra"), QStringLiteral("Quillora"), QStringLiteral("conversions") }, false);
    if (!folder.isValid())
        return {};
    QByteArray secret;
    if (readFolderEntry(folder.fd(), kSecretName, kSecretBytes, &secret) && secret.size() == kSecretBytes)
        return secret;
    secret.resize(kSecretBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), kSecretBytes / 4);
    if (!writeFolderEntry(folder.fd(), kSecretName, secret))
        return {};
    // Another process may have kept its own at the same moment: the one kept wins.
    QByteArray kept;
    if (!readFolderEntry(folder.fd(), kSecretName, kSecretBytes, &kept) || kept.size() != kSecretBytes)
        return {};
    return kept;
}

// Reads the entry name of the folder open as folderFd: its header first,
// and the photo only when the file is exactly as long as the header says.
bool readEntry(int folderFd, const QByteArray &name, QByteArray *entry)
{
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto readAll = [fd](char *data, qint64 size) {
        qint64 done = 0;
        while (done < size) {
            const ssize_t got = ::read(fd, data + done, size_t(size - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += got;
        }
        return true;
    };
    struct stat info;
    bool fine = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
        && info.st_size >= kHeaderBytes && info.st_size <= kHeaderBytes + kLargestPhoto;
    if (fine) {
        entry->resize(kHeaderBytes);
        fine = readAll(entry->data(), kHeaderBytes);
    }
    const qint64 length = fine ? lengthOf(QByteArrayView(*entry).sliced(kMarkBytes + kDigestBytes, 8)) : -1;
    fine = fine && length >= 0 && info.st_size == kHeaderBytes + length;
    if (fine) {
        entry->resize(kHeaderBytes + length);
        fine = readAll(entry->data() + kHeaderBytes, length);
    }
    ::close(fd);
    return fine;
}

} // namespace

ConversionCache::ConversionCache(const QString &folder, qint64 bound) : m_secret(userSecret()), m_bound(bound)
{
    // Below the cache folder everything is the program's: a link of the
    // user's own there is replaced by a real folder, which loses nothing.
    if (folder.isEmpty()) {
        m_folder = PrivateFolder(getCacheBaseFolder(),
            { QStringLiteral("lumra"), QStringLiteral("Quillora"), QStringLiteral("conversions") }, true);
    } else {
        const QString bare = removeTrailingBackslash(QDir::cleanPath(folder));
        m_folder = PrivateFolder(extractFilePath(bare), { extractFileName(bare) }, true);
    }
    // Without the user's secret nothing could be told sound: no cache.
    if (m_secret.isEmpty())
        m_folder = PrivateFolder();
}

namespace {

// The content digests of the files read in this run, by their stamps: a
// photo whose key is asked for again (the list's subjects on each opening,
// each build) is not read whole again while it is unchanged. The oldest go
// first beyond kRememberedDigests.
constexpr int kRememberedDigests = 50000;

struct RememberedDigests
{
    QMutex mutex;
    QHash<QByteArray, QByteArray> byStamp;
    QList<QByteArray> order;
};

RememberedDigests &rememberedDigests()
{
    static RememberedDigests remembered;
    return remembered;
}

// The key of the entry that keeps what (a word and its version) of the
// file whose stamp this is.
QByteArray stampKey(const QByteArray &stamp, QByteArrayView what)
{
    QCryptographicHash key(kDigest);
    key.addData(QByteArrayView("file by stamp\n"));
    key.addData(what);
    key.addData(QByteArrayView("\n"));
    key.addData(stamp);
    return key.result();
}

// What a photo's content digest is kept under by its file's stamp.
const QByteArrayView kContentDigest("content digest 1");

void remember(const QByteArray &stamp, const QByteArray &digest)
{
    RememberedDigests &remembered = rememberedDigests();
    QMutexLocker lock(&remembered.mutex);
    if (!remembered.byStamp.contains(stamp)) {
        remembered.byStamp.insert(stamp, digest);
        remembered.order << stamp;
        if (remembered.order.size() > kRememberedDigests)
            remembered.byStamp.remove(remembered.order.takeFirst());
    }
}

} // namespace

QByteArray ConversionCache::keyOf(const QString &path, const QByteArray &rule) const
{
    QFile file;
    if (!openRegularFile(file, path))
        return {};
    const QByteArray stamp = stampOf(file);
    QByteArray content;
    if (!stamp.isEmpty()) {
        RememberedDigests &remembered = rememberedDigests();
        QMutexLocker lock(&remembered.mutex);
        content = remembered.byStamp.value(stamp);
    }
    // Else kept by an earlier run (checked by the MAC as every entry is, so
    // only this user's runs can have made it), or read whole.
    if (content.isEmpty()) {
        content = keptByStamp(file, kContentDigest, [&file] {
            QCryptographicHash digest(kDigest);
            return digest.addData(&file) && file.error() == QFileDevice::NoError ? digest.result() : QByteArray();
        });
        if (content.size() != kDigestBytes)
            return {};
        // A file written to while it was read is not remembered.
        if (!stamp.isEmpty() && stampOf(file) == stamp)
            remember(stamp, content);
    }
    QCryptographicHash key(kDigest);
    key.addData(rule);
    key.addData(QByteArrayView("\n", 1));
    key.addData(content);
    return key.result();
}

void ConversionCache::forgetRememberedDigests()
{
    RememberedDigests &remembered = rememberedDigests();
    QMutexLocker lock(&remembered.mutex);
    remembered.byStamp.clear();
    remembered.order.clear();
}

QByteArray ConversionCache::stampOf(const QFile &file)
{
    struct stat status = {};
    if (::fstat(file.handle(), &status) != 0)
        return {};
    const qint64 fields[] = { qint64(status.st_dev), qint64(status.st_ino), qint64(status.st_size),
        qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec), qint64(status.st_ctim.tv_sec),
        qint64(status.st_ctim.tv_nsec) };
    return QByteArray(reinterpret_cast<const char *>(fields), sizeof fields);
}

QByteArray ConversionCache::keptByStamp(
    const QFile &file, QByteArrayView what, const std::function<QByteArray()> &find) const
{
    const QByteArray stamp = stampOf(file);
    QByteArray kept;
    if (!stamp.isEmpty() && fetchBytes(stampKey(stamp, what), &kept))
        return kept;
    const QByteArray found = find();
    if (!found.isEmpty() && !stamp.isEmpty() && stampOf(file) == stamp)
        storeBytes(stampKey(stamp, what), found);
    return found;
}

bool ConversionCache::fetchBytes(const QByteArray &key, QByteArray *kept) const
{
    if (!isValid() || key.size() != kDigestBytes)
        return false;
    QByteArray entry;
    const QByteArray name = entryName(key);
    if (!readEntry(m_folder.fd(), name, &entry))
        return false;
    const QByteArrayView view(entry);
    const QByteArrayView photo = view.sliced(kHeaderBytes);
    const QByteArrayView head = view.first(kMarkBytes + kDigestBytes + 8);
    if (view.first(kMarkBytes) != QByteArrayView(kMark, kMarkBytes) || view.sliced(kMarkBytes, kDigestBytes) != key
        || view.sliced(kMarkBytes + kDigestBytes, 8) != lengthBytes(photo.size())
        || view.sliced(head.size(), kMacBytes) != macOf(m_secret, head, photo)) {
        return false;
    }
    *kept = entry.sliced(kHeaderBytes);
    // Used now: the last to go when the folder is trimmed.
    ::utimensat(m_folder.fd(), name.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    return true;
}

bool ConversionCache::fetch(const QByteArray &key, const QString &target) const
{
    QByteArray photo;
    if (!fetchBytes(key, &photo))
        return false;
    QSaveFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(photo) == photo.size() && commitSaveFile(file);
}

bool ConversionCache::store(const QByteArray &key, const QString &converted) const
{
    if (!isValid() || key.size() != kDigestBytes)
        return false;
    QFile file;
    if (!openRegularFile(file, converted))
        return false;
    const QByteArray photo = file.readAll();
    return file.error() == QFileDevice::NoError && storeBytes(key, photo);
}

bool ConversionCache::storeBytes(const QByteArray &key, const QByteArray &photo) const
{
    if (!isValid() || key.size() != kDigestBytes || photo.isEmpty() || photo.size() > kLargestPhoto)
        return false;
    QByteArray entry;
    entry.reserve(kHeaderBytes + photo.size());
    entry.append(kMark, kMarkBytes).append(key).append(lengthBytes(photo.size()));
    entry.append(macOf(m_secret, entry, photo)).append(photo);
    return writeFolderEntry(m_folder.fd(), entryName(key), entry);
}

void ConversionCache::trim() const
{
    if (!isValid())
        return;
    const int listFd = ::openat(m_folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *folder = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!folder) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    struct Entry
    {
        QByteArray name;
        struct timespec used;
        qint64 bytes;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    const time_t now = ::time(nullptr);
    while (const dirent *found = ::readdir(folder)) {
        const QByteArray name(found->d_name);
        struct stat info;
        if (name == "." || name == ".." || ::fstatat(m_folder.fd(), found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (name.startsWith('.')) {
            // What a writer that ended while it wrote left behind.
            if (name.endsWith(".tmp") && S_ISREG(info.st_mode) && now - info.st_mtim.tv_sec > kLeftoverSeconds)
                ::unlinkat(m_folder.fd(), found->d_name, 0);
            continue;
        }
        if (!S_ISREG(info.st_mode))
            continue;
        entries.push_back({ name, info.st_mtim, qint64(info.st_size) });
        total += qint64(info.st_size);
    }
    ::closedir(folder);
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec < b.used.tv_sec : a.used.tv_nsec < b.used.tv_nsec;
    });
    for (const Entry &entry : entries) {
        if (total <= m_bound)
            break;
        if (::unlinkat(m_folder.fd(), entry.name.constData(), 0) == 0)
            total -= entry.bytes;
    }
}
