/*
 * Crop tool built on the box shape. It can place a centred box with a screen's proportions,
 * applies the box's inclusive corners as a crop through the engine, and shades what lies outside
 * the box before the shape itself is drawn.
 */
#include "editing/ui/tools/cropboxtool.h"

#include "editing/imageadjust.h"
#include "widgets/imageview.h"

#include <QPainter>
#include <QPainterPath>

CropBoxTool::CropBoxTool(QObject *parent) : ShapeTool(Box, parent)
{ }

void CropBoxTool::fitScreenShape(const QSize &screen)
{
    if (!view() || !view()->hasImage() || screen.isEmpty())
        return;
    const QSize photo = view()->image().size();
    // Example: a 1080x1920 screen on a 4000x3000 photo scales to 1687x3000, so p1 is (1156,0) and
    // the far corner is (2842,2999). The bounds keep the box at least one pixel and no larger than
    // the photo.
    QSize box = screen.scaled(photo, Qt::KeepAspectRatio);
    box = box.boundedTo(photo).expandedTo(QSize(1, 1));
    const QPoint p1((photo.width() - box.width()) / 2, (photo.height() - box.height()) / 2);
    placeShape(p1, p1 + QPoint(box.width() - 1, box.height() - 1));
}

void CropBoxTool::apply(ImageAdjust &engine, EditedImage &image)
{
    QPoint topLeft, bottomRight;
    if (corners(&topLeft, &bottomRight))
        engine.cropImage(image, QRect(topLeft, bottomRight));
}

void CropBoxTool::paint(QPainter &painter)
{
    QPoint p1, p2;
    if (shownCorners(&p1, &p2) && view()->hasImage()) {
        // What the crop takes away lies in shade, from the first drag on;
        // what it keeps is as it is.
        QPainterPath outside;
        outside.addRect(view()->mapRectFromImage(QRect(QPoint(0, 0), view()->image().size() - QSize(1, 1))));
        QPainterPath kept;
        kept.addRect(boxOnView(p1, p2));
        painter.fillPath(outside.subtracted(kept), QColor(128, 128, 128, 128));
    }
    ShapeTool::paint(painter);
}
