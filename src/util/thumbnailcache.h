#pragma once

#include "util/privatefolder.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

/**
 * The thumbnail cache that file managers and photo tools of the desktop
 * share, laid out as the freedesktop Thumbnail Managing Standard says:
 * $XDG_CACHE_HOME/thumbnails/normal (pictures of at most 128 pixels a side)
 * and .../large (256), each entry a PNG named by the MD5 of the photo's
 * file URI, holding the URI, the photo's modification time and its size in
 * the text keys Thumb::URI, Thumb::MTime and Thumb::Size.
 *
 * An entry is used only when it names this photo and its time and size
 * match the photo now; one that is stale, damaged, another photo's, too
 * large, or anything but a regular file of this user is ignored and
 * replaced by the next store(). Entries are written beside their place and
 * renamed into it with mode 0600, the folders are made private (0700), and
 * all of it goes through folders opened one at a time without following a
 * link: a link in the way makes the cache unusable, never followed.
 *
 * One cache may be used from several threads at once.
 */
class MemoryBudget;

class ThumbnailCache
{
public:
    enum Flavour { Normal, Large };
    /** The longest side of a flavour's pictures: 128 or 256. */
    static int edge(Flavour flavour) { return flavour == Large ? 256 : 128; }
    /** The smallest flavour whose pictures cover box. */
    static Flavour flavourFor(const QSize &box);

    /** The cache in base's "thumbnails" folder; the user's cache folder when base is empty. */
    explicit ThumbnailCache(const QString &base = QString());
    ThumbnailCache(const ThumbnailCache &) = delete;
    ThumbnailCache &operator=(const ThumbnailCache &) = delete;

    /** The photo's URI as entries name it ("file:///home/jens/photos/me.png", escaped). */
    static QByteArray uriOf(const QString &path);
    /** The name of the photo's entry: the MD5 of its URI in lower-case hex, and ".png". */
    static QByteArray entryName(const QString &path);

    /** What an entry records of its photo: the modification time (whole seconds) and size. */
    struct Stamp
    {
        qint64 mtime = -1;
        qint64 size = -1;
        bool isValid() const { return mtime >= 0 && size >= 0; }
    };
    /** The photo's stamp now; invalid when it cannot be looked at. */
    static Stamp stampOf(const QString &path);

    /** The folder of flavour's entries, with a trailing separator. */
    QString folder(Flavour flavour) const;

    /** The cached picture of the photo at path, or a null image when there is no fresh, sound entry. */
    QImage find(const QString &path, Flavour flavour) const;
    /**
     * Keeps picture (at most edge(flavour) a side) as the entry of the photo
     * at path, stamped with photoStamp, the photo's time and size (taken before the photo was read, so a photo changed
     * meanwhile gets a stale entry, never a wrong fresh one). False, with the
     * reason in error, when it cannot be written.
     */
    bool store(const QString &path, const QImage &picture, Flavour flavour, const Stamp &photoStamp,
        QString *error = nullptr) const;

private:
    int folderFd(Flavour flavour) const;

    QString m_base;
    mutable QMutex m_mutex;
    mutable PrivateFolder m_folders[2];
    mutable bool m_opened[2] = { false, false };
};

/**
 * A photo's thumbnail fitting box, through cache: a fresh entry of the
 * flavour that covers box is scaled to fit; otherwise the photo is decoded
 * at a reduced scale (readThumbnail) to that flavour's size, kept in the
 * cache, and scaled to fit. A photo no larger than the flavour is decoded
 * as it is and not kept. A null image and the reason naming the file in
 * error when the photo cannot be read. With shared, a decoding takes its
 * share of that budget (PhotoFile::read()).
 */
QImage readCachedThumbnail(const ThumbnailCache &cache, const QString &path, const QSize &box, QString *error = nullptr,
    MemoryBudget *shared = nullptr);

/**
 * True when data is a PNG whose declared size fits edge a side and whose
 * compressed parts inflate to no more than that size needs (the pixels) or
 * a short text: checked before the picture is decoded, so an entry that
 * would inflate to a gigabyte is refused after a few hundred kilobytes.
 */
bool isBoundedThumbnailPng(QByteArrayView data, int edge);
