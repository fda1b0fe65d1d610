#pragma once

#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QImage;
class QTimer;
class ImageView;
class PreviewLoader;
class ZoomBar;

/**
 * The photo in the window's preview and its zoom. The selected photo is
 * read on the preview loader's thread; while it is read, the photo shown
 * before stays a moment, so a quick read does not flicker, and then the
 * window shows that it is opening. A photo that could not be read is not
 * read again until its file changes. Photos open whole (fitted into the
 * preview) at the start and in each wallpaper opened; the zoom the user
 * then chooses is kept for the next photo: a fit (whole photo, width,
 * height, actual pixels) is applied to it anew, any other zoom is kept as a
 * percentage of the photo's print size.
 */
class PreviewControl : public QObject
{
    Q_OBJECT
public:
    PreviewControl(ImageView *preview, ZoomBar *zoomBar, QObject *parent = nullptr);

    /** What the preview area shows for the selected photo's file. */
    enum class Shown {
        /** The photo (or, for a moment, the photo shown before). */
        Photo,
        /** It is being read: the window says so. */
        Opening,
        /** It could not be read, and its file has not changed since. */
        Unreadable,
    };
    /** The file at path (which exists) is selected; why it cannot be shown goes to reason. */
    Shown show(const QString &path, QString *reason);
    /** Only path (empty: nothing) is selected: a photo read for another is not waited for. */
    void keepOnly(const QString &path);
    /** The file at path was written (an edit saved): read again, the version shown until it arrives. */
    void reread(const QString &path);
    /** The selected photo is still being read. */
    bool isOpening() const;
    PreviewLoader *loader() const { return m_loader; }

    /** The zoom the user chose, in percent of the photo's print size. */
    double oldZoom() const { return m_oldZoom; }
    void setZoom(double physicalZoom);
    /** Carries out a zoom command; a fit (keepsFitting) is applied again to the next photo. */
    void zoom(const std::function<void()> &step, bool keepsFitting);
    /** The next photo opens whole, and so do those after it until the user zooms (another wallpaper was opened). */
    void openWhole();

Q_SIGNALS:
    /** The photo arrived, could not be read, or the moment of the photo before ran out. */
    void changed();

private:
    void photoRead(const QString &path, const QImage &image, const QString &error);
    void takeZoom();

    ImageView *m_preview;
    ZoomBar *m_zoomBar;
    PreviewLoader *m_loader;
    // While it runs, the photo shown before stays; then the window says the photo is opening.
    QTimer *m_opening;
    // The user's zoom, read from the view a moment after a zoom by hand.
    QTimer *m_takeZoom;
    double m_oldZoom = 100;
    // The fit last chosen, which the next photo gets too; none once a zoom
    // by steps or by hand is chosen.
    std::function<void()> m_fit;
    // The file version (path, time, size) of the photo asked for.
    QString m_wantedVersion;
    // The file version of a photo that could not be read, and why.
    QPair<QString, QString> m_unreadable;
};
