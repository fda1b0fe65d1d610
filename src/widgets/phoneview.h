#pragma once

#include "project/wallpapergeometry.h"

#include <QImage>
#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

/**
 * The phone view: one photo as the wallpaper will show it on a phone. On
 * the left the photo as it goes into the wallpaper, with the part the
 * screen shows at the chosen home-screen page lit and the range it slides
 * across the pages outlined; on the right a phone of the chosen screen size
 * showing exactly that part. Below, the sizes in words and whether the
 * photo will look soft. The arithmetic is the wallpaper's own
 * (ComputeWallpaperGeometry).
 */
class TPhoneView : public QWidget
{
    Q_OBJECT
public:
    explicit TPhoneView(QWidget *parent = nullptr);

    /**
     * Shows picture (the photo as read, any size: it is only drawn) for a
     * photo file of sourceSize as the build sees it, framed around focus
     * (fractions of its sides) as the wallpaper frames it. A null picture
     * shows the hint to select a photo.
     */
    void setPhoto(const QImage &picture, const QSize &sourceSize, const QPointF &focus = QPointF(0.5, 0.5));
    void clearPhoto();

    QSize screenSize() const;
    /** Chooses a screen of CommonPhoneScreens() by its size; others are ignored. */
    void setScreenSize(const QSize &size);
    /** The home-screen page, 0 (first) to 1 (last); 0.5 at start. */
    double pageOffset() const;
    void setPageOffset(double offset);

    const WallpaperGeometry &wallpaperGeometry() const { return m_geometry; }
    /** The text under the picture (sizes, sharpness and why, panning). */
    QString infoText() const;
    /**
     * The tool tip of a thumbnail's softness badge: whether the photo itself
     * or the wallpaper's pixel cap makes it soft on the geometry's screen.
     * Empty for a photo that stays sharp.
     */
    static QString softBadgeText(const WallpaperGeometry &geometry);

Q_SIGNALS:
    /** The user chose another screen. */
    void screenChanged(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void recompute();
    QRect canvasRect() const;

    QImage m_picture;
    QSize m_sourceSize;
    QPointF m_focus{ 0.5, 0.5 };
    WallpaperGeometry m_geometry;
    QComboBox *cmbPhoneScreen = nullptr;
    QSlider *sldPhonePage = nullptr;
    QLabel *lblPhoneInfo = nullptr;
    QWidget *m_canvasSpace = nullptr;
};
