#include "shell/application.h"

#include "util/error.h"

#include <QMessageBox>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillora"));
    setOrganizationName(QStringLiteral("lumra"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const QuilloraError &error) {
        MessageBox::error(activeWindow(), error.message());
    } catch (const std::exception &error) {
        MessageBox::error(activeWindow(), QString::fromLocal8Bit(error.what()));
    }
    return false;
}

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
