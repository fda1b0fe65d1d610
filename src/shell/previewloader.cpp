#include "shell/previewloader.h"

PreviewLoader::PreviewLoader(Reader reader, QObject *parent) : QObject(parent), m_reader(std::move(reader))
{
    m_pool.setMaxThreadCount(1);
    // The thread stays for the next click instead of being made anew.
    m_pool.setExpiryTimeout(-1);
}

PreviewLoader::~PreviewLoader()
{
    m_pool.waitForDone();
}

void PreviewLoader::request(const QString &path, bool changed)
{
    if (changed && m_reading)
        m_stale = true;
    m_wanted = path;
    if (!m_reading && !m_wanted.isEmpty())
        startReading();
}

void PreviewLoader::startReading()
{
    if (!m_reading) {
        m_reading = true;
        Q_EMIT readingChanged(true);
    }
    m_stale = false;
    const QString path = m_wanted;
    m_pool.start([this, path] {
        QString error;
        const QImage image = m_reader(path, &error);
        // Delivered on the window's thread; dropped with this object.
        QMetaObject::invokeMethod(
            this, [this, path, image, error] { readDone(path, image, error); }, Qt::QueuedConnection);
    });
}

void PreviewLoader::readDone(const QString &path, const QImage &image, const QString &error)
{
    // Another photo is wanted now, or this one changed while it was read.
    if (!m_wanted.isEmpty() && (path != m_wanted || m_stale)) {
        startReading();
        return;
    }
    m_reading = false;
    Q_EMIT readingChanged(false);
    if (path == m_wanted) {
        m_wanted.clear();
        Q_EMIT loaded(path, image, error);
    }
}
