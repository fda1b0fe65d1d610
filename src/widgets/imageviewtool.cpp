/*
 * Default bodies for the tool interface: every event hook returns false so the view keeps the
 * event, the paint, image and activation hooks do nothing, and cursor() leaves the view's own
 * cursor. A tool reaches its view through m_view, a QPointer that turns null when the view is
 * destroyed; update() and cursorChanged() go back through it, and a destroyed tool detaches itself
 * from the view it is active on.
 */
#include "widgets/imageviewtool.h"

#include "widgets/imageview.h"

#include <QApplication>
#include <QPainter>

ImageViewTool::ImageViewTool(QObject *parent) : QObject(parent)
{ }

ImageViewTool::~ImageViewTool()
{
    // Only while still the active tool: if the view has moved on to another tool, setTool(nullptr)
    // would drop that one instead.
    if (m_view && m_view->tool() == this)
        m_view->setTool(nullptr);
}

ImageView *ImageViewTool::view() const
{
    return m_view;
}

bool ImageViewTool::mousePress(QMouseEvent *)
{
    return false;
}

bool ImageViewTool::mouseMove(QMouseEvent *)
{
    return false;
}

bool ImageViewTool::mouseRelease(QMouseEvent *)
{
    return false;
}

bool ImageViewTool::keyPress(QKeyEvent *)
{
    return false;
}

bool ImageViewTool::keyRelease(QKeyEvent *)
{
    return false;
}

void ImageViewTool::paint(QPainter &)
{ }

std::optional<Qt::CursorShape> ImageViewTool::cursor() const
{
    return std::nullopt;
}

void ImageViewTool::imageReplaced(bool)
{ }

void ImageViewTool::clearDrawing()
{ }

void ImageViewTool::activated()
{ }

void ImageViewTool::deactivated()
{ }

void ImageViewTool::update() const
{
    if (m_view)
        m_view->viewport()->update();
}

void ImageViewTool::cursorChanged() const
{
    // A tool that still remembers its view but is no longer active must not reset the cursor
    // chosen for the current tool.
    if (m_view && m_view->tool() == this)
        m_view->updateCursor();
}

bool ImageViewTool::isClick(const QPointF &pressPos, const QPointF &pos)
{
    // Manhattan distance, e.g. press at (10, 10) and move to (12, 13) gives 5, still a click while
    // 5 is below the platform's start-drag distance.
    return (pos - pressPos).manhattanLength() < QApplication::startDragDistance();
}

void ImageViewTool::drawMarquee(QPainter &painter, const QRectF &rect, const QColor &fill)
{
    // Two passes over one rectangle: a solid white outline with the fill, then a black dash on top
    // whose gaps show the white.
    painter.setBrush(fill);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(rect);
}
