#include "shell/instancechannel.h"

#include "shell/startup.h"
#include "util/paths.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray kGreeting = QByteArrayLiteral("quillora-open 1\n");
const QByteArray kTaken = QByteArrayLiteral("taken\n");
const QByteArray kQueued = QByteArrayLiteral("queued\n");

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

// The request: the greeting, then each path followed by a zero byte, then
// one more zero byte.
QByteArray request(const QStringList &paths)
{
    QByteArray data = kGreeting;
    for (const QString &path : paths) {
        data += path.toUtf8();
        data += '\0';
    }
    data += '\0';
    return data;
}

} // namespace

QString InstanceSocketPath()
{
    const QString folder = InstanceFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("Quillora.socket");
}

TInstanceServer::TInstanceServer(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &TInstanceServer::accept);
}

bool TInstanceServer::listen()
{
    const QString path = InstanceSocketPath();
    if (path.isEmpty()) {
        qWarning("No folder private to the user holds the socket for later starts.");
        return false;
    }
    // Whoever holds the lock owns the name: a socket left there by a copy
    // that crashed goes.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        qWarning("Later starts cannot reach this copy: %s", qPrintable(m_server->errorString()));
        return false;
    }
    return true;
}

void TInstanceServer::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        readRequest(socket);
    }
}

void TInstanceServer::readRequest(QLocalSocket *socket)
{
    // The request stays in the socket's buffer until it is whole.
    const qint64 available = socket->bytesAvailable();
    if (available > kMaxRequestBytes) {
        socket->abort();
        return;
    }
    const QByteArray data = socket->peek(available);
    if (!data.startsWith(kGreeting)) {
        if (!kGreeting.startsWith(data))
            socket->abort();
        return;
    }
    const QByteArray body = data.mid(kGreeting.size());
    const bool whole = body == QByteArray(1, '\0') || body.endsWith(QByteArray(2, '\0'));
    if (!whole)
        return;
    socket->read(available);
    QStringList paths;
    for (const QByteArray &piece : body.split('\0')) {
        if (!piece.isEmpty())
            paths << QString::fromUtf8(piece);
    }
    // The later start may end as soon as the files are taken, before the
    // window has asked its questions about them, and also when the window
    // keeps them until its open dialog closes.
    socket->write(m_isBusy && m_isBusy() ? kQueued : kTaken);
    socket->flush();
    socket->disconnectFromServer();
    QMetaObject::invokeMethod(
        this, [this, paths] { Q_EMIT filesReceived(paths); }, Qt::QueuedConnection);
}

THandOver SendToRunningInstance(const QStringList &paths, int timeoutMs, QString *error)
{
    const QString path = InstanceSocketPath();
    if (path.isEmpty()) {
        *error = QStringLiteral("no folder private to the user holds the running copy's socket");
        return THandOver::Unreachable;
    }
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running copy may still be starting: its socket comes soon.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired()) {
            *error = socket.errorString();
            return THandOver::Unreachable;
        }
        QThread::msleep(50);
    }
    socket.write(request(paths));
    QByteArray answer;
    while (!answer.contains('\n') && socket.state() == QLocalSocket::ConnectedState) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
        else if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))) && deadline.hasExpired())
            break;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    if (answer == kTaken)
        return THandOver::Taken;
    if (answer == kQueued)
        return THandOver::Queued;
    *error = answer.isEmpty() ? socket.errorString() : QStringLiteral("the running copy did not take the files");
    return THandOver::Unreachable;
}
