#pragma once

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
 */
class THandedFiles : public QObject
{
    Q_OBJECT
public:
    /**
     * isFree tells whether the window can open files now; open opens one
     * hand-over of files. The window is watched for the end of a dialog.
     */
    THandedFiles(QWidget *window, std::function<bool()> isFree, std::function<void(const QStringList &)> open);

    /** Opens the files now when the window is free, or keeps them for later. */
    void hand(const QStringList &paths);
    /** True while files wait for the window. */
    bool hasWaiting() const { return !m_waiting.isEmpty(); }
    /** True while the files handed over are opened (a dialog of that may be open). */
    bool isOpening() const { return m_opening; }

public Q_SLOTS:
    /**
     * Something that kept the window busy has ended: the files that wait
     * are opened once the current event is over, if the window is free then.
     */
    void windowMayBeFree();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openWaiting();

    std::function<bool()> m_isFree;
    std::function<void(const QStringList &)> m_open;
    QList<QStringList> m_waiting;
    bool m_opening = false;
    bool m_checkPosted = false;
};
