#pragma once

#include "shell/instancechannel.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

/**
 * Files handed to the window from outside (a later start, the command
 * line) while it cannot open them: a dialog of its own is open, a build
 * runs, or files it was handed before are still being opened. They wait
 * here, in the order they came, and are opened once the window is free
 * again: when its dialog has closed (the window is unblocked) or its busy
 * state ends.
 *
 * What waits is bounded (kMaxWaitingHandOvers, kMaxWaitingPaths): a
 * hand-over that would go beyond is turned away whole, and said so in the
 * window's log (turnedAway) and to the later start, rather than kept
 * without end while a dialog stays open.
 */
class HandedFiles : public QObject
{
    Q_OBJECT
public:
    /**
     * isFree tells whether the window can open files now; open opens one
     * hand-over of files. The window is watched for the end of a dialog.
     */
    HandedFiles(QWidget *window, std::function<bool()> isFree, std::function<void(const QStringList &)> open);

    /**
     * A later start's hand-over: the window comes to the front with the
     * desktop's token; the files are kept, and opened once the event loop
     * runs again if the window is free then (Taken), or once it is free
     * (Queued); none of them when too many wait already (TurnedAway).
     * Nothing is opened while this is called.
     */
    HandOver take(const QStringList &paths, const ActivationToken &activation);
    /** The command line's files: the window comes to the front, and opens them now when it is free. */
    void hand(const QStringList &paths);

    /** True while files wait for the window. */
    bool hasWaiting() const { return !m_waiting.isEmpty(); }
    /** The hand-overs that wait. */
    int waitingCount() const { return int(m_waiting.size()); }
    /** True while the files handed over are opened (a dialog of that may be open). */
    bool isOpening() const { return m_opening; }
    /** True while files handed over now would wait rather than open at once. */
    bool keepsWaiting() const { return hasWaiting() || m_opening || !m_isFree(); }

    /**
     * The most hand-overs that wait: each is a start of the program by the
     * user (a file manager's Open, a terminal) while a dialog was open; far
     * fewer come from a person, more from a script gone round in a loop.
     */
    static constexpr int kMaxWaitingHandOvers = 64;
    /**
     * The most files that wait in all, beyond the first hand-over that
     * waits (bounded by its request): another hand-over of a whole photo
     * library's folder still fits, while the paths (some hundred bytes
     * each) take a few megabytes at most.
     */
    static constexpr int kMaxWaitingPaths = 20000;

public Q_SLOTS:
    /**
     * Something that kept the window busy has ended: the files that wait
     * are opened once the current event is over, if the window is free then.
     */
    void windowMayBeFree();

Q_SIGNALS:
    /** The window came to the front for a hand-over, with this token (empty for the command line's files). */
    void broughtToFront(const ActivationToken &activation);
    /** A hand-over of this many files was turned away while so many files waited already. */
    void turnedAway(int files, int waitingFiles);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void raiseWindow(const ActivationToken &activation);
    /** Keeps paths waiting; false, with a line in the log, when they would go beyond the bounds. */
    bool keep(const QStringList &paths);
    void openWaiting();

    QWidget *m_window;
    std::function<bool()> m_isFree;
    std::function<void(const QStringList &)> m_open;
    QList<QStringList> m_waiting;
    qsizetype m_waitingPaths = 0;
    bool m_opening = false;
    bool m_checkPosted = false;
};
