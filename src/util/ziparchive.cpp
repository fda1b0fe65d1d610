#include "util/ziparchive.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/paths.h"
#include "util/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cerrno>

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// Formats that are compressed already: deflating them again costs time and gains nothing.
const char *const kStoredExtensions[] = { "gif", "png", "z", "zip", "zoo", "arc", "lzh", "arj", "taz", "tgz", "lha",
    "rar", "ace", "cab", "gz", "gzip", "jar", "jpg", "jpeg", "7zp", "mp3", "wmv", "wma", "dvr-ms", "avi" };

// Unix file types in the high half of the external attributes.
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixRegular = 0100000;
constexpr quint32 kUnixFolder = 0040000;
constexpr quint32 kUnixSymLink = 0120000;

constexpr int kDeflateLevel = 9;
// libzip's length meaning "to the end of the file".
constexpr zip_int64_t kWholeFile = -1;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

zip_source_t *createFileSource(const QString &path, zip_error_t *error)
{
#ifdef Q_OS_WIN
    const std::wstring name = path.toStdWString();
    return zip_source_win32w_create(name.c_str(), 0, kWholeFile, error);
#else
    return zip_source_file_create(QFile::encodeName(path).constData(), 0, kWholeFile, error);
#endif
}

// Opens path through a file source so that non-ASCII paths work on every platform.
zip_t *openArchive(const QString &path, int flags, QString *reason)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t *archive = nullptr;
    if (zip_source_t *source = createFileSource(path, &error)) {
        archive = zip_open_from_source(source, flags, &error);
        if (!archive)
            zip_source_free(source);
    }
    if (!archive)
        *reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return archive;
}

quint32 unixFileType(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) < 0 || system != ZIP_OPSYS_UNIX)
        return 0;
    return (attributes >> 16) & kUnixTypeMask;
}

// The canonical form of a folder, for telling whether two paths name the same place.
QString comparableFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

/*
 * Splits an entry name into the names of the path below the target folder,
 * or sets why. "\" separates like "/": archives made on Windows use it, and
 * "..\x" must not get past the ".." rule.
 */
QStringList safeEntryParts(const QString &name, QString *why)
{
    if (name.isEmpty()) {
        *why = msg(MessageId::ZipEntryNameEmpty);
        return {};
    }
    if (isPathSeparator(name.at(0))) {
        *why = msg(MessageId::ZipEntryPathAbsolute);
        return {};
    }
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter()) {
        *why = msg(MessageId::ZipEntryStartsWithDrive);
        return {};
    }
    // On Windows a colon names a drive or an alternate data stream.
    if (name.contains(QLatin1Char(':'))) {
        *why = QStringLiteral("holds a colon");
        return {};
    }
    QStringList parts;
    QString part;
    for (int i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isPathSeparator(name.at(i))) {
            part += name.at(i);
            continue;
        }
        if (part == QLatin1String("..")) {
            *why = msg(MessageId::ZipEntryClimbsOut);
            return {};
        }
        if (!part.isEmpty() && part != QLatin1String("."))
            parts << part;
        part.clear();
    }
    return parts;
}

} // namespace

ZipMethod defaultZipMethod(const QString &fileName)
{
    const QString name = extractFileName(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return ZipMethod::Deflate;
    const QString extension = name.mid(dot + 1);
    for (const char *stored : kStoredExtensions) {
        if (extension.compare(QLatin1String(stored), Qt::CaseInsensitive) == 0)
            return ZipMethod::Store;
    }
    return ZipMethod::Deflate;
}

// ---------------------------------------------------------------- ZipWriter

ZipWriter::ZipWriter(const QString &archivePath)
    : m_archivePath(QDir::cleanPath(QFileInfo(archivePath).absoluteFilePath()))
{
    const QFileInfo info(m_archivePath);
    if (archivePath.isEmpty() || info.fileName().isEmpty())
        fail(msg(MessageId::ZipNoFileName));
    if (!info.absoluteDir().exists())
        fail(msg(MessageId::ZipFolderMissing));
    if (info.isDir())
        fail(msg(MessageId::ZipFolderInTheWay));
    // Beside the archive, so that the final rename stays within one file system.
    do {
        m_tempPath = info.absolutePath() + QLatin1Char('/') + info.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 36) + QLatin1String(".part");
    } while (QFileInfo::exists(m_tempPath) || QFileInfo(m_tempPath).isSymLink());
    QString reason;
    m_zip = openArchive(m_tempPath, ZIP_CREATE | ZIP_EXCL, &reason);
    if (!m_zip) {
        m_tempPath.clear();
        fail(reason);
    }
}

ZipWriter::~ZipWriter()
{
    discard();
}

void ZipWriter::discard()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
    m_tempPath.clear();
}

void ZipWriter::fail(const QString &reason) const
{
    throw QuilloraError(msg(MessageId::ArchiveNotWritten, { native(m_archivePath), reason }));
}

void ZipWriter::failWithZipError(const QString &what) const
{
    fail(what + QLatin1String(": ") + QString::fromUtf8(zip_strerror(m_zip)));
}

qint64 ZipWriter::entryCount() const
{
    return m_zip ? zip_get_num_entries(m_zip, 0) : 0;
}

void ZipWriter::finishEntry(qint64 index, const QString &entryName, ZipMethod method)
{
    const bool deflate = method == ZipMethod::Deflate;
    const bool ok =
        zip_set_file_compression(m_zip, index, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? kDeflateLevel : 0)
            == 0
        && zip_file_set_external_attributes(m_zip, index, 0, ZIP_OPSYS_DOS, 0) == 0;
    if (!ok) {
        const QString reason = QString::fromUtf8(zip_strerror(m_zip));
        zip_delete(m_zip, index);
        fail(msg(MessageId::ZipEntryNotSetUp, { entryName, reason }));
    }
}

void ZipWriter::addFile(const QString &filePath, const QString &entryName, ZipMethod method)
{
    if (!m_zip)
        fail(msg(MessageId::ZipArchiveFinished));
    if (entryName.isEmpty() || entryName.endsWith(QLatin1Char('/')))
        fail(msg(MessageId::ZipNotAFileEntryName, { entryName }));
    const QFileInfo info(filePath);
    if (!info.isFile())
        fail(msg(MessageId::ZipNotAFile, { native(filePath) }));

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = createFileSource(info.absoluteFilePath(), &error);
    const QString reason = source ? QString() : QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    if (!source)
        fail(msg(MessageId::ZipSourceNotRead, { native(filePath), reason }));

    const zip_int64_t index = zip_file_add(m_zip, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        failWithZipError(msg(MessageId::ZipSourceNotAdded, { entryName }));
    }
    finishEntry(index, entryName, method);
}

void ZipWriter::addFolderEntry(const QString &entryName)
{
    if (!m_zip)
        fail(msg(MessageId::ZipArchiveFinished));
    QString name = entryName;
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (name.isEmpty())
        fail(msg(MessageId::ZipFolderEntryNeedsName));
    const zip_int64_t index = zip_dir_add(m_zip, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        failWithZipError(msg(MessageId::ZipFolderNotAdded, { name }));
    if (zip_file_set_external_attributes(m_zip, index, 0, ZIP_OPSYS_DOS, 0) != 0) {
        const QString reason = QString::fromUtf8(zip_strerror(m_zip));
        zip_delete(m_zip, index);
        fail(msg(MessageId::ZipFolderNotSetUp, { name, reason }));
    }
}

void ZipWriter::addFolderTree(const QString &rootFolder, const QString &folder, const MethodRule &rule)
{
    if (!m_zip)
        fail(msg(MessageId::ZipArchiveFinished));
    const QString root = QDir::cleanPath(QDir(rootFolder).absolutePath());
    const QString start = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QFileInfo(start).isDir())
        fail(msg(MessageId::ZipNotAFolder, { native(folder) }));
    const QString relative = QDir(root).relativeFilePath(start);
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative))
        fail(msg(MessageId::ZipNotInsideRoot, { native(folder), native(rootFolder) }));
    addTreeLevel(root, start, rule);
}

void ZipWriter::addTreeLevel(const QString &root, const QString &folder, const MethodRule &rule)
{
    // The archive and its temporary file may lie in the folder being packed.
    const bool besideArchive =
        comparableFolder(folder).compare(comparableFolder(QFileInfo(m_archivePath).absolutePath()), kFileNameCase) == 0;
    const QString archiveName = QFileInfo(m_archivePath).fileName();
    const QString tempName = QFileInfo(m_tempPath).fileName();

    const QFileInfoList items =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int added = 0;
    for (const QFileInfo &item : items) {
        if (besideArchive
            && (item.fileName().compare(archiveName, kFileNameCase) == 0
                || item.fileName().compare(tempName, kFileNameCase) == 0))
            continue;
        const QString path = folder + QLatin1Char('/') + item.fileName();
        const QString entryName = QDir(root).relativeFilePath(path);
        if (item.isSymLink() && item.isDir())
            fail(msg(MessageId::ZipLinkToFolder, { native(path) }));
        if (item.isDir())
            addTreeLevel(root, path, rule);
        else if (item.isFile())
            addFile(path, entryName, rule ? rule(entryName) : defaultZipMethod(entryName));
        else
            fail(msg(MessageId::ZipNeitherFileNorFolder, { native(path) }));
        ++added;
    }
    if (added == 0 && folder != root)
        addFolderEntry(QDir(root).relativeFilePath(folder) + QLatin1Char('/'));
}

void ZipWriter::commit()
{
    if (!m_zip)
        fail(msg(MessageId::ZipArchiveFinished));
    if (zip_get_num_entries(m_zip, 0) == 0) {
        // libzip deletes an archive without entries instead of writing one:
        // write the bare end-of-directory record ourselves.
        zip_discard(m_zip);
        m_zip = nullptr;
        static const char emptyArchive[22] = { 'P', 'K', 5, 6 };
        QFile file(m_tempPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(emptyArchive, sizeof emptyArchive) != 22
            || !file.flush()) {
            const QString reason = file.errorString();
            file.close();
            discard();
            fail(reason);
        }
        file.close();
    } else if (zip_close(m_zip) != 0) {
        // libzip keeps the archive open after a failed close and removes its own temporary file.
        const QString reason = QString::fromUtf8(zip_strerror(m_zip));
        discard();
        fail(reason);
    }
    m_zip = nullptr;

    std::error_code error;
    std::filesystem::rename(toFileSystemPath(m_tempPath), toFileSystemPath(m_archivePath), error);
    if (error) {
        discard();
        fail(QString::fromLocal8Bit(error.message().c_str()));
    }
    m_tempPath.clear();
}

// ---------------------------------------------------------------- ZipReader

ZipReader::ZipReader(const QString &archivePath) : m_archivePath(archivePath)
{
    // A folder, a pipe or a device is said to be one: "no such file" would
    // send the user looking for a file that is there.
    if (const QString kind = fileKindProblem(archivePath); !kind.isEmpty())
        fail(kind);
    QString reason;
    m_zip = openArchive(archivePath, ZIP_RDONLY, &reason);
    if (!m_zip)
        fail(reason);
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

void ZipReader::fail(const QString &reason) const
{
    throw QuilloraError(msg(MessageId::ArchiveNotRead, { native(m_archivePath), reason }));
}

QList<ZipEntryInfo> ZipReader::entries() const
{
    QList<ZipEntryInfo> list;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip, i, 0, &stat) != 0)
            fail(QString::fromUtf8(zip_strerror(m_zip)));
        ZipEntryInfo info;
        info.name = QString::fromUtf8(stat.name);
        info.size = qint64(stat.size);
        info.compressedSize = qint64(stat.comp_size);
        info.method = stat.comp_method;
        if (stat.valid & ZIP_STAT_MTIME)
            info.modified = QDateTime::fromSecsSinceEpoch(stat.mtime);
        const quint32 type = unixFileType(m_zip, i);
        info.isSymLink = type == kUnixSymLink;
        info.isFolder = info.name.endsWith(QLatin1Char('/')) || type == kUnixFolder;
        list << info;
    }
    return list;
}

namespace {

/** An entry to extract, judged before the first byte is written. */
struct PlannedEntry
{
    zip_uint64_t index;
    QString name;
    /** The names of its path below the target folder. */
    QStringList parts;
    bool folder;
    qint64 size;
    QDateTime modified;
};

/**
 * One extraction of an archive: it judges every entry first, then makes
 * the folders and writes the files, counting the bytes against the limits,
 * and on any refusal removes what it made before the refusal goes on to
 * the caller.
 */
class Extraction
{
public:
    Extraction(zip_t *archive, const QString &archivePath, const ZipExtractLimits &limits)
        : m_zip(archive)
        , m_archivePath(archivePath)
        , m_limits(limits)
        , m_buffer(qsizetype(64) * 1024, Qt::Uninitialized)
    { }

    /** Refuses an archive of more entries than the limits allow, before any is read. */
    void checkEntryCount() const
    {
        const qint64 count = zip_get_num_entries(m_zip, 0);
        if (count > m_limits.maxEntries)
            refuse(msg(MessageId::ZipTooManyEntries, { count, m_limits.maxEntries }));
    }

    /** Judges each entry (its name, its type, its declared size) and lists what is to be made. */
    std::vector<PlannedEntry> plan(const QList<ZipEntryInfo> &infos) const
    {
        std::vector<PlannedEntry> planned;
        qint64 declared = 0;
        for (qint64 i = 0; i < infos.size(); ++i) {
            const ZipEntryInfo &info = infos.at(i);
            QString why;
            const QStringList parts = safeEntryParts(info.name, &why);
            if (!why.isEmpty())
                refuse(entryText(info.name) + why);
            const quint32 type = unixFileType(m_zip, i);
            if (info.isSymLink)
                refuse(entryText(info.name) + msg(MessageId::ZipEntryIsLink));
            if (type != 0 && type != kUnixRegular && type != kUnixFolder)
                refuse(entryText(info.name) + msg(MessageId::ZipEntryNotRegular));
            const bool folder = info.isFolder || info.name.endsWith(QLatin1Char('\\'));
            if (parts.isEmpty()) {
                if (folder)
                    continue; // names the target folder itself
                refuse(entryText(info.name) + msg(MessageId::ZipEntryWithoutFileName));
            }
            if (!folder) {
                const qint64 entryLimit = m_limits.maxEntryBytes.value(info.name, -1);
                if (entryLimit >= 0 && info.size > entryLimit)
                    refuse(entryText(info.name) + msg(MessageId::ZipEntryDeclaresTooMuch, { info.size, entryLimit }));
                declared += info.size;
                if (declared > m_limits.maxTotalBytes)
                    refuse(msg(MessageId::ZipEntriesDeclareTooMuch, { m_limits.maxTotalBytes }));
            }
            planned.push_back({ zip_uint64_t(i), info.name, parts, folder, info.size, info.modified });
        }
        return planned;
    }

    /** Makes what plan lists below targetFolder; the files written, or it raises having removed what it made. */
    QStringList run(const QString &targetFolder, const std::vector<PlannedEntry> &planned)
    {
        const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());
        try {
            makeTargetFolder(target);
            for (const PlannedEntry &item : planned) {
                const QString folder = makeEntryFolders(target, item);
                if (!item.folder)
                    writeEntry(item, folder + QLatin1Char('/') + item.parts.last());
            }
        } catch (...) {
            removeWhatWasMade();
            throw;
        }
        return m_createdFiles;
    }

private:
    [[noreturn]] void refuse(const QString &reason) const
    {
        throw QuilloraError(msg(MessageId::ArchiveNotExtracted, { native(m_archivePath), reason }));
    }

    static QString entryText(const QString &name) { return msg(MessageId::ZipEntryNamed, { name }); }

    /** Makes the target folder and its missing parents, which count as made by this extraction. */
    void makeTargetFolder(const QString &target)
    {
        QStringList missing;
        for (QString path = target; !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
             path = QFileInfo(path).absolutePath()) {
            missing.prepend(path);
            if (QFileInfo(path).isRoot())
                break;
        }
        for (const QString &path : std::as_const(missing)) {
            errno = 0;
            if (!QDir().mkdir(path)) {
                refuse(msg(MessageId::ZipTargetFolderNotMade,
                    { native(path), pathFailureReason(path, errno ? errno : EACCES) }));
            }
            m_createdFolders << path;
        }
        // The target itself may have become a link since it was chosen.
        if (QFileInfo(target).isSymLink())
            refuse(msg(MessageId::ZipTargetIsLink, { native(target) }));
        if (!QFileInfo(target).isDir())
            refuse(msg(MessageId::ZipNotAFolder, { native(target) }));
    }

    /** Makes the folders of item's path below target, never through a link; the deepest one. */
    QString makeEntryFolders(const QString &target, const PlannedEntry &item)
    {
        QString path = target;
        const int folderDepth = item.folder ? item.parts.size() : item.parts.size() - 1;
        for (int k = 0; k < folderDepth; ++k) {
            path += QLatin1Char('/') + item.parts.at(k);
            const QFileInfo step(path);
            // A link on the way could lead anywhere, even if it was there before.
            if (step.isSymLink())
                refuse(entryText(item.name) + msg(MessageId::ZipEntryPassesLink, { native(path) }));
            if (step.exists()) {
                if (!step.isDir())
                    refuse(entryText(item.name) + msg(MessageId::ZipEntryNeedsFolderWhereFile, { native(path) }));
                continue;
            }
            errno = 0;
            if (!QDir().mkdir(path)) {
                refuse(entryText(item.name)
                    + msg(MessageId::ZipEntryFolderNotMade,
                        { native(path), pathFailureReason(path, errno ? errno : EACCES) }));
            }
            m_createdFolders << path;
        }
        return path;
    }

    /** Writes item into a new file at path, counting its real bytes against the limits and its declared size. */
    void writeEntry(const PlannedEntry &item, const QString &path)
    {
        QFile out(path);
        // NewOnly: never replace a file, nor write through a link placed at that name.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
                refuse(entryText(item.name) + msg(MessageId::ZipEntryWouldReplace, { native(path) }));
            refuse(entryText(item.name) + msg(MessageId::ZipEntryNotCreated, { writeFailureReason(out) }));
        }
        m_createdFiles << path;

        const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> in(zip_fopen_index(m_zip, item.index, 0), zip_fclose);
        if (!in)
            refuse(entryText(item.name) + msg(MessageId::ZipEntryNotRead, { QString::fromUtf8(zip_strerror(m_zip)) }));
        qint64 entryBytes = 0;
        const qint64 entryLimit = m_limits.maxEntryBytes.value(item.name, -1);
        for (;;) {
            const zip_int64_t n = zip_fread(in.get(), m_buffer.data(), zip_uint64_t(m_buffer.size()));
            if (n < 0)
                refuse(entryText(item.name)
                    + msg(MessageId::ZipEntryNotRead, { QString::fromUtf8(zip_file_strerror(in.get())) }));
            if (n == 0)
                break;
            // Counted as written, whatever the headers claim.
            if (m_written + n > m_limits.maxTotalBytes)
                refuse(msg(MessageId::ZipUnpacksTooMuch, { m_limits.maxTotalBytes, item.name }));
            if (entryLimit >= 0 && entryBytes + n > entryLimit)
                refuse(entryText(item.name) + msg(MessageId::ZipEntryHoldsTooMuch, { entryLimit }));
            if (out.write(m_buffer.constData(), n) != n)
                refuse(entryText(item.name) + msg(MessageId::ZipEntryNotWritten, { writeFailureReason(out) }));
            m_written += n;
            entryBytes += n;
        }
        if (entryBytes != item.size)
            refuse(entryText(item.name) + msg(MessageId::ZipEntrySizeMismatch, { entryBytes, item.size }));
        if (!out.flush())
            refuse(entryText(item.name) + msg(MessageId::ZipEntryNotWritten, { writeFailureReason(out) }));
        if (item.modified.isValid())
            out.setFileTime(item.modified, QFileDevice::FileModificationTime);
        out.close();
    }

    /** Removes the files and folders made so far, the newest first. */
    void removeWhatWasMade() const
    {
        for (auto it = m_createdFiles.crbegin(); it != m_createdFiles.crend(); ++it)
            QFile::remove(*it);
        for (auto it = m_createdFolders.crbegin(); it != m_createdFolders.crend(); ++it)
            QDir().rmdir(*it);
    }

    zip_t *m_zip;
    QString m_archivePath;
    ZipExtractLimits m_limits;
    QStringList m_createdFiles;
    QStringList m_createdFolders;
    QByteArray m_buffer;
    qint64 m_written = 0;
};

} // namespace

QStringList ZipReader::extractAll(const QString &targetFolder, const ZipExtractLimits &limits)
{
    Extraction extraction(m_zip, m_archivePath, limits);
    extraction.checkEntryCount();
    // Every entry is judged before the first byte is written.
    const std::vector<PlannedEntry> planned = extraction.plan(entries());
    return extraction.run(targetFolder, planned);
}
