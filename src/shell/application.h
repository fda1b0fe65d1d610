#pragma once

#include <QApplication>

/**
 * The application object. An exception that no command caught ends that
 * command and is shown to the user in one error box instead of ending the
 * program.
 */
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
