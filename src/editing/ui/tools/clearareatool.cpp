/*
 * Lets the user drag a rectangle over the photo and has the engine clear it. A press empties the
 * area and starts a drag, and moves only repaint the live rectangle. On release, unless it was a
 * click, the press and release pixels become the area. Every change of the area goes through
 * setSelection, which clips it to the photo and signals canSubmitChanged.
 */
#include "editing/ui/tools/clearareatool.h"

#include "editing/imageadjust.h"
#include "widgets/imageview.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QColor kSelectionFill(51, 153, 255, 48);

// The rectangle with both pixels as corners, in either order. (QRect::normalized
// treats its corners as edges and would shrink such a rectangle by a pixel.)
QRect spanning(const QPoint &a, const QPoint &b)
{
    // Example: a = (10,5) and b = (3,8) give left 3, top 5, right 10 and bottom 8, which is 8 by 4
    // pixels.
    return QRect(
        QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

} // namespace

ClearAreaTool::ClearAreaTool(QObject *parent) : EditTool(parent)
{ }

void ClearAreaTool::apply(ImageAdjust &engine, EditedImage &image)
{
    if (!m_selection.isEmpty())
        engine.clearSelectedArea(image, m_selection);
}

bool ClearAreaTool::corners(QPoint *p1, QPoint *p2) const
{
    if (m_selection.isEmpty())
        return false;
    *p1 = m_selection.topLeft();
    *p2 = m_selection.bottomRight();
    return true;
}

bool ClearAreaTool::setCorners(const QPoint &p1, const QPoint &p2)
{
    if (m_selection.isEmpty())
        return false;
    setSelection(spanning(p1, p2));
    return true;
}

void ClearAreaTool::setSelection(const QRect &area)
{
    QRect clamped;
    if (view() && view()->hasImage() && !area.isEmpty())
        clamped = area & QRect(QPoint(0, 0), view()->image().size());
    if (clamped == m_selection)
        return;
    const bool had = !m_selection.isEmpty();
    m_selection = clamped;
    update();
    // Only a change between having and not having an area is signalled. Moving or resizing an
    // existing area emits nothing.
    if (had != !m_selection.isEmpty())
        Q_EMIT canSubmitChanged(!m_selection.isEmpty());
}

bool ClearAreaTool::mousePress(QMouseEvent *event)
{
    m_pressPos = m_lastPos = event->position();
    m_pressPixel = m_currentPixel = view()->imagePixelAt(m_pressPos);
    // A click without a drag leaves no area behind.
    setSelection(QRect());
    m_dragging = true;
    return true;
}

bool ClearAreaTool::mouseMove(QMouseEvent *event)
{
    if (!m_dragging)
        return false;
    m_lastPos = event->position();
    m_currentPixel = view()->imagePixelAt(m_lastPos);
    update();
    return true;
}

bool ClearAreaTool::mouseRelease(QMouseEvent *event)
{
    if (!m_dragging)
        return false;
    m_dragging = false;
    if (!isClick(m_pressPos, event->position()))
        setSelection(spanning(m_pressPixel, view()->imagePixelAt(event->position())));
    update();
    if (m_selection.isEmpty())
        Q_EMIT cornersDropped();
    else
        Q_EMIT cornersPicked(m_selection.topLeft(), m_selection.bottomRight());
    return true;
}

bool ClearAreaTool::keyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || !m_dragging)
        return false;
    m_dragging = false;
    update();
    return true;
}

bool ClearAreaTool::keyRelease(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
        if (canSubmit())
            Q_EMIT submitRequested();
        return true;
    }
    return EditTool::keyRelease(event);
}

void ClearAreaTool::paint(QPainter &painter)
{
    if (!m_selection.isEmpty())
        drawMarquee(painter, view()->mapRectFromImage(m_selection), kSelectionFill);
    if (m_dragging && !isClick(m_pressPos, m_lastPos))
        drawMarquee(painter, view()->mapRectFromImage(spanning(m_pressPixel, m_currentPixel)), kSelectionFill);
}

std::optional<Qt::CursorShape> ClearAreaTool::cursor() const
{
    return Qt::CrossCursor;
}

void ClearAreaTool::imageReplaced(bool sizeChanged)
{
    // A replacement of the same size keeps the area, which still lies on the photo.
    if (sizeChanged)
        clearDrawing();
}

void ClearAreaTool::clearDrawing()
{
    m_dragging = false;
    setSelection(QRect());
    update();
}
