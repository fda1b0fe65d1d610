#include "widgets/imageviewtool.h"

#include "widgets/imageview.h"

#include <QApplication>
#include <QPainter>

TImageViewTool::TImageViewTool(QObject *parent) : QObject(parent)
{ }

TImageViewTool::~TImageViewTool()
{
    if (m_view && m_view->tool() == this)
        m_view->setTool(nullptr);
}

TImageView *TImageViewTool::view() const
{
    return m_view;
}

bool TImageViewTool::mousePress(QMouseEvent *)
{
    return false;
}

bool TImageViewTool::mouseMove(QMouseEvent *)
{
    return false;
}

bool TImageViewTool::mouseRelease(QMouseEvent *)
{
    return false;
}

bool TImageViewTool::keyPress(QKeyEvent *)
{
    return false;
}

bool TImageViewTool::keyRelease(QKeyEvent *)
{
    return false;
}

void TImageViewTool::paint(QPainter &)
{ }

std::optional<Qt::CursorShape> TImageViewTool::cursor() const
{
    return std::nullopt;
}

void TImageViewTool::imageReplaced(bool)
{ }

void TImageViewTool::clearDrawing()
{ }

void TImageViewTool::activated()
{ }

void TImageViewTool::deactivated()
{ }

void TImageViewTool::update() const
{
    if (m_view)
        m_view->viewport()->update();
}

void TImageViewTool::cursorChanged() const
{
    if (m_view && m_view->tool() == this)
        m_view->updateCursor();
}

bool TImageViewTool::isClick(const QPointF &pressPos, const QPointF &pos)
{
    return (pos - pressPos).manhattanLength() < QApplication::startDragDistance();
}

void TImageViewTool::drawMarquee(QPainter &painter, const QRectF &rect, const QColor &fill)
{
    painter.setBrush(fill);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(rect);
}
