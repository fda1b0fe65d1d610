#include "editing/ui/tools/edittool.h"

#include <QKeyEvent>

void TEditTool::begin(TImageAdjust &, TEditedImage &)
{ }

void TEditTool::discard(TImageAdjust &, TEditedImage &)
{ }

bool TEditTool::corners(QPoint *, QPoint *) const
{
    return false;
}

bool TEditTool::setCorners(const QPoint &, const QPoint &)
{
    return false;
}

bool TEditTool::keyRelease(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->isAutoRepeat())
        return false;
    // A press that the view kept to itself (ending a drag) never reached
    // the window; the release still ends the edit.
    Q_EMIT cancelRequested();
    return true;
}
