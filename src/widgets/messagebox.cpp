/*
 * Shows the program's message boxes, each captioned with the application's name; saveChanges
 * builds its box by hand so that its buttons carry the program's own wording.
 */
#include "widgets/messagebox.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace MessageBox {

void error(QWidget *parent, const QString &text)
{
    QMessageBox::critical(parent, QApplication::applicationName(), text);
}

void information(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

bool question(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, QApplication::applicationName(), text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

int saveChanges(QWidget *parent, const QString &text)
{
    // The buttons say what they do, so the question can be answered
    // without reading it twice; Esc is Cancel.
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Enter chooses Save, so a hurried confirmation keeps the changes.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // These button() lookups find buttons only because the box was built with these three standard
    // buttons.
    box.button(QMessageBox::Save)->setText(msg(MessageId::SaveButton));
    box.button(QMessageBox::Discard)->setText(msg(MessageId::DontSaveButton));
    box.button(QMessageBox::Cancel)->setText(msg(MessageId::CancelButton));
    const int answer = box.exec();
    // Any answer other than Save or Discard is reported as Cancel, so callers need handle only
    // these three values.
    return answer == QMessageBox::Save || answer == QMessageBox::Discard ? answer : int(QMessageBox::Cancel);
}

} // namespace MessageBox
