#include "editing/ui/tools/edittool.h"

#include <QKeyEvent>

void EditTool::begin(ImageAdjust &, EditedImage &)
{ }

void EditTool::discard(ImageAdjust &, EditedImage &)
{ }

bool EditTool::corners(QPoint *, QPoint *) const
{
    return false;
}

bool EditTool::setCorners(const QPoint &, const QPoint &)
{
    return false;
}

bool EditTool::keyRelease(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->isAutoRepeat())
        return false;
    // A press that the view kept to itself (ending a drag) never reached
    // the window; the release still ends the edit.
    Q_EMIT cancelRequested();
    return true;
}
