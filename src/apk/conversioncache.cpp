#include "apk/conversioncache.h"

#include "util/fileerror.h"
#include "util/paths.h"
#include "util/regularfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QCryptographicHash::Algorithm kDigest = QCryptographicHash::Blake2b_256;
constexpr int kDigestBytes = 32;
// An entry: this mark, the key, the converted photo's length (8 bytes,
// little-endian) and digest, then the photo.
constexpr char kMark[] = "QLRCONV1";
constexpr int kMarkBytes = 8;
constexpr int kHeaderBytes = kMarkBytes + kDigestBytes + 8 + kDigestBytes;
// No converted photo of 8 megapixels comes near this.
constexpr qint64 kLargestEntry = qint64(256) << 20;
// A file left by a writer that ended while it wrote.
constexpr time_t kLeftoverSeconds = time_t(24) * 3600;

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

} // namespace

ConversionCache::ConversionCache(const QString &folder, qint64 bound) : m_bound(bound)
{
    // Below the cache folder everything is the program's: a link of the
    // user's own there is replaced by a real folder, which loses nothing.
    if (folder.isEmpty()) {
        m_folder = PrivateFolder(GetCacheBaseFolder(),
            { QStringLiteral("lumra"), QStringLiteral("Quillora"), QStringLiteral("conversions") }, true);
    } else {
        const QString bare = RemoveTrailingBackslash(QDir::cleanPath(folder));
        m_folder = PrivateFolder(ExtractFilePath(bare), { ExtractFileName(bare) }, true);
    }
}

QByteArray ConversionCache::keyOf(const QString &path, const QByteArray &rule)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return {};
    QCryptographicHash content(kDigest);
    if (!content.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    QCryptographicHash key(kDigest);
    key.addData(rule);
    key.addData(QByteArrayView("\n", 1));
    key.addData(content.result());
    return key.result();
}

bool ConversionCache::fetch(const QByteArray &key, const QString &target) const
{
    if (!isValid() || key.size() != kDigestBytes)
        return false;
    QByteArray entry;
    const QByteArray name = entryName(key);
    if (!ReadFolderEntry(m_folder.fd(), name, kLargestEntry, &entry) || entry.size() < kHeaderBytes)
        return false;
    const QByteArrayView view(entry);
    const QByteArrayView photo = view.sliced(kHeaderBytes);
    if (view.first(kMarkBytes) != QByteArrayView(kMark, kMarkBytes) || view.sliced(kMarkBytes, kDigestBytes) != key
        || view.sliced(kMarkBytes + kDigestBytes, 8) != lengthBytes(photo.size())
        || view.sliced(kMarkBytes + kDigestBytes + 8, kDigestBytes) != QCryptographicHash::hash(photo, kDigest)) {
        return false;
    }
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(photo.data(), photo.size()) != photo.size()
        || !CommitSaveFile(file)) {
        return false;
    }
    // Used now: the last to go when the folder is trimmed.
    ::utimensat(m_folder.fd(), name.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    return true;
}

bool ConversionCache::store(const QByteArray &key, const QString &converted) const
{
    if (!isValid() || key.size() != kDigestBytes)
        return false;
    QFile file;
    if (!OpenRegularFile(file, converted))
        return false;
    const QByteArray photo = file.readAll();
    if (file.error() != QFileDevice::NoError || photo.isEmpty() || photo.size() + kHeaderBytes > kLargestEntry)
        return false;
    QByteArray entry;
    entry.reserve(kHeaderBytes + photo.size());
    entry.append(kMark, kMarkBytes)
        .append(key)
        .append(lengthBytes(photo.size()))
        .append(QCryptographicHash::hash(photo, kDigest))
        .append(photo);
    return WriteFolderEntry(m_folder.fd(), entryName(key), entry);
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
