#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <optional>

class QColor;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class QRectF;
class ImageView;

/**
 * A tool plugged into a ImageView: whatever the user draws or adjusts on the
 * photo (a line, a box, a selected area) is the tool's, not the view's. The
 * view keeps its navigation (panning, zooming) and hands the tool its mouse
 * and keys first and lets it paint over the photo.
 *
 * Mouse hooks get the view's events with positions in viewport pixels; the
 * view's mapping functions (imagePixelAt(), mapFromImage(), ...) turn them
 * into image pixels. A hook returns true when the tool took the event: a
 * press it takes sends the following moves and the release to the tool too;
 * a press it leaves is the view's (a drag then pans the photo). Moves with no
 * button down (the tool's hover) always reach the tool.
 *
 * The view holds the tool without owning it; one tool is active on one view
 * at a time (ImageView::setTool).
 */
class ImageViewTool : public QObject
{
    Q_OBJECT
public:
    explicit ImageViewTool(QObject *parent = nullptr);
    ~ImageViewTool() override;

    /** The view the tool is active on, or nullptr. */
    ImageView *view() const;

    /** A left button pressed over the photo. */
    virtual bool mousePress(QMouseEvent *event);
    virtual bool mouseMove(QMouseEvent *event);
    virtual bool mouseRelease(QMouseEvent *event);
    virtual bool keyPress(QKeyEvent *event);
    virtual bool keyRelease(QKeyEvent *event);
    /** Paints over the photo, in viewport coordinates; the painter is restored afterwards. */
    virtual void paint(QPainter &painter);
    /** The cursor while the mouse rests over the view; none leaves the view's own. */
    virtual std::optional<Qt::CursorShape> cursor() const;

    /**
     * The view shows another image. When its size changed, pixel positions
     * no longer mean the same places: the tool drops what it drew. An image
     * of the same size (a new version of the photo) keeps it.
     */
    virtual void imageReplaced(bool sizeChanged);
    /** Drops whatever the tool has drawn and any drag in progress. */
    virtual void clearDrawing();

protected:
    /** The tool became active on view(). */
    virtual void activated();
    /** The tool is no longer active; view() is still the view it was on. */
    virtual void deactivated();

    /** Repaints the view. */
    void update() const;
    /** Asks the view for cursor() again. */
    void cursorChanged() const;
    /** True while the mouse has moved too little from where it was pressed to count as a drag. */
    static bool isClick(const QPointF &pressPos, const QPointF &pos);
    /** A marching-ants rectangle: white under a black dash, readable on any photo. */
    static void drawMarquee(QPainter &painter, const QRectF &rect, const QColor &fill);

private:
    friend class ImageView;
    QPointer<ImageView> m_view;
};
