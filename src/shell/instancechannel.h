#pragma once

#include "shell/handover/handoverrequest.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

/** How the running copy answered a later start. */
enum class HandOver {
    Unreachable, // no running copy took the files
    Taken, // the window opens them now
    Queued, // the window is busy: it opens them once it is free again
    TurnedAway, // so many files wait already that these were not taken
};

/**
 * The running copy's door for later starts: a local socket in a folder
 * only the user can enter (the user's runtime folder, or a private folder
 * of the cache), which answers only processes of the same user. A later
 * start hands over the files it was given and ends; the running copy comes
 * to the front and opens them.
 *
 * A request is read by readHandOverRequest (handoverrequest.h); the
 * first version's request is still taken.
 */
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);

    /** Listens at instanceSocketPath(); false (with a warning) when it cannot. Only the holder of the single-instance
     * lock calls it. */
    bool listen();

    /**
     * Takes each request as it arrives and says how: the window comes to
     * the front and opens the files now (Taken), once it is free (Queued),
     * or not at all (TurnedAway). It must not open them while it is called
     * (the later start waits for the answer). Without a receiver every
     * request is Taken.
     */
    void setReceiver(std::function<HandOver(const HandOverRequest &)> receiver) { m_receiver = std::move(receiver); }

    /** The largest request read: the paths of many thousand files. */
    static constexpr qint64 kMaxRequestBytes = qint64(4) << 20;
    /**
     * The most connections kept open at once; the oldest goes for a newer
     * one, so that connections held open cannot bring the window to its
     * open-file limit nor keep a later start out.
     */
    static constexpr int kMaxConnections = 16;
    /** How long a connection may take to send its request: a later start sends it at once. */
    static constexpr int kRequestTimeMs = 5000;
    /** How often the door is looked at, and opened again where it closed (as Qt's server does when a connection
     * cannot be taken: too many open files) or its socket was removed. */
    static constexpr int kWatchMs = 1000;

    /** The connections open now. */
    int openConnections() const { return int(m_connections.size()); }

Q_SIGNALS:
    /** A later start's request was answered: (absolute paths, the desktop's token). */
    void filesReceived(const QStringList &paths, const ActivationToken &activation);

private:
    void accept();
    void readRequest(QLocalSocket *socket);
    void drop(QLocalSocket *socket);
    bool openDoor(bool warn);
    void keepDoorOpen();

    QLocalServer *m_server;
    QTimer *m_watch;
    QString m_path;
    bool m_warnedClosed = false;
    QList<QLocalSocket *> m_connections; // oldest first
    std::function<HandOver(const HandOverRequest &)> m_receiver;
};

/**
 * The socket a running copy listens at, in the folder of the single-instance
 * lock; empty when no folder private to the user can be had.
 */
QString instanceSocketPath();

/**
 * Hands the request to the running copy and waits until it has taken the
 * files (or queued or turned them away). Tries for up to timeoutMs while
 * the running copy is still starting. Unreachable, with the reason in
 * error, when no running copy answered. A running copy of the first
 * version is sent the files alone.
 */
HandOver sendToRunningInstance(const HandOverRequest &request, int timeoutMs, QString *error);
