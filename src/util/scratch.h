#pragma once

#include <QString>

#include <memory>

class QFile;
class QLockFile;

/*
 * The scratch folder (GetScratchFolder()) is the user's own: made with mode
 * 0700 and refused when someone else owns it or when it is not a real
 * folder. Every user of it (a build, an editor history, an install, a
 * settings copy of quillora-build) works in a folder of its own inside it,
 * held by a lock file beside that folder ("build-Ab3x" and
 * "build-Ab3x.lock") for as long as it is used. Start-up removes what no
 * running copy of the program or of quillora-build holds.
 */

/**
 * Makes sure the scratch folder exists as a folder of this user with mode
 * 0700 and returns it (with a trailing separator). A link in its place is
 * removed as a link and a real folder made; a folder of another user, or
 * one that cannot be made, gives an empty result and the reason.
 */
QString OpenScratchFolder(QString *reason = nullptr);

/**
 * Removes everything in the scratch folder that no running copy holds: the
 * folders whose lock file is free (their process has ended) and every loose
 * entry. Links are removed as links. Returns the number of entries removed.
 */
int CleanScratchFolder();

/**
 * Opens path as a new file for writing: the file must not exist, and a link
 * of that name is never followed (the open fails instead).
 */
bool OpenNewFile(QFile &file);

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
    QString m_path;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
};
