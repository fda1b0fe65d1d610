#pragma once

#include <QList>

class QAction;
class QMenu;

/** Adds actions to menu in order, a null entry as a separator; returns menu. */
QMenu *fillMenu(QMenu *menu, const QList<QAction *> &actions);
