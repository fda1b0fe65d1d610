/*
 * Sets the program's names and window icon, and sizes file dialogs from the screen. Every event is
 * delivered inside a try block, so a QuilloraError or std::exception that escapes a handler is
 * shown in an error box over the active window.
 */
#include "shell/application.h"

#include "util/error.h"
#include "widgets/filedialogsize.h"
#include "widgets/icons.h"
#include "widgets/messagebox.h"

#include <QMessageBox>

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Quillora"));
    setOrganizationName(QStringLiteral("lumra"));
    // Every window and the About box carry the program's own icon.
    setWindowIcon(programIcon());
    setDesktopFileName(QStringLiteral("quillora"));
    sizeFileDialogsFromScreen(this);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const QuilloraError &error) {
        MessageBox::error(activeWindow(), error.message());
    } catch (const std::exception &error) {
        MessageBox::error(activeWindow(), QString::fromLocal8Bit(error.what()));
    }
    // Reached only after such an exception: the event counts as unhandled and the event loop goes
    // on.
    return false;
}
