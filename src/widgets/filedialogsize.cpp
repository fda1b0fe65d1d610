/*
 * Gives each QFileDialog a size taken from its screen the first time it is shown, through one
 * application-wide event filter. sizeFileDialogsFromScreen installs a single FileDialogSizer as a
 * child of the application. A second call finds that child by its object name and adds nothing.
 * The filter reacts only to Show events of file dialogs. It marks each dialog with a dynamic
 * property so that later showings keep the user's size, then sizes and centres it. It never
 * consumes the event.
 */
#include "widgets/filedialogsize.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QScreen>

namespace {

// The share of the screen's free area a file dialog takes at first.
constexpr double kScreenShare = 0.6;

class FileDialogSizer : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (!dialog || dialog->property(kSized).toBool())
            return false;
        dialog->setProperty(kSized, true);
        // A dialog with no screen yet takes the primary screen; with no screen at all it stays as
        // it is, though already marked.
        const QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return false;
        const QRect free = screen->availableGeometry();
        // Example: a free area of 1920 x 1040 gives 1152 x 624; a dialog already larger keeps its
        // size, and nothing grows beyond the free area.
        const QSize wanted = QSize(int(free.width() * kScreenShare), int(free.height() * kScreenShare))
                                 .expandedTo(dialog->size())
                                 .boundedTo(free.size());
        dialog->resize(wanted);
        // Centred over its parent window, or on the screen.
        const QRect over = dialog->parentWidget() ? dialog->parentWidget()->window()->frameGeometry() : free;
        QRect placed(QPoint(0, 0), wanted);
        placed.moveCenter(over.center());
        // QRect's right() is its last pixel, so with a free area from 0 to 1919 and a width of
        // 1152 the left edge may go up to 768 and no further.
        placed.moveLeft(qBound(free.left(), placed.left(), free.right() - wanted.width() + 1));
        placed.moveTop(qBound(free.top(), placed.top(), free.bottom() - wanted.height() + 1));
        dialog->move(placed.topLeft());
        return false;
    }

private:
    static constexpr const char *kSized = "quilloraSizedFromScreen";
};

} // namespace

void sizeFileDialogsFromScreen(QApplication *application)
{
    const QString name = QStringLiteral("fileDialogSizer");
    if (application->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return; // once is enough
    auto *sizer = new FileDialogSizer(application);
    sizer->setObjectName(name);
    application->installEventFilter(sizer);
}
