/*
 * Builds the small widgets the tool bars are made from. Each function creates one control owned by
 * the given parent, sets the object name it is passed and returns the control for the caller to
 * place in a layout.
 */
#include "editing/ui/tools/barparts.h"

#include "widgets/icons.h"
#include "widgets/inputdialogs.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace BarParts {

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    return result;
}

QLineEdit *numberField(const QString &name, int width, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFixedWidth(width);
    installKeyFilter(field, IntegerInput);
    return field;
}

QToolButton *iconButton(
    const QString &name, const char *icon, QStyle::StandardPixmap fallback, const QString &hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    const QIcon own = quilloraIcon(icon);
    // A null icon (none found under that name) gives way to the application style's standard
    // pixmap, so the button still shows a standard icon.
    button->setIcon(own.isNull() ? QApplication::style()->standardIcon(fallback) : own);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace BarParts
