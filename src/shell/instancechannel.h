#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

/**
 * The running copy's door for later starts: a local socket in a folder
 * only the user can enter (the user's runtime folder, or a private folder
 * of the cache), which answers only processes of the same user. A later
 * start hands over the files it was given and ends; the running copy comes
 * to the front and opens them.
 */
class TInstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit TInstanceServer(QObject *parent = nullptr);

    /** Listens at InstanceSocketPath(); false (with a warning) when it cannot. Only the holder of the single-instance
     * lock calls it. */
    bool listen();

    /**
     * Asked as each request arrives: true while the window cannot open
     * files at once (a dialog is open, a build runs). The later start is
     * then told its files wait in a queue, so it does not wait with them.
     */
    void setBusyCheck(std::function<bool()> isBusy) { m_isBusy = std::move(isBusy); }

    /** The largest request read: the paths of many thousand files. */
    static constexpr qint64 kMaxRequestBytes = qint64(4) << 20;

Q_SIGNALS:
    /** A later start asked to be shown, with these files (absolute paths, possibly none). */
    void filesReceived(const QStringList &paths);

private:
    void accept();
    void readRequest(QLocalSocket *socket);

    QLocalServer *m_server;
    std::function<bool()> m_isBusy;
};

/** How the running copy answered a later start. */
enum class THandOver {
    Unreachable, // no running copy took the files
    Taken, // the window opens them now
    Queued, // the window is busy: it opens them once it is free again
};

/**
 * The socket a running copy listens at, in the folder of the single-instance
 * lock; empty when no folder private to the user can be had.
 */
QString InstanceSocketPath();

/**
 * Hands paths to the running copy and waits until it has taken them (or
 * queued them). Tries for up to timeoutMs while the running copy is still
 * starting. Unreachable, with the reason in error, when no running copy
 * answered.
 */
THandOver SendToRunningInstance(const QStringList &paths, int timeoutMs, QString *error);
