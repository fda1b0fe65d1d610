#include "shell/handedfiles.h"
#include "shell/windowactivation.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

HandedFiles::HandedFiles(QWidget *window, std::function<bool()> isFree, std::function<void(const QStringList &)> open)
    : QObject(window), m_window(window), m_isFree(std::move(isFree)), m_open(std::move(open))
{
    window->installEventFilter(this);
}

HandOver HandedFiles::take(const QStringList &paths, const ActivationToken &activation)
{
    raiseWindow(activation);
    if (paths.isEmpty())
        return HandOver::Taken;
    const bool waits = keepsWaiting();
    if (!keep(paths))
        return HandOver::TurnedAway;
    // The later start has its answer before any question about its files.
    windowMayBeFree();
    return waits ? HandOver::Queued : HandOver::Taken;
}

void HandedFiles::hand(const QStringList &paths)
{
    raiseWindow({});
    if (paths.isEmpty() || !keep(paths))
        return;
    if (!m_opening && m_isFree())
        openWaiting();
}

void HandedFiles::raiseWindow(const ActivationToken &activation)
{
    activateWindow(m_window, activation);
    Q_EMIT broughtToFront(activation);
}

bool HandedFiles::keep(const QStringList &paths)
{
    // The first to wait is always kept: a later start's request is bounded
    // by itself (InstanceServer::kMaxRequestBytes).
    if (!m_waiting.isEmpty()
        && (m_waiting.size() >= kMaxWaitingHandOvers || m_waitingPaths + paths.size() > kMaxWaitingPaths)) {
        qWarning("%lld files handed over were turned away: %lld files of %lld hand-overs wait already.",
            qlonglong(paths.size()), qlonglong(m_waitingPaths), qlonglong(m_waiting.size()));
        Q_EMIT turnedAway(int(paths.size()), int(m_waitingPaths));
        return false;
    }
    m_waiting << paths;
    m_waitingPaths += paths.size();
    return true;
}

void HandedFiles::windowMayBeFree()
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

bool HandedFiles::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowUnblocked)
        windowMayBeFree();
    return QObject::eventFilter(watched, event);
}

void HandedFiles::openWaiting()
{
    m_opening = true;
    // Each hand-over is opened as it came; one that opens a dialog leaves
    // the rest waiting for the window again.
    while (!m_waiting.isEmpty() && m_isFree()) {
        const QStringList paths = m_waiting.takeFirst();
        m_waitingPaths -= paths.size();
        m_open(paths);
    }
    m_opening = false;
    windowMayBeFree();
}
