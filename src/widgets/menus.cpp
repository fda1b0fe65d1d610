/*
 * Fills a menu from a list of actions, turning each null entry into a separator.
 */
#include "widgets/menus.h"

#include <QMenu>

QMenu *fillMenu(QMenu *menu, const QList<QAction *> &actions)
{
    for (QAction *action : actions) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
    return menu;
}
