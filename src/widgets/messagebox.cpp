#include "widgets/messagebox.h"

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

int questionWithCancel(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, QApplication::applicationName(), text,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
}

} // namespace MessageBox
