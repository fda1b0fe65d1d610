#pragma once

#include <QString>

class QWidget;

/** Message boxes of the program, captioned with the application title. */
namespace MessageBox {
void error(QWidget *parent, const QString &text);
void information(QWidget *parent, const QString &text);
/** Yes or No; true for Yes. */
bool question(QWidget *parent, const QString &text);
/** Unsaved changes: Save, Don't Save or Cancel; returns QMessageBox::Save, Discard or Cancel. */
int saveChanges(QWidget *parent, const QString &text);
} // namespace MessageBox
