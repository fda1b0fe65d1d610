#include "shell/thumbnailloader.h"

#include "apk/conversioncache.h"
#include "apk/publish.h"
#include "project/wallpapergeometry.h"
#include "util/imageio.h"

#include <QMutexLocker>
#include <QThread>

ThumbnailLoader::ThumbnailLoader(const QSize &box, QObject *parent) : QObject(parent), m_box(box)
{
    // Threads of their own: Qt's painter fills large areas on the global
    // pool, so thumbnails read there would hold up the window's repaints.
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    m_reader = [this](const QString &path, QString *error) {
        return readCachedThumbnail(m_cache, path, m_box, error, m_readBudget.get());
    };
    // Subjects and the count of a progressive photo's scans are kept by the photo.
    m_conversions = std::make_unique<ConversionCache>();
    m_checker = [this](const QString &path) { return PhotoPublish::conversionProblem(path, m_conversions.get()); };
    m_subjectFinder = [this](const QString &path, const SubjectCache::Decoder &decode, QString *error) {
        return SubjectCache::photoSubjects(*m_conversions, path, decode, error);
    };
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
        m_subjectQueue.clear();
        m_subjectsWithPicture.clear();
    }
    m_pool.waitForDone();
}

void ThumbnailLoader::setQueue(const QStringList &paths)
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
        QSet<QString> seen;
        for (const QString &path : paths) {
            if (!m_reading.contains(path) && !seen.contains(path)) {
                seen.insert(path);
                m_queue << path;
            }
        }
        // Subjects wanted of a photo whose thumbnail waits are found with
        // it; those of a photo no longer waiting, on their own.
        for (auto wanted = m_subjectsWithPicture.begin(); wanted != m_subjectsWithPicture.end();) {
            if (seen.contains(*wanted)) {
                ++wanted;
            } else {
                m_subjectQueue << *wanted;
                wanted = m_subjectsWithPicture.erase(wanted);
            }
        }
        for (auto wanted = m_subjectQueue.begin(); wanted != m_subjectQueue.end();) {
            if (seen.contains(*wanted)) {
                m_subjectsWithPicture.insert(*wanted);
                wanted = m_subjectQueue.erase(wanted);
            } else {
                ++wanted;
            }
        }
    }
    startRound();
}

void ThumbnailLoader::setSubjectQueue(const QStringList &paths)
{
    {
        QMutexLocker lock(&m_mutex);
        m_subjectQueue.clear();
        m_subjectsWithPicture.clear();
        const QSet<QString> queued(m_queue.cbegin(), m_queue.cend());
        QSet<QString> seen;
        for (const QString &path : paths) {
            if (m_findingSubjects.contains(path) || seen.contains(path))
                continue;
            seen.insert(path);
            if (queued.contains(path))
                m_subjectsWithPicture.insert(path);
            else
                m_subjectQueue << path;
        }
    }
    startRound();
}

QStringList ThumbnailLoader::subjectsWaiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_subjectQueue + QStringList(m_subjectsWithPicture.cbegin(), m_subjectsWithPicture.cend());
}

bool ThumbnailLoader::isReadingPictures() const
{
    QMutexLocker lock(&m_mutex);
    return !m_queue.isEmpty() || !m_reading.isEmpty();
}

void ThumbnailLoader::startRound()
{
    {
        QMutexLocker lock(&m_mutex);
        if ((!m_queue.isEmpty() || !m_subjectQueue.isEmpty()) && !m_active) {
            m_active = true;
            m_cancelled = false;
            m_done = 0;
        }
    }
    startWorkers();
    if (m_active)
        Q_EMIT progress(m_done, total());
    finishWhenIdle();
}

void ThumbnailLoader::prioritise(const QStringList &paths)
{
    QMutexLocker lock(&m_mutex);
    QStringList first;
    for (const QString &path : paths) {
        if (m_queue.removeOne(path))
            first << path;
    }
    m_queue = first + m_queue;
}

void ThumbnailLoader::cancel()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_queue.isEmpty() && m_subjectQueue.isEmpty() && m_inFlight == 0)
            return;
        m_queue.clear();
        m_subjectQueue.clear();
        m_subjectsWithPicture.clear();
    }
    m_cancelled = true;
    Q_EMIT progress(m_done, total());
    finishWhenIdle();
}

QStringList ThumbnailLoader::waiting() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue;
}

bool ThumbnailLoader::isLoading() const
{
    QMutexLocker lock(&m_mutex);
    return !m_queue.isEmpty() || !m_subjectQueue.isEmpty() || m_inFlight > 0;
}

int ThumbnailLoader::total() const
{
    QMutexLocker lock(&m_mutex);
    return m_done + int(m_queue.size() + m_subjectQueue.size()) + m_inFlight;
}

void ThumbnailLoader::setYielding(bool yielding)
{
    {
        QMutexLocker lock(&m_mutex);
        m_yielding = yielding;
    }
    if (!yielding)
        startWorkers();
}

int ThumbnailLoader::allowedWorkers() const
{
    return m_yielding ? qMax(1, m_pool.maxThreadCount() - 1) : m_pool.maxThreadCount();
}

void ThumbnailLoader::startWorkers()
{
    QMutexLocker lock(&m_mutex);
    while (m_workers < allowedWorkers() && m_workers < m_queue.size() + m_subjectQueue.size()) {
        ++m_workers;
        m_pool.start([this] { work(); });
    }
}

void ThumbnailLoader::work()
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            if ((m_queue.isEmpty() && m_subjectQueue.isEmpty()) || m_workers > allowedWorkers()) {
                --m_workers;
                return;
            }
            // The thumbnails first: they are what the user looks at.
            if (!m_queue.isEmpty()) {
                job.path = m_queue.takeFirst();
                job.picture = true;
                job.subjects = m_subjectsWithPicture.remove(job.path);
                m_reading.insert(job.path);
            } else {
                job.path = m_subjectQueue.takeFirst();
                job.subjects = true;
            }
            if (job.subjects)
                m_findingSubjects.insert(job.path);
            ++m_inFlight;
        }
        Result result;
        Job rest = job;
        const auto pictureRead = [this, &rest](const Result &picture) {
            rest.picture = false;
            QMetaObject::invokeMethod(
                this, [this, path = rest.path, picture] { deliverPicture(path, picture); }, Qt::QueuedConnection);
        };
        run(job, &result, pictureRead);
        // Handed to the window's thread; dropped there if this loader is gone.
        QMetaObject::invokeMethod(
            this, [this, rest, result] { deliver(rest, result); }, Qt::QueuedConnection);
    }
}

void ThumbnailLoader::run(const Job &job, Result *result, const std::function<void(const Result &)> &pictureRead)
{
    // The picture for the list, from decoded when that serves; the header is
    // read again, also for a picture from the cache: the photo's size and
    // kind tell whether the build takes it.
    const auto readPicture = [this, &job](const QImage &decoded, const ThumbnailCache::Stamp &stamp, Result *read) {
        read->picture = m_readsCache && !decoded.isNull() ? thumbnailFrom(job.path, decoded, stamp) : QImage();
        if (read->picture.isNull())
            read->picture = m_reader(job.path, &read->error);
        read->refusal = m_checker ? m_checker(job.path) : QString();
    };
    bool pictureDone = false;
    if (job.subjects) {
        // The photo decoded at the size detection asks for, when the
        // subjects were not kept: the thumbnail is made from it rather than
        // decoded again, and shown while the faces are looked for.
        const SubjectCache::Decoder decode = [&](const QSize &box, QString *error) {
            const ThumbnailCache::Stamp stamp = ThumbnailCache::stampOf(job.path);
            const QImage decoded = readThumbnail(job.path, box, error, m_readBudget.get());
            if (job.picture) {
                Result picture;
                readPicture(decoded, stamp, &picture);
                pictureRead(picture);
                pictureDone = true;
            }
            return decoded;
        };
        result->subjects = m_subjectFinder(job.path, decode, &result->subjectError);
        // Read from the header, as the build and the phone view read it.
        result->photoSize = wallpaperSourceSize(job.path);
    }
    if (job.picture && !pictureDone)
        readPicture(QImage(), ThumbnailCache::Stamp(), result);
}

void ThumbnailLoader::deliverPicture(const QString &path, const Result &result)
{
    {
        QMutexLocker lock(&m_mutex);
        m_reading.remove(path);
    }
    Q_EMIT loaded(path, result.picture, result.error, result.refusal);
}

QImage ThumbnailLoader::thumbnailFrom(const QString &path, const QImage &decoded, const ThumbnailCache::Stamp &stamp)
{
    const ThumbnailCache::Flavour flavour = ThumbnailCache::flavourFor(m_box);
    const int edge = ThumbnailCache::edge(flavour);
    QImage picture;
    if (decoded.width() >= edge || decoded.height() >= edge) {
        picture = decoded.width() > edge || decoded.height() > edge
            ? decoded.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : decoded;
        // Kept as a thumbnail read for the list is kept, for the next start
        // and the desktop's other programs.
        if (stamp.isValid() && m_cache.find(path, flavour).isNull())
            m_cache.store(path, picture, flavour, stamp);
    } else if (decoded.size() == wallpaperSourceSize(path)) {
        // A photo smaller than the cache's pictures, decoded whole: quick to
        // read again, and not kept.
        picture = decoded;
    } else {
        // Detection looked at a picture smaller than the thumbnail needs.
        return {};
    }
    if (picture.width() > m_box.width() || picture.height() > m_box.height())
        picture = picture.scaled(m_box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

void ThumbnailLoader::deliver(const Job &job, const Result &result)
{
    {
        QMutexLocker lock(&m_mutex);
        if (job.picture)
            m_reading.remove(job.path);
        if (job.subjects)
            m_findingSubjects.remove(job.path);
        --m_inFlight;
    }
    ++m_done;
    if (job.picture)
        Q_EMIT loaded(job.path, result.picture, result.error, result.refusal);
    if (job.subjects)
        Q_EMIT subjectsFound(job.path, result.subjects, result.photoSize, result.subjectError);
    Q_EMIT progress(m_done, total());
    finishWhenIdle();
}

void ThumbnailLoader::finishWhenIdle()
{
    if (!m_active || isLoading())
        return;
    m_active = false;
    Q_EMIT finished(m_cancelled);
}
