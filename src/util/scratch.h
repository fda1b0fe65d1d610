#pragma once

#include "util/privatefolder.h"

#include <QString>

class QFile;

/*
 * The scratch folder (getScratchFolder()) is the user's own: every folder
 * from the user's cache folder down to it is a real folder of this user
 * that no one else can change, and the scratch folder itself has mode 0700
 * (see PrivateFolder). Every user of it (a build, an editor history, an
 * install, an export) works in a folder of its own inside it, held by a
 * lock file beside that folder ("build-Ab3x" and "build-Ab3x.lock") for as
 * long as it is used. Start-up removes what no running copy of the program
 * or of quillora-build holds. Cleaning, locking and removing go through the
 * open scratch folder, never through its path, so nothing put at that path
 * later is touched.
 */

/**
 * Makes sure the scratch folder exists as described and returns it (with a
 * trailing separator). A link of the user's own in its place, or in the
 * place of a folder above it below the cache folder, is removed as a link
 * and a real folder made; anything else that is not a private folder of
 * this user gives an empty result and the reason.
 */
QString openScratchFolder(QString *reason = nullptr);

/** The scratch folder, open, as openScratchFolder makes it. */
PrivateFolder openScratchFolderHandle();

/**
 * Removes everything in the scratch folder that no running copy holds: the
 * folders whose lock file is free (their process has ended) and every loose
 * entry. Links are removed as links. Returns the number of entries removed.
 */
int cleanScratchFolder();

/**
 * Opens path as a new file for writing: the file must not exist, and a link
 * of that name is never followed (the open fails instead).
 */
bool openNewFile(QFile &file);

/** A folder of its own in the scratch folder, held while the object lives and removed with it. */
class ScratchArea
{
public:
    /** Makes "kind-XXXXXXXX" in the scratch folder; see isValid(). */
    explicit ScratchArea(const QString &kind);
    ~ScratchArea();
    ScratchArea(const ScratchArea &) = delete;
    ScratchArea &operator=(const ScratchArea &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    /** Why the folder could not be made, naming the folder. */
    QString errorString() const { return m_error; }
    /** The folder, with a trailing separator; empty when not valid. */
    QString path() const { return m_path; }

private:
    PrivateFolder m_scratch;
    EntryLock m_lock;
    QByteArray m_name;
    QString m_path;
    QString m_error;
};
