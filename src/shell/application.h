#pragma once

#include <QApplication>

/**
 * The application object. An exception that no command caught ends that
 * command and is shown to the user in one error box instead of ending the
 * program.
 */
class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

/** Message boxes of the program, captioned with the application title. */
namespace MessageBox {
void error(QWidget *parent, const QString &text);
void information(QWidget *parent, const QString &text);
/** Yes or No; true for Yes. */
bool question(QWidget *parent, const QString &text);
/** Yes, No or Cancel: returns QMessageBox::Yes, No or Cancel. */
int questionWithCancel(QWidget *parent, const QString &text);
} // namespace MessageBox
