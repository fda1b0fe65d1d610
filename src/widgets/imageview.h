#pragma once

#include "widgets/imageviewtool.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <vector>

class MemoryBudget;
class QMenu;

/**
 * The view that shows one photo: the main window's preview and the photo
 * editor's canvas. The photo casts a soft shadow and has a thin frame, so its
 * edge shows on a background of its own colour; transparent parts lie on a
 * grey checkerboard.
 *
 * Zoom z is in percent of image pixels: at 100 one image pixel covers one
 * (logical) screen pixel. The photo is drawn on the background colour (white), centred
 * while it is smaller than the view, resampled bilinearly; only the exposed
 * part is drawn, from a halved copy of the photo when z is 50 or less, so
 * large photos stay quick at every zoom.
 *
 * Image pixels are counted from (0, 0), the top-left pixel, to (width - 1,
 * height - 1), the bottom-right one.
 *
 * The view itself only navigates: a drag pans the photo (Hand) or zooms to
 * the dragged box (CropZoom). Drawing on the photo (a line, a box, a
 * selected area) is the work of a tool plugged into it (setTool(), see
 * ImageViewTool), which gets the mouse and the keys first.
 *
 * Physical zoom (what the user reads in the zoom label) is the owner's
 * arithmetic: see zoommath.h, with imageDpi() and screenPpi() from here.
 *
 * The view manages its scroll bars itself (shown exactly when the zoomed
 * photo does not fit), so its geometry is settled as soon as a zoom call
 * returns. Arrow keys, Page Up/Down and Home/End scroll; the wheel scrolls
 * and Ctrl+wheel zooms around the mouse.
 */
class ImageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    /** What a drag with the left mouse button does where the tool (if any) leaves it to the view. */
    enum MouseMode {
        /** Drags the photo around (scrolls). */
        Hand,
        /** Drags a rectangle; on release the view zooms so it fills the view. */
        CropZoom,
    };
    Q_ENUM(MouseMode)

    explicit ImageView(QWidget *parent = nullptr);
    ~ImageView() override;

    // ---- Image and file ----

    /**
     * Reads a photo (format from the content, EXIF orientation applied). On
     * success it is shown, fileName() becomes path, and the zoom stays. On
     * failure nothing changes and errorString() names the file and the reason.
     *
     * A photo of another size than the one shown is scrolled to its middle,
     * and the tool drops what it drew; one of the same size (a new version
     * of the photo) keeps the scroll position and the tool's drawing.
     */
    bool loadFromFile(const QString &path);
    /**
     * Reads a photo as loadFromFile() does, on any thread, without showing
     * it: a null image and, in errorString, the file and the reason when it
     * cannot be read.
     */
    static QImage readPhoto(const QString &path, QString *errorString, MemoryBudget *shared = nullptr);
    /** Shows image, read from path by readPhoto(): as a loadFromFile() that succeeded. */
    void showPhoto(const QString &path, const QImage &image);
    /**
     * Writes the shown photo; the format follows the extension, JPEG at
     * jpegQuality (0..100), or at jpegQuality() when it is negative. The file
     * is replaced only once the whole photo is written. On success
     * fileName() becomes path; on failure errorString() says why.
     */
    bool saveToFile(const QString &path, int jpegQuality = -1);
    /** The reason of the last failed loadFromFile or saveToFile. */
    QString errorString() const { return m_errorString; }
    /** The path last loaded or saved: the identity of the shown photo. */
    QString fileName() const { return m_fileName; }

    /** Shows an image made in memory (a preview); fileName() stays. Otherwise as loadFromFile. */
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    /** Removes the photo, the file name and what the tool drew. */
    void clear();

    /** Quality of JPEG files written by saveToFile; 90 unless set. */
    int jpegQuality() const { return m_jpegQuality; }
    void setJpegQuality(int quality);

    /**
     * Horizontal resolution of the shown photo in dots per inch, rounded to
     * a whole number. A photo whose file stores no resolution (or an
     * implausible one, below 10) counts as kDefaultDpi (96). Qt cannot tell
     * "no resolution" from a stored one equal to the screen's own logical
     * DPI; both count as 96.
     */
    double imageDpi() const { return m_imageDpi; }
    /** Logical pixels per inch of the screen the view is on. */
    double screenPpi() const;

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);

    // ---- Zoom and scrolling ----

    double zoom() const { return m_zoom; }
    /**
     * Sets z, keeping the photo point at the view's centre in place. A zoom
     * of 0 or less (or not a number) is ignored; a zoom that would make the
     * photo larger than 16 million pixels on a side is reduced to that.
     */
    void setZoom(double zoom);
    /** Zooms so the photo's width fills the view (less a vertical scroll bar when one is needed). */
    void fitWidth();
    /** Zooms so the photo's height fills the view (less a horizontal scroll bar when one is needed). */
    void fitHeight();
    /** Zooms so the whole photo fits in the view (without scroll bars), centred. */
    void fitWhole();
    /** Zooms so that imageRect (image pixels, fractional) fills the view, and centres it. */
    void zoomToRect(const QRectF &imageRect);
    /** Scrolls so imagePoint is at the view's centre, as far as the scroll range allows. */
    void centerOn(const QPointF &imagePoint);

    /** A viewport position as a point of the photo in image pixels (fractional, unclamped). */
    QPointF mapToImage(const QPointF &viewportPos) const;
    /** A point of the photo as a viewport position. */
    QPointF mapFromImage(const QPointF &imagePoint) const;
    /** The pixel under a viewport position, clamped to the photo. */
    QPoint imagePixelAt(const QPointF &viewportPos) const;
    /** A pixel moved onto the photo (the nearest pixel of its edge when outside). */
    QPoint clampToImage(const QPoint &pixel) const;
    /** Where a rectangle of pixels (both corners included) covers the viewport. */
    QRectF mapRectFromImage(const QRect &pixels) const;

    /** Scroll step of one wheel notch in percent of the view's height; 0 (the default) scrolls three lines. */
    double wheelScrollPercent() const { return m_wheelPercent; }
    void setWheelScrollPercent(double percent);

    // ---- Mouse ----

    MouseMode mouseMode() const { return m_mouseMode; }
    /** Switches the mode; a drag in progress is dropped. Hand at start. */
    void setMouseMode(MouseMode mode);

    /** Opened on right click at the mouse; nullptr leaves the widget's contextMenuPolicy to decide. */
    void setContextMenu(QMenu *menu);
    QMenu *contextMenu() const;

    // ---- Tool ----

    /**
     * Makes tool the active one (nullptr: none); the previous one is told
     * and keeps what it drew. The view does not own the tool.
     */
    void setTool(ImageViewTool *tool);
    ImageViewTool *tool() const { return m_tool; }
    /** Drops what the active tool has drawn on the photo. */
    void removeAllObjects();

Q_SIGNALS:
    /** The zoom changed, for any reason. */
    void zoomChanged(double zoom);
    /** The user zoomed in the view itself (crop zoom rectangle, Ctrl+wheel). */
    void userZoomed();
    /** Another image is shown (load, setImage, clear). */
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class ImageViewTool;
    enum class Drag { None, Pan, Rubber, Tool };

    void replaceImage(const QImage &image);
    void layoutImage();
    QSize fullViewportSize() const;
    QSize displaySizeAt(double scale) const;
    void barsNeededAt(double scale, bool *horizontal, bool *vertical) const;
    QSize viewSize() const;
    QPointF origin() const;
    double scale() const { return m_zoom / 100.0; }
    void applyZoom(double zoom, const QPointF &imagePoint, const QPointF *viewPoint);
    double clampZoom(double zoom) const;
    const QImage &levelFor(double scale, double *levelScaleX, double *levelScaleY);
    void drawPhotoEdge(QPainter &painter, const QRectF &photoRect, const QRect &exposed);
    void updateCursor();
    void endDrag(const QPointF &viewportPos, bool cancelled);
    bool dragIsClick(const QPointF &viewportPos) const;

    QImage m_image;
    /** m_image in a format the raster engine samples directly. */
    QImage m_display;
    /** m_display halved again and again; m_levels[0] is half size. */
    std::vector<QImage> m_levels;
    QString m_fileName;
    QString m_errorString;
    double m_imageDpi = 96;
    int m_jpegQuality = 90;
    QColor m_background = Qt::white;
    double m_zoom = 100;
    double m_wheelPercent = 0;
    bool m_inGeometry = false;

    MouseMode m_mouseMode = Hand;
    QPointer<QMenu> m_contextMenu;
    QPointer<ImageViewTool> m_tool;

    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    QPointF m_lastPos;
    QPoint m_panStart;
};
