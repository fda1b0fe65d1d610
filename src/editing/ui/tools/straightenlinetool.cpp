/*
 * Hands the drawn line's ends, in drawn order, and the crop choice to rotateImage; without a line
 * nothing happens.
 */
#include "editing/ui/tools/straightenlinetool.h"

#include "editing/imageadjust.h"

StraightenLineTool::StraightenLineTool(QObject *parent) : ShapeTool(Line, parent)
{ }

void StraightenLineTool::apply(ImageAdjust &engine, EditedImage &image)
{
    QPoint start, end;
    if (corners(&start, &end))
        engine.rotateImage(image, start, end, m_cropsCorners);
}
