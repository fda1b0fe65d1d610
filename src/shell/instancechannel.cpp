#include "shell/instancechannel.h"

#include "shell/startup.h"
#include "util/paths.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray kTaken = QByteArrayLiteral("taken\n");
const QByteArray kQueued = QByteArrayLiteral("queued\n");
const QByteArray kTurnedAway = QByteArrayLiteral("full\n");

// True when the process at the other end runs as this user.
bool peerIsThisUser(const QLocalSocket *socket)
{
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
#else
    Q_UNUSED(socket);
    return true; // the folder of the socket is the user's alone
#endif
}

// Sends data to the socket at path and returns the answer's line; reached
// tells whether a running copy was connected at all.
QByteArray exchange(
    const QString &path, const QByteArray &data, const QDeadlineTimer &deadline, bool *reached, QString *error)
{
    QLocalSocket socket;
    // The running copy may still be starting: its socket comes soon.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired()) {
            *reached = false;
            *error = socket.errorString();
            return {};
        }
        QThread::msleep(50);
    }
    *reached = true;
    socket.write(data);
    QByteArray answer;
    while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
        else if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) && deadline.hasExpired())
            break;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    if (answer.isEmpty())
        *error = socket.errorString();
    return answer;
}

} // namespace

QString instanceSocketPath()
{
    const QString folder = instanceFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Quillora.socket");
}

InstanceServer::InstanceServer(QObject *parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_watch(new QTimer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
    m_watch->setInterval(kWatchMs);
    connect(m_watch, &QTimer::timeout, this, &InstanceServer::keepDoorOpen);
}

bool InstanceServer::listen()
{
    m_path = instanceSocketPath();
    if (m_path.isEmpty()) {
        qWarning("No folder private to the user holds the socket for later starts.");
        return false;
    }
    const bool open = openDoor(true);
    // Whatever closes the door later (too many open files at one moment,
    // a removed socket), it opens again.
    m_watch->start();
    return open;
}

bool InstanceServer::openDoor(bool warn)
{
    m_server->close();
    // Whoever holds the lock owns the name: a socket left there by a copy
    // that crashed goes.
    QLocalServer::removeServer(m_path);
    if (!m_server->listen(m_path)) {
        if (warn)
            qWarning("Later starts cannot reach this copy: %s", qPrintable(m_server->errorString()));
        return false;
    }
    return true;
}

void InstanceServer::keepDoorOpen()
{
    if (m_server->isListening() && QFileInfo(m_path).exists())
        return;
    // Said once while it stays closed, not each second.
    m_warnedClosed = !openDoor(!m_warnedClosed);
}

void InstanceServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The oldest connection makes room: a later start's comes last.
        if (m_connections.size() >= kMaxConnections)
            drop(m_connections.first());
        m_connections << socket;
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        QTimer::singleShot(kRequestTimeMs, socket, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
}

void InstanceServer::drop(QLocalSocket *socket)
{
    if (!m_connections.removeOne(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void InstanceServer::readRequest(QLocalSocket *socket)
{
    // The request stays in the socket's buffer until it is whole.
    const qint64 available = socket->bytesAvailable();
    if (available > kMaxRequestBytes) {
        drop(socket);
        return;
    }
    HandOverRequest request;
    const HandOverRead read = readHandOverRequest(socket->peek(available), &request);
    if (read == HandOverRead::Refused)
        drop(socket);
    if (read != HandOverRead::Whole)
        return;
    socket->read(available);
    // The later start may end as soon as the files are taken, before the
    // window has asked its questions about them, and also when the window
    // keeps them until its open dialog closes.
    const HandOver answer = m_receiver ? m_receiver(request) : HandOver::Taken;
    socket->write(answer == HandOver::Queued ? kQueued : answer == HandOver::TurnedAway ? kTurnedAway : kTaken);
    socket->flush();
    socket->disconnectFromServer();
    QMetaObject::invokeMethod(
        this, [this, request] { Q_EMIT filesReceived(request.paths, request.activation); }, Qt::QueuedConnection);
}

HandOver sendToRunningInstance(const HandOverRequest &request, int timeoutMs, QString *error)
{
    const QString path = instanceSocketPath();
    if (path.isEmpty()) {
        *error = QStringLiteral("no folder private to the user holds the running copy's socket");
        return HandOver::Unreachable;
    }
    const QDeadlineTimer deadline(timeoutMs);
    // A running copy of the first version closes the door on the second's
    // greeting without a word: it is sent the files alone.
    for (const int version : { 2, 1 }) {
        bool reached = false;
        const QByteArray answer = exchange(path, encodeHandOverRequest(request, version), deadline, &reached, error);
        if (!reached)
            return HandOver::Unreachable;
        if (answer == kTaken)
            return HandOver::Taken;
        if (answer == kQueued)
            return HandOver::Queued;
        if (answer == kTurnedAway)
            return HandOver::TurnedAway;
        if (!answer.isEmpty()) {
            *error = QStringLiteral("the running copy did not take the files");
            return HandOver::Unreachable;
        }
    }
    return HandOver::Unreachable;
}
