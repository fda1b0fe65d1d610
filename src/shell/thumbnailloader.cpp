#include "shell/thumbnailloader.h"

#include "apk/publish.h"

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
    m_checker = &PhotoPublish::conversionProblem;
}

ThumbnailLoader::~ThumbnailLoader()
{
    {
        QMutexLocker lock(&m_mutex);
        m_queue.clear();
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
        if (!m_queue.isEmpty() && !m_active) {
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
        if (m_queue.isEmpty() && m_reading.isEmpty())
            return;
        m_queue.clear();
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
    return !m_queue.isEmpty() || !m_reading.isEmpty();
}

int ThumbnailLoader::total() const
{
    QMutexLocker lock(&m_mutex);
    return m_done + int(m_queue.size() + m_reading.size());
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
    while (m_workers < allowedWorkers() && m_workers < m_queue.size()) {
        ++m_workers;
        m_pool.start([this] { work(); });
    }
}

void ThumbnailLoader::work()
{
    for (;;) {
        QString path;
        {
            QMutexLocker lock(&m_mutex);
            if (m_queue.isEmpty() || m_workers > allowedWorkers()) {
                --m_workers;
                return;
            }
            path = m_queue.takeFirst();
            m_reading.insert(path);
        }
        QString error;
        const QImage picture = m_reader(path, &error);
        // The header is read again, also for a picture from the cache: the
        // photo's size and kind tell whether the build takes it.
        const QString refusal = m_checker ? m_checker(path) : QString();
        // Handed to the window's thread; dropped there if this loader is gone.
        QMetaObject::invokeMethod(
            this, [this, path, picture, error, refusal] { deliver(path, picture, error, refusal); },
            Qt::QueuedConnection);
    }
}

void ThumbnailLoader::deliver(const QString &path, const QImage &picture, const QString &error, const QString &refusal)
{
    {
        QMutexLocker lock(&m_mutex);
        m_reading.remove(path);
    }
    ++m_done;
    Q_EMIT loaded(path, picture, error, refusal);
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
