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
