#pragma once

#include "apk/subjectcache.h"
#include "project/framingproposal.h"
#include "util/thumbnailcache.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(PhotoSubjects)

/**
 * Reads the thumbnails of a list of photos on threads of its own, through
 * the desktop's thumbnail cache, and hands each to the window's thread as
 * it arrives (loaded()), with the count so far (progress()). The photos
 * waiting are a queue that the list reorders as it is scrolled (the photos
 * on screen first) and replaces when its photos change; cancel() drops
 * what waits. Nothing here blocks the window's thread. With each picture
 * comes the build's judgement of the photo, so that a photo the build
 * would refuse is known as soon as its thumbnail is.
 *
 * Where the window proposes framings, the photos it names also have their
 * subjects (faces, salient region) found here, from the conversion cache
 * when it holds them for the photo's content, else looked for and kept
 * there: with the thumbnail, from the same decode where the photo must be
 * decoded anyway, or on their own after the thumbnails (subjectsFound()).
 * Without such photos, nothing is looked for.
 */
class MemoryBudget;

class ThumbnailLoader : public QObject
{
    Q_OBJECT
public:
    /** Reads one photo's thumbnail; a null image and the reason in error when it cannot. */
    using Reader = std::function<QImage(const QString &path, QString *error)>;
    /** Why the build would refuse a photo (the reason and what to do), or an empty text. */
    using Checker = std::function<QString(const QString &path)>;
    /** Finds a photo's subjects, decoding it with decode; error says why it could not be read. */
    using SubjectFinder =
        std::function<PhotoSubjects(const QString &path, const SubjectCache::Decoder &decode, QString *error)>;

    /** Thumbnails fit box. */
    explicit ThumbnailLoader(const QSize &box, QObject *parent = nullptr);
    /** Drops what waits and waits for the photos being read. */
    ~ThumbnailLoader() override;

    /**
     * From now on these photos, in this order, are the ones to read: those
     * waiting that are not among them are dropped. A photo being read is not
     * read twice.
     */
    void setQueue(const QStringList &paths);
    /** These photos of the queue go first, in this order. */
    void prioritise(const QStringList &paths);
    /**
     * From now on the subjects of these photos are wanted, and no others':
     * each is found as its thumbnail is read when that waits, else on its
     * own after the thumbnails. A photo whose subjects are being found is
     * not looked at twice.
     */
    void setSubjectQueue(const QStringList &paths);
    /** The photos whose subjects are still to be found, in no particular order. */
    QStringList subjectsWaiting() const;
    /** True while thumbnails wait or are read (not only subjects). */
    bool isReadingPictures() const;
    /** Drops every photo waiting; those being read are handed over when done, then finished(true). */
    void cancel();
    /** True while photos wait or are read. */
    bool isLoading() const;
    /** The photos still to be read, the next one first. */
    QStringList waiting() const;
    /** Photos handed over in this round of loading, and all of the round's photos. */
    int done() const { return m_done; }
    int total() const;
    /** The threads that read at once. */
    int threadCount() const { return m_pool.maxThreadCount(); }
    /**
     * While yielding, one thread fewer reads (never none), so that a photo
     * the user waits for (the preview's) is read on a core of its own.
     */
    void setYielding(bool yielding);
    /** Tests read with reader instead of the cache and the photo's decoder. */
    void setReader(Reader reader)
    {
        m_reader = std::move(reader);
        m_readsCache = false;
    }
    /**
     * The budget the pictures' decoding shares with the window's other
     * reads (the preview); set before the first queue.
     */
    void setReadBudget(std::shared_ptr<MemoryBudget> budget) { m_readBudget = std::move(budget); }
    /** Tests find subjects with finder instead of the conversion cache and the detector. */
    void setSubjectFinder(SubjectFinder finder) { m_subjectFinder = std::move(finder); }
    /** Tests judge photos with checker instead of the build's own rule. */
    void setChecker(Checker checker) { m_checker = std::move(checker); }
    /** Waits until no photo is being read (no photo waits after cancel()). */
    void waitForIdle() { m_pool.waitForDone(); }

Q_SIGNALS:
    /**
     * A photo's thumbnail, or a null one and why it cannot be read; refusal
     * says why the build would refuse the photo (empty when it would not),
     * judged from its header as the thumbnail is read.
     */
    void loaded(const QString &path, const QImage &picture, const QString &error, const QString &refusal);
    /**
     * The subjects of the photo at path and its size as the build sees it
     * (turned by its orientation); empty subjects and why in error when it
     * could not be read.
     */
    void subjectsFound(
        const QString &path, const PhotoSubjects &subjects, const QSize &photoSize, const QString &error);
    void progress(int done, int total);
    /** Nothing waits or is read any more; cancelled when cancel() ended it. */
    void finished(bool cancelled);

private:
    /** One photo taken from the queues: its thumbnail, its subjects or both. */
    struct Job
    {
        QString path;
        bool picture = false;
        bool subjects = false;
    };
    /** What a job hands to the window's thread. */
    struct Result
    {
        QImage picture;
        QString error;
        QString refusal;
        PhotoSubjects subjects;
        QSize photoSize;
        QString subjectError;
    };
    /** A round of loading starts when something waits; m_mutex not held. */
    void startRound();
    /** The thumbnail of job's photo, from decoded (the detection's decode) when that serves. */
    QImage thumbnailFrom(const QString &path, const QImage &decoded, const ThumbnailCache::Stamp &stamp);
    /**
     * Does job. A picture read with the subjects is handed to pictureRead
     * (picture, error and refusal set) as soon as it is made, before the
     * faces are looked for; result then holds the subjects alone.
     */
    void run(const Job &job, Result *result, const std::function<void(const Result &)> &pictureRead);
    void startWorkers();
    /** The threads that may read now; m_mutex held. */
    int allowedWorkers() const;
    void work();
    void deliver(const Job &job, const Result &result);
    /** The picture of a job that goes on to find the photo's subjects. */
    void deliverPicture(const QString &path, const Result &result);
    void finishWhenIdle();

    QSize m_box;
    ThumbnailCache m_cache;
    Reader m_reader;
    /** False once a test reads with a reader of its own. */
    bool m_readsCache = true;
    SubjectFinder m_subjectFinder;
    /** Where the photos' subjects and counts of scans are kept. */
    std::unique_ptr<ConversionCache> m_conversions;
    std::shared_ptr<MemoryBudget> m_readBudget;
    Checker m_checker;
    QThreadPool m_pool;
    mutable QMutex m_mutex;
    // Guarded by m_mutex:
    QStringList m_queue;
    QSet<QString> m_reading;
    /** Photos whose subjects alone are wanted, and those wanted with their thumbnail (in m_queue). */
    QStringList m_subjectQueue;
    QSet<QString> m_subjectsWithPicture;
    QSet<QString> m_findingSubjects;
    int m_inFlight = 0;
    int m_workers = 0;
    bool m_yielding = false;
    // The window's thread only:
    int m_done = 0;
    bool m_cancelled = false;
    bool m_active = false;
};
