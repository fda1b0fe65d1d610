#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

/**
 * Reads the photo the preview is to show on a thread of its own, so a
 * click on a large photo never holds up the window. One photo is read at a
 * time; the newest request wins: a photo asked for while another is read
 * is read next, and what was read meanwhile for a photo no longer wanted
 * is dropped, not handed over.
 */
class PreviewLoader : public QObject
{
    Q_OBJECT
public:
    /** Reads one photo at full size; a null image and the reason in error when it cannot. */
    using Reader = std::function<QImage(const QString &path, QString *error)>;

    explicit PreviewLoader(Reader reader, QObject *parent = nullptr);
    /** Waits for the photo being read (its reading is bounded by the photo's memory budget). */
    ~PreviewLoader() override;

    /**
     * path is the photo to show from now on; an empty path wants none.
     * Asking again for the wanted photo does nothing, unless changed says
     * that its file changed since: a reading under way is then not handed
     * over, and the photo is read again.
     */
    void request(const QString &path, bool changed = false);
    /** The photo asked for and not yet handed over; empty when none. */
    QString wanted() const { return m_wanted; }
    /** Tests read with reader instead of the photo's decoder. */
    void setReader(Reader reader) { m_reader = std::move(reader); }
    /** True while a photo is read (also one no longer wanted). */
    bool isReading() const { return m_reading; }

Q_SIGNALS:
    /** The wanted photo, or a null image and why it cannot be read. */
    void loaded(const QString &path, const QImage &image, const QString &error);
    /** A photo began to be read, or the reading ended with none waiting. */
    void readingChanged(bool reading);

private:
    void startReading();
    void readDone(const QString &path, const QImage &image, const QString &error);

    Reader m_reader;
    QThreadPool m_pool;
    QString m_wanted;
    bool m_reading = false;
    // The photo being read has changed since its reading began.
    bool m_stale = false;
};
