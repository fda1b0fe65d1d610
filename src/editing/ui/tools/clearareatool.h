#pragma once

#include "editing/ui/tools/edittool.h"

#include <QPointF>
#include <QRect>

/**
 * Clearing a selected area: the user drags a rectangle over the photo, and
 * submit (or Delete on the view) fills it with the background colour. A
 * click without a drag leaves no area. The area's corners are in image
 * pixels, both included, on the photo.
 */
class ClearAreaTool : public EditTool
{
    Q_OBJECT
public:
    explicit ClearAreaTool(QObject *parent = nullptr);

    /** The selected area; empty when there is none. */
    QRect selection() const { return m_selection; }

    bool canSubmit() const override { return !m_selection.isEmpty(); }
    /** The area's top-left and bottom-right pixel; false without an area. */
    bool corners(QPoint *p1, QPoint *p2) const override;
    /** Moves the area as typed (clipped to the photo); false without an area. */
    bool setCorners(const QPoint &p1, const QPoint &p2) override;
    void apply(ImageAdjust &engine, EditedImage &image) override;

    bool mousePress(QMouseEvent *event) override;
    bool mouseMove(QMouseEvent *event) override;
    bool mouseRelease(QMouseEvent *event) override;
    bool keyPress(QKeyEvent *event) override;
    /** Delete asks to submit while there is an area; Esc to cancel. */
    bool keyRelease(QKeyEvent *event) override;
    void paint(QPainter &painter) override;
    std::optional<Qt::CursorShape> cursor() const override;
    void imageReplaced(bool sizeChanged) override;
    void clearDrawing() override;

private:
    void setSelection(const QRect &area);

    QRect m_selection;
    bool m_dragging = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    QPoint m_pressPixel;
    QPoint m_currentPixel;
};
