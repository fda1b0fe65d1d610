#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

/**
 * An open handle to a folder that holds the user's private files (the
 * scratch folder, the folder of the signing key), reached from one of the
 * user's own base folders (the cache or data folder) through folders that
 * no other user can change.
 *
 * Opening it checks the base folder and every folder above it (owned by the
 * user or the system, and not open for others to change, unless only each
 * owner may remove their own entries, as in /tmp), then makes or opens each
 * folder below the base one at a time relative to the one above: each must
 * be a real folder of this user; what others could change is made private
 * first (the last folder gets mode 0700). A link on the way is never
 * followed: the user's own link is removed as a link and a real folder
 * made in its place when replaceLinks is set, and refused otherwise.
 *
 * Work inside it goes through fd() (openat, mkdirat, unlinkat ...), which
 * stays this folder whatever happens to its path later.
 */
class PrivateFolder
{
public:
    PrivateFolder() = default;
    PrivateFolder(const QString &base, const QStringList &below, bool replaceLinks);
    ~PrivateFolder();
    PrivateFolder(PrivateFolder &&other) noexcept;
    PrivateFolder &operator=(PrivateFolder &&other) noexcept;
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    bool isValid() const { return m_fd >= 0; }
    /** The open folder; -1 when it could not be opened. */
    int fd() const { return m_fd; }
    /** Its path, with the base folder's links resolved and a trailing separator. */
    QString path() const { return m_path; }
    /** Why it could not be opened, naming the folder at fault. */
    QString errorString() const { return m_error; }

private:
    /** Makes the missing parts of base and returns its path with links resolved; empty when it fails. */
    QString makeBaseFolder(const QString &base);
    /** True when no folder from the root down to resolved lets others change what it holds. */
    bool checkOnlyUserCanChange(const QString &resolved);
    /**
     * Opens, or makes, the folder name in the folder open as folderFd
     * (path names it in messages), removing the user's own link in its
     * place when replaceLinks is set: the child's handle, or -1.
     */
    int openChildFolder(int folderFd, const QString &name, const QString &path, bool replaceLinks);
    /**
     * Checks that the folder open as fd is a folder of this user and takes
     * from others what would let them change it (the last one gets 0700);
     * closes fd when it fails.
     */
    bool checkOpenedAndRestrict(int fd, const QString &path, bool last);
    bool fail(const QString &folder, const QString &reason);

    int m_fd = -1;
    QString m_path;
    QString m_error;
};

/**
 * A lock on one entry of a folder, held as a lock file beside it
 * ("build-Ab3x.lock" for "build-Ab3x"): an advisory lock on the file, which
 * ends with the process that holds it, however it ends. The lock file is
 * reached through the folder's handle and never through a link.
 */
class EntryLock
{
public:
    EntryLock() = default;
    ~EntryLock();
    EntryLock(EntryLock &&other) noexcept;
    EntryLock &operator=(EntryLock &&other) noexcept;
    EntryLock(const EntryLock &) = delete;
    EntryLock &operator=(const EntryLock &) = delete;

    /**
     * Makes the lock file lockName in the folder open as folderFd and takes
     * it: only when no such file exists yet, so a name taken this way is
     * this process's alone. errorNumber gets the system's reason when false.
     */
    bool create(int folderFd, const QByteArray &lockName, int *errorNumber = nullptr);
    /**
     * Takes the lock file lockName, existing or not: false while a running
     * process holds it.
     */
    bool take(int folderFd, const QByteArray &lockName);
    bool isHeld() const { return m_fd >= 0; }
    /** Removes the lock file while it is still held, then lets it go. */
    void removeAndRelease();

private:
    bool lockAndCheck(int fd);

    int m_folderFd = -1;
    QByteArray m_name;
    int m_fd = -1;
};

/**
 * Reads the entry name of the folder open as folderFd whole into data: only
 * a regular file of this user, never through a link, at most maxBytes long
 * (opened without waiting, so a named pipe cannot block). False when it is
 * missing, anything else, or cannot be read.
 */
bool readFolderEntry(int folderFd, const QByteArray &name, qint64 maxBytes, QByteArray *data);

/**
 * Writes data as the entry name of the folder open as folderFd: into a new
 * file of mode 0600 beside it, which is then renamed over name, so a reader
 * sees the old entry or the new one whole and a link of that name is
 * replaced, never followed. False, with the system's reason in error, when
 * it cannot be written; nothing is left behind then.
 */
bool writeFolderEntry(int folderFd, const QByteArray &name, const QByteArray &data, QString *error = nullptr);
