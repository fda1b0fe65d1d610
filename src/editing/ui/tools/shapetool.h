#pragma once

#include "editing/ui/tools/edittool.h"

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QRect>

/**
 * An edit on one shape the user draws on the photo, a line or a box, and
 * then adjusts: a drag on the empty photo draws it (only one: once drawn,
 * the mouse adjusts it), a drag on it moves it, a drag on a handle (a box's
 * corner, a line's end) resizes it, and a drag beside it is the view's (it
 * pans). The shape stays on the photo.
 *
 * In image pixels the shape is (p1, p2): for a box two opposite corner
 * pixels, both inside it and always ordered (x1 <= x2, y1 <= y2), so the box
 * covers x2 - x1 + 1 by y2 - y1 + 1 pixels; for a line its start and end
 * pixel in the order drawn. Esc during a drag drops what the drag did.
 */
class ShapeTool : public EditTool
{
    Q_OBJECT
public:
    enum Kind { Line, Box };

    Kind kind() const { return m_kind; }
    bool hasShape() const { return m_hasShape; }
    /** Selected: its handles show and the mouse can resize it. Selected when drawn. */
    bool isSelected() const { return m_hasShape && m_selected; }

    bool corners(QPoint *p1, QPoint *p2) const override;
    /** Moves the shape's points (clamped to the photo, a box's corners ordered). */
    bool setCorners(const QPoint &p1, const QPoint &p2) override;
    /** Puts a shape on the photo as if the user had drawn it. */
    void placeShape(const QPoint &p1, const QPoint &p2);

    /** The outline; a pen width of 2 means 2 screen pixels at any zoom. Black, 2 pixels unless set. */
    void setPen(const QPen &pen) { m_pen = pen; }
    /** The fill of a box; none unless set. */
    void setBrush(const QBrush &brush) { m_brush = brush; }

    bool canSubmit() const override { return m_hasShape; }

    bool mousePress(QMouseEvent *event) override;
    bool mouseMove(QMouseEvent *event) override;
    bool mouseRelease(QMouseEvent *event) override;
    bool keyPress(QKeyEvent *event) override;
    void paint(QPainter &painter) override;
    std::optional<Qt::CursorShape> cursor() const override;
    void imageReplaced(bool sizeChanged) override;
    void clearDrawing() override;

protected:
    ShapeTool(Kind kind, QObject *parent);

    /** The points of what shows on the photo: the shape being drawn while a drag draws one, else the shape. */
    bool shownCorners(QPoint *p1, QPoint *p2) const;
    /** Where the shape (or the one being drawn) lies on the viewport: a box's outer edge, a line's ends. */
    QRectF boxOnView(const QPoint &p1, const QPoint &p2) const;

private:
    enum class Drag { None, Draw, Move, Size };

    void normalise(QPoint *p1, QPoint *p2) const;
    /** The handle under a viewport position: 0..3 clockwise from a box's top-left, 0..1 a line's ends; -1 none. */
    int handleAt(const QPointF &viewportPos) const;
    bool isOnShape(const QPointF &viewportPos) const;
    QList<QPointF> handles() const;
    void setSelected(bool selected);
    void endDrag(bool cancelled);

    Kind m_kind;
    QPen m_pen;
    QBrush m_brush;
    bool m_hasShape = false;
    bool m_selected = false;
    QPoint m_p1;
    QPoint m_p2;

    Drag m_drag = Drag::None;
    QPointF m_pressPos;
    QPointF m_lastPos;
    QPoint m_pressPixel;
    QPoint m_currentPixel;
    int m_handle = -1;
    QPoint m_originalP1;
    QPoint m_originalP2;
    Qt::CursorShape m_hoverCursor = Qt::ArrowCursor;
};
