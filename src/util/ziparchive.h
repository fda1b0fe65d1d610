#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// libzip's archive handle (zip_t); only the sources include <zip.h>.
struct zip;

/*
 * ZIP archives: writing wallpaper packages and unsigned APKs, reading and
 * safely unpacking packages. Every failure raises QuilloraError with a text
 * that names the archive and the reason.
 */

/** How one entry is written: as it is, or deflated at the maximum level (9). */
enum class ZipMethod { Store, Deflate };

/**
 * Store for files whose extension is on the writer's store list (formats that
 * are compressed already: gif, png, jpg, jpeg, zip, mp3 ...; letter case
 * ignored), Deflate for all others.
 */
ZipMethod defaultZipMethod(const QString &fileName);

/**
 * Writes a new archive. Entries go into a temporary file beside the archive;
 * commit() renames it over the archive path only when everything was
 * written, so a failed write leaves an existing archive of that name as it
 * was. Entries carry no Unix permission bits (external attributes 0, made by
 * MS-DOS): signing tools warn about them. Entry names are UTF-8 with "/".
 * An archive that is never committed is discarded.
 */
class ZipWriter
{
public:
    /** Decides the method of one file entry from its name in the archive. */
    using MethodRule = std::function<ZipMethod(const QString &entryName)>;

    /** Raises when the archive's folder does not exist or the temporary file cannot be made. */
    explicit ZipWriter(const QString &archivePath);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    QString archivePath() const { return m_archivePath; }
    /** Entries added so far. */
    qint64 entryCount() const;

    /** Adds filePath as entryName; the file is read by commit(). Raises for a missing file or a taken name. */
    void addFile(const QString &filePath, const QString &entryName, ZipMethod method);
    /** Adds a folder entry ("name/"). */
    void addFolderEntry(const QString &entryName);
    /**
     * Adds folder with everything below it, named relative to rootFolder
     * (folder may be rootFolder itself). Each file's method comes from rule;
     * folders without any content become folder entries. The archive being
     * written is never added, even when it lies inside folder. Links to
     * folders are not followed: they raise, as do entries that are neither
     * files nor folders.
     */
    void addFolderTree(const QString &rootFolder, const QString &folder, const MethodRule &rule);

    /** Writes the archive and puts it in place. The writer is finished afterwards, whatever the outcome. */
    void commit();

private:
    [[noreturn]] void fail(const QString &reason) const;
    [[noreturn]] void failWithZipError(const QString &what) const;
    void addTreeLevel(const QString &root, const QString &folder, const MethodRule &rule);
    void finishEntry(qint64 index, const QString &entryName, ZipMethod method);
    void discard();

    QString m_archivePath;
    QString m_tempPath;
    zip *m_zip = nullptr;
};

/** A member of an archive, as its directory declares it. */
struct ZipEntryInfo
{
    /** As stored ("/" between names; folders end in "/"), decoded to text. */
    QString name;
    /** Declared uncompressed and compressed sizes. */
    qint64 size = 0;
    qint64 compressedSize = 0;
    /** ZIP compression method: 0 stored, 8 deflated. */
    int method = 0;
    bool isFolder = false;
    /** A Unix symbolic link: never extracted. */
    bool isSymLink = false;
    QDateTime modified;
};

/** What an extraction accepts at most. */
struct ZipExtractLimits
{
    /** Bytes written in total, counted as they are written. */
    qint64 maxTotalBytes = qint64(2) * 1024 * 1024 * 1024;
    qint64 maxEntries = 10000;
    /** Bytes one entry may hold, by entry name as stored; entries not named here have no limit of their own. */
    QHash<QString, qint64> maxEntryBytes = {};
};

/**
 * Reads an archive. The extractor treats the archive as untrusted: it
 * writes nothing outside the target folder and cleans up after itself.
 */
class ZipReader
{
public:
    /** Raises when the file is missing or not a ZIP archive. */
    explicit ZipReader(const QString &archivePath);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    QString archivePath() const { return m_archivePath; }
    QList<ZipEntryInfo> entries() const;

    /**
     * Extracts every entry into targetFolder (created when missing) and
     * returns the paths of the files written. Refuses, before writing
     * anything, archives with more entries or more declared bytes than the
     * limits allow (also an entry larger than its own limit) and entries whose names are absolute, start with a drive,
     * hold a colon or a ".." component ("\" counts as a separator), or that
     * are links or anything else but regular files. While writing it counts the real
     * bytes against the limit and checks them against the declared size, and
     * it never replaces a file that exists already. On any refusal or
     * failure the files and folders made by this call are removed again and
     * QuilloraError names the archive, the entry and the reason.
     */
    QStringList extractAll(const QString &targetFolder, const ZipExtractLimits &limits = ZipExtractLimits());

private:
    [[noreturn]] void fail(const QString &reason) const;

    QString m_archivePath;
    zip *m_zip = nullptr;
};
