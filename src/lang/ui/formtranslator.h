#pragma once

#include <QString>

class QObject;
class QWidget;

/**
 * Applies a window's language file (<file> in the language folder of the
 * installed message table, installMessages) to the window and the
 * objects it owns. Lines have the form "Property=value" for the window
 * itself, or "Component.Property=value" for a control, action, menu or
 * timer named Component. An empty file name takes the window's own file,
 * given by its "languageFile" property. Always true; a missing file, or no
 * installed table, changes nothing.
 */
bool translateForm(QWidget *form, const QString &fileName = QString());

/**
 * Sets one property of target from its text form. Besides Qt's own property
 * names (compared without regard to letter case) the language files use:
 * Caption (a window's title, a control's or action's text, a group's
 * title), Hint (tool tip and status tip), Lines and Items (the lines of a
 * text box or the entries of a list, separated by "||"). In texts "||" is a
 * line break. Unknown names and unsupported kinds change nothing. Returns
 * false when the value does not fit the property (a number that is not
 * whole), which leaves the property unchanged.
 */
bool setPropertyText(QObject *target, const QString &propertyName, const QString &value);
