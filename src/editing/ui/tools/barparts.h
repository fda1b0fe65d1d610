#pragma once

#include <QStyle>

class QFrame;
class QLabel;
class QLineEdit;
class QString;
class QToolButton;
class QWidget;

// The pieces the tools' bars are made of.
namespace BarParts {

/** A sunken vertical line between groups of controls. */
QFrame *separator(QWidget *parent);
QLabel *label(const QString &name, const QString &text, QWidget *parent);
/** A field that takes whole numbers only (the number key filter). */
QLineEdit *numberField(const QString &name, int width, QWidget *parent);
/** A flat button with one of the program's icons, or the style's fallback when it has none. */
QToolButton *iconButton(
    const QString &name, const char *icon, QStyle::StandardPixmap fallback, const QString &hint, QWidget *parent);

} // namespace BarParts
