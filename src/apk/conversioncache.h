#pragma once

#include "util/privatefolder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class QFile;

/**
 * Photos as earlier builds converted them, kept in a private folder of the
 * user's cache folder ("lumra/Quillora/conversions", opened as the scratch
 * folder is: one folder at a time, never through a link, mode 0700), so a
 * rebuild converts only the photos that changed.
 *
 * An entry is found by its key: a digest of the photo's content and of the
 * conversion's rule and settings, so an edited photo, or a conversion that
 * changed, finds nothing. Each entry carries its key, its length and a
 * MAC of both and the converted photo, keyed by a secret of the user's
 * kept in the private data folder ("lumra/Quillora/conversions/secret"),
 * and is checked against all three before it is used: a damaged entry, one
 * put in another's place, one made by anyone without the user's secret
 * (however consistent), one whose header declares more than a converted
 * photo can be (refused before the photo is read), or anything but a
 * regular file of this user is never shipped but converted again and
 * replaced. Without the secret (the data folder cannot be had) there is no
 * cache. The folder is kept under a bound: the entries used least
 * recently go first.
 *
 * One cache may be used from several threads at once; several processes
 * may share the folder.
 */
class ConversionCache
{
public:
    /** About 2 GB: a few hundred wallpapers' photos. */
    static constexpr qint64 kDefaultBound = qint64(2) << 30;

    /** The cache in the user's cache folder, or in folder (made private) when given. */
    explicit ConversionCache(const QString &folder = QString(), qint64 bound = kDefaultBound);

    bool isValid() const { return m_folder.isValid(); }
    /** Why the folder could not be opened. */
    QString errorString() const { return m_folder.errorString(); }
    /** The folder, with a trailing separator. */
    QString path() const { return m_folder.path(); }

    /**
     * The key of the photo at path converted by rule (the conversion's rule
     * and settings, in words that change when they do): empty when the
     * photo cannot be read.
     *
     * The photo's content digest is remembered by the file's stamp (its
     * device, inode, size, and times of modification and of change to the
     * nanosecond): in memory for this run, and as an entry of this cache for
     * the next, so an unchanged photo is not read whole again to find what
     * was kept for it. A file written while it is read is not remembered.
     */
    QByteArray keyOf(const QString &path, const QByteArray &rule) const;

    /** Forgets the digests remembered in memory, as a new run starts with none. */
    static void forgetRememberedDigests();

    /**
     * What the system says of the open file that changes whenever its
     * content can have: its device and inode, its size, and its times of
     * modification and of change to the nanosecond (the change time follows
     * every write and cannot be set back). Empty when the system does not say.
     */
    static QByteArray stampOf(const QFile &file);
    /**
     * What find gives of the open file, kept under what (a word and its
     * version) by the file's stamp: read back, checked as every entry is,
     * while the file is unchanged; else found and kept, unless find gives
     * nothing or the file changed while it looked.
     */
    QByteArray keptByStamp(const QFile &file, QByteArrayView what, const std::function<QByteArray()> &find) const;

    /** Writes the converted photo kept for key to target; false when none is kept or it is not sound. */
    bool fetch(const QByteArray &key, const QString &target) const;
    /** The entry kept for key, in kept: as fetch() without a file, for small entries read in place. */
    bool fetchBytes(const QByteArray &key, QByteArray *kept) const;
    /** Keeps the converted photo at converted for key; false when it cannot. */
    bool store(const QByteArray &key, const QString &converted) const;
    /** Keeps bytes for key: as store() for small entries made in memory. */
    bool storeBytes(const QByteArray &key, const QByteArray &bytes) const;
    /** Removes the entries used least recently until the rest fit the bound. */
    void trim() const;

private:
    QByteArray m_secret;
    PrivateFolder m_folder;
    qint64 m_bound;
};
