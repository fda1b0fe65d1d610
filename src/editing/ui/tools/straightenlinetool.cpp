#include "editing/ui/tools/straightenlinetool.h"

#include "editing/imageadjust.h"

TStraightenLineTool::TStraightenLineTool(QObject *parent) : TShapeTool(Line, parent)
{ }

void TStraightenLineTool::apply(TImageAdjust &engine, TEditedImage &image)
{
    QPoint start, end;
    if (corners(&start, &end))
        engine.rotateImage(image, start, end, m_cropsCorners);
}
