#include "shell/handedfiles.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

THandedFiles::THandedFiles(QWidget *window, std::function<bool()> isFree, std::function<void(const QStringList &)> open)
    : QObject(window), m_isFree(std::move(isFree)), m_open(std::move(open))
{
    window->installEventFilter(this);
}

void THandedFiles::hand(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    m_waiting << paths;
    if (!m_opening && m_isFree())
        openWaiting();
}

void THandedFiles::windowMayBeFree()
{
    if (m_waiting.isEmpty() || m_checkPosted)
        return;
    // A dialog that has just closed still has its caller on the stack: the
    // files wait until that caller has finished and the event loop runs again.
    m_checkPosted = true;
    QTimer::singleShot(0, this, [this] {
        m_checkPosted = false;
        if (!m_opening && m_isFree())
            openWaiting();
    });
}

bool THandedFiles::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowUnblocked)
        windowMayBeFree();
    return QObject::eventFilter(watched, event);
}

void THandedFiles::openWaiting()
{
    m_opening = true;
    // Each hand-over is opened as it came; one that opens a dialog leaves
    // the rest waiting for the window again.
    while (!m_waiting.isEmpty() && m_isFree()) {
        const QStringList paths = m_waiting.takeFirst();
        m_open(paths);
    }
    m_opening = false;
    windowMayBeFree();
}
