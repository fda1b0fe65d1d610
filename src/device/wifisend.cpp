/*
 * Serves one APK to a phone on the local network with a minimal HTTP/1.1 server on a QTcpServer.
 * start opens the APK, draws a random token that forms the only valid path, listens on the chosen
 * address and arms the deadline; each accepted socket gets a Connection state in m_connections,
 * keyed by the socket. Requests pass from readRequest (framing and limits) through readWifiRequest
 * (parsing) to answer, which sends a small fixed reply or streams the APK through pumpApk. A
 * download counts as done once the kernel reports no unacknowledged bytes, or cannot tell;
 * completeDownload, the deadline or the request bound then call finish, which sets m_over, closes
 * everything and emits stopped.
 */
#include "device/wifisend.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <array>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif

namespace {

// A download is fed to the socket in pieces; at most this much waits in
// the socket's own buffer.
constexpr qint64 kChunk = qint64(64) * 1024;
// kChunk is 65536 bytes and kQueued 262144; pumpApk writes a further piece only while less than
// kQueued is still buffered.
constexpr qint64 kQueued = 4 * kChunk;

QByteArray statusLine(int status, const QByteArray &reason)
{
    // E.g. statusLine(404, "Not Found") gives "HTTP/1.1 404 Not Found\r\n".
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
}

// How often a download whose every byte is with the kernel is looked at
// until the phone has acknowledged them all.
constexpr int kDrainCheckMs = 20;

// The bytes the kernel still holds for the peer: not sent, or sent and not
// acknowledged. -1 where it cannot tell.
qint64 unacknowledgedBytes(int fd)
{
#ifdef SIOCOUTQ
    int queued = 0;
    // A negative descriptor, a failing ioctl or a platform without SIOCOUTQ all give -1, which
    // callers read differently: checkReceived takes it as received, dropConnection does not.
    if (fd >= 0 && ::ioctl(fd, SIOCOUTQ, &queued) == 0)
        return queued;
#else
    Q_UNUSED(fd);
#endif
    return -1;
}

// What every answer carries: nothing is kept, sniffed, referred to or reused.
const QByteArray kCommonHeaders = "Cache-Control: no-store, no-cache, must-revalidate, max-age=0\r\n"
                                  "Pragma: no-cache\r\n"
                                  "Expires: 0\r\n"
                                  "X-Content-Type-Options: nosniff\r\n"
                                  "Referrer-Policy: no-referrer\r\n"
                                  "Connection: close\r\n";

} // namespace

// Every character outside ASCII letters, digits, '-', '_' and '.' becomes '_', the result is cut
// to 80 characters, leading dots go, and ".apk" is added unless present in any case: "My photo!"
// gives "My_photo_.apk", and "..apk" loses its dots to "apk" and becomes "apk.apk".
QString wifiFileName(const QString &name)
{
    QString safe;
    for (const QChar c : name) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
        safe += plain ? c : QLatin1Char('_');
    }
    // The cut comes before ".apk" may be added, so a result can reach 84 characters.
    safe = safe.left(80);
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    if (!safe.endsWith(QStringLiteral(".apk"), Qt::CaseInsensitive))
        safe += QStringLiteral(".apk");
    // An empty name, or one of dots only, arrives here as ".apk" and becomes "Wallpaper.apk".
    if (safe == QStringLiteral(".apk"))
        safe.prepend(QStringLiteral("Wallpaper"));
    return safe;
}

// Keeps addresses whose interface is up, running and allowed by mayListenOn, and puts those of the
// default-route interface first.
QList<WifiAddress> wifiSendAddresses(const AddressSource &source)
{
    const QString routed = source.defaultRouteInterface();
    QList<WifiAddress> found;
    const QList<InterfaceAddress> entries = source.addresses();
    for (const InterfaceAddress &entry : entries) {
        if (!entry.up || !entry.running || !source.mayListenOn(entry.address, entry.loopback))
            continue;
        WifiAddress address;
        address.address = entry.address;
        // A missing or zero prefix length falls back to 24, so acceptConnections then admits peers
        // of the same /24 network.
        address.prefixLength = entry.prefixLength > 0 ? entry.prefixLength : 24;
        address.interfaceName = entry.label;
        address.defaultRoute = !routed.isEmpty() && entry.interfaceName == routed;
        found << address;
    }
    // The sort is stable, so each group keeps the source's order; a goes before b only when a has
    // the default route and b has not.
    std::stable_sort(found.begin(), found.end(),
        [](const WifiAddress &a, const WifiAddress &b) { return a.defaultRoute && !b.defaultRoute; });
    return found;
}

// State of one connection, held through a shared pointer in m_connections and freed once taken
// from the map and released.
struct WifiSend::Connection
{
    ~Connection()
    {
        if (socketCopy >= 0)
            ::close(socketCopy);
    }

    QString peer;
    QByteArray buffer;
    QTimer *timer = nullptr;
    // order is the rank of acceptance; the lowest among token-less connections is pushed out
    // first.
    quint64 order = 0;
    // Set once the head is complete or too large; later bytes on the socket are not read.
    bool answered = false;
    // Its request names the token: a phone that scanned the code, not a
    // stranger, whom a newer connection may push out when all are taken.
    bool hasToken = false;
    // streaming, handedAll and complete mark the download's stages: header written, every byte
    // with the kernel, every byte acknowledged.
    bool streaming = false;
    bool handedAll = false;
    bool complete = false;
    // Bytes of the APK written so far, also the file offset of the next piece.
    qint64 sent = 0;
    // A second descriptor of the download's socket, which outlives Qt's
    // closing of its own when the peer goes: what the kernel still holds
    // for the peer is read from it.
    int socketCopy = -1;
    // Polls checkReceived every 20 ms once handedAll is set; a child of the socket.
    QTimer *drain = nullptr;
};

WifiSend::WifiSend(const AddressSource &addresses, QObject *parent) : QObject(parent), m_addresses(addresses)
{
    m_server = new QTcpServer(this);
    connect(m_server, &QTcpServer::newConnection, this, &WifiSend::acceptConnections);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] { finish(StopReason::TimeLimit); });
}

WifiSend::~WifiSend()
{
    // m_over first, so handlers reached during teardown return at once; the map is emptied before
    // the sockets are deleted, so no lookup finds a deleted one.
    m_over = true;
    m_server->close();
    const QList<QTcpSocket *> sockets = m_connections.keys();
    m_connections.clear();
    for (QTcpSocket *socket : sockets) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        delete socket;
    }
}

bool WifiSend::isServing() const
{
    // False after finish, and also while nothing listens, e.g. after a failed listen in start.
    return !m_over && m_server->isListening();
}

QString WifiSend::hostText() const
{
    return m_address.address.toString() + QLatin1Char(':') + QString::number(m_port);
}

QString WifiSend::pageUrl() const
{
    return QStringLiteral("http://") + hostText() + QLatin1Char('/') + m_token + QLatin1Char('/');
}

QString WifiSend::apkUrl() const
{
    return pageUrl() + m_fileName;
}

// May be called again to move the offer to another address: the APK, file name, page and token of
// the call that opened the file are kept, the old listener is closed, and the deadline runs on
// from the first start.
bool WifiSend::start(
    const QString &apkPath, const QString &fileName, const QByteArray &page, const WifiAddress &address, QString *error)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = msg(MessageId::WifiNotStarted, { address.address.toString(), reason });
        return false;
    };
    if (m_over)
        return fail(msg(MessageId::WifiEndedByUser));
    if (!m_addresses.mayListenOn(address.address, address.address.isLoopback()))
        return fail(msg(MessageId::WifiNotPrivate));
    if (!m_apk.isOpen()) {
        m_apk.setFileName(apkPath);
        if (!QFileInfo(apkPath).isFile() || !m_apk.open(QIODevice::ReadOnly))
            return fail(m_apk.errorString());
        m_apkSize = m_apk.size();
        m_fileName = wifiFileName(fileName);
        m_page = page;
        // Four 32-bit words from the system generator make 16 bytes, a 32-digit hex token.
        std::array<quint32, 4> random{};
        QRandomGenerator::system()->fillRange(random.data(), random.size());
        m_token =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(random.data()), int(sizeof(random))).toHex());
    }
    // Another address: the one listened on so far answers no more.
    m_server->close();
    m_server->setMaxPendingConnections(m_limits.maxConnections);
    m_address = address;
    // Port 0 lets the system choose a free port, read back below; on failure nothing listens and
    // isServing turns false.
    if (!m_server->listen(address.address, 0))
        return fail(m_server->errorString());
    m_port = m_server->serverPort();
    if (!m_deadline->isActive()) {
        m_deadline->start(m_limits.timeLimitMs);
        m_stopsAt = QDateTime::currentDateTime().addMSecs(m_limits.timeLimitMs);
    }
    Q_EMIT logLine(
        msg(MessageId::WifiOffered, { pageUrl(), QLocale().toString(m_stopsAt.time(), QLocale::ShortFormat) }));
    return true;
}

void WifiSend::acceptConnections()
{
    // All pending sockets are taken in one call; setParent makes WifiSend own each, and each
    // refused one is deleted later.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Only the listening address's own network may ask, a few at a time.
        const QHostAddress peer = socket->peerAddress();
        // E.g. with prefix 24, an IPv4 peer counts as local when its first three bytes match the
        // listening address.
        const bool local = peer.isInSubnet(m_address.address, m_address.prefixLength);
        // With every slot taken, the oldest connection that has not named
        // the token makes room: slow strangers cannot keep the phone out.
        if (!m_over && local && m_connections.size() >= m_limits.maxConnections) {
            // Only token-less connections are candidates; when every slot holds a token
            // connection, none is dropped and the newcomer is refused below.
            QTcpSocket *oldest = nullptr;
            quint64 oldestOrder = 0;
            for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
                if (!it.value()->hasToken && (!oldest || it.value()->order < oldestOrder)) {
                    oldest = it.key();
                    oldestOrder = it.value()->order;
                }
            }
            if (oldest)
                dropConnection(oldest);
        }
        // Checked again after an eviction; dropConnection took the old entry from the map, so the
        // size leaves room.
        if (m_over || !local || m_connections.size() >= m_limits.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto state = std::make_shared<Connection>();
        state->order = ++m_connectionCount;
        state->peer = peer.toString();
        state->timer = new QTimer(socket);
        state->timer->setSingleShot(true);
        m_connections.insert(socket, state);
        // Qt buffers one byte more than a head may have, just enough for readRequest to see an
        // overlong head.
        socket->setReadBufferSize(m_limits.maxHeaderBytes + 1);
        // The request timer is a child of the socket and dies with it; its timeout drops a
        // connection whose head did not arrive in time. dropConnection cuts all these connections
        // before the socket goes.
        connect(state->timer, &QTimer::timeout, socket, [this, socket] { dropConnection(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pumpApk(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropConnection(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { dropConnection(socket); });
        state->timer->start(m_limits.requestTimeoutMs);
        // Bytes that arrived before readyRead was connected are read at once.
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void WifiSend::readRequest(QTcpSocket *socket)
{
    auto *state = m_connections.value(socket).get();
    if (!state || state->answered || m_over)
        return;
    // Reads only what keeps the buffer at maxHeaderBytes + 1 bytes at most.
    state->buffer += socket->read(m_limits.maxHeaderBytes + 1 - state->buffer.size());
    const QByteArray tokenPath = " /" + m_token.toLatin1() + '/';
    // Recomputed on every read: with token "ab", "GET /ab/…" has " /ab/" at index 3 and "HEAD
    // /ab/…" at index 4; another start, or the token elsewhere, leaves it false.
    state->hasToken = (state->buffer.startsWith("GET") || state->buffer.startsWith("HEAD"))
        && state->buffer.indexOf(tokenPath) == (state->buffer.startsWith("GET") ? 3 : 4);
    const int end = state->buffer.indexOf("\r\n\r\n");
    // Too large means no blank line yet and the buffer already holding maxHeaderBytes + 1 bytes.
    const bool tooLarge = end < 0 && state->buffer.size() > m_limits.maxHeaderBytes;
    if (end < 0 && !tooLarge)
        return;
    // From here the socket gets exactly one answer and its request timer no longer runs.
    state->answered = true;
    state->timer->stop();
    // Requests that name the token count towards the bound; those of
    // strangers, who cannot know it, get their 404 and never end the offer
    // for the phone.
    if (state->hasToken && ++m_requests > m_limits.maxRequests) {
        finish(StopReason::TooManyRequests);
        return;
    }
    // The request bound is checked first, so an overlong head with the token still counts towards
    // it.
    if (tooLarge) {
        sendSmall(socket, 431, "Request Header Fields Too Large", "text/plain", "Too large\n", false);
        return;
    }
    // The head stops before the blank line, so its last header line has no CRLF.
    const QByteArray head = state->buffer.left(end);
    state->buffer.clear();
    answer(socket, head);
}

// Parses one request head into what it asks for; each failed check returns the request as it was
// constructed.
WifiRequest readWifiRequest(const QByteArray &head, const QByteArray &token, const QByteArray &fileName)
{
    const int lineEnd = head.indexOf("\r\n");
    const QByteArray requestLine = lineEnd < 0 ? head : head.left(lineEnd);
    const QByteArray headers = lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2);
    WifiRequest request;
    // "METHOD SP target SP HTTP/1.x", visible ASCII only.
    for (const char c : requestLine) {
        if (c < 0x20 || c > 0x7e)
            return request;
    }
    const QList<QByteArray> parts = requestLine.split(' ');
    // Exactly two single spaces are allowed: "GET / HTTP/1.1" splits into three parts, while a
    // double space adds an empty part and fails.
    if (parts.size() != 3 || (parts.at(2) != "HTTP/1.1" && parts.at(2) != "HTTP/1.0"))
        return request;
    // No body is read: a request that announces one is refused, and so
    // is a header line that is not "name: value".
    const QList<QByteArray> lines = headers.isEmpty() ? QList<QByteArray>() : headers.split('\n');
    for (const QByteArray &line : lines) {
        // Lines are split on LF and the CR of CRLF is chopped; any other CR fails the check below.
        const QByteArray field = line.endsWith('\r') ? line.chopped(1) : line;
        const int colon = field.indexOf(':');
        // A leading space or tab is a folded continuation, and a colon missing or at the start
        // leaves no name; each rejects the whole request.
        if (colon <= 0 || field.contains('\r') || field.startsWith(' ') || field.startsWith('\t'))
            return request;
        const QByteArray name = field.left(colon).trimmed().toLower();
        const QByteArray value = field.mid(colon + 1).trimmed();
        // "Content-Length: 0" is the only body framing let through.
        if (name == "transfer-encoding" || (name == "content-length" && value != "0"))
            return request;
    }
    const QByteArray &method = parts.at(0);
    request.headOnly = method == "HEAD";
    if (method != "GET" && !request.headOnly) {
        request.asks = WifiRequest::Asks::OtherMethod;
        return request;
    }
    // The path is compared byte for byte as it came: nothing is decoded,
    // so no spelling of another path can reach anything.
    const QByteArray page = '/' + token + '/';
    const QByteArray &target = parts.at(1);
    // With token "ab" and file "W.apk", only "/ab/" gives Page and "/ab/W.apk" gives Apk; "/ab",
    // "/ab/?x" and "/ab/W.apk?x" give Nothing.
    request.asks = target == page   ? WifiRequest::Asks::Page
        : target == page + fileName ? WifiRequest::Asks::Apk
                                    : WifiRequest::Asks::Nothing;
    return request;
}

void WifiSend::answer(QTcpSocket *socket, const QByteArray &head)
{
    const WifiRequest request = readWifiRequest(head, m_token.toLatin1(), m_fileName.toLatin1());
    auto *state = m_connections.value(socket).get();
    switch (request.asks) {
    case WifiRequest::Asks::Malformed:
        return sendSmall(socket, 400, "Bad Request", "text/plain", "Bad request\n", false);
    case WifiRequest::Asks::OtherMethod:
        return sendSmall(socket, 405, "Method Not Allowed", "text/plain", "Method not allowed\n", false);
    case WifiRequest::Asks::Page:
        // A HEAD of the page is answered but not logged as an opening.
        if (!request.headOnly)
            Q_EMIT logLine(msg(MessageId::WifiPageOpened, { state->peer }));
        return sendSmall(socket, 200, "OK", "text/html; charset=utf-8", m_page, request.headOnly);
    case WifiRequest::Asks::Apk:
        return sendApk(socket, request.headOnly);
    case WifiRequest::Asks::Nothing:
        break;
    }
    sendSmall(socket, 404, "Not Found", "text/plain", "Not found\n", request.headOnly);
}

void WifiSend::sendSmall(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &contentType,
    const QByteArray &body, bool headOnly)
{
    QByteArray response = statusLine(status, reason) + kCommonHeaders;
    response += "Content-Type: " + contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Only the landing page carries the content security policy.
    if (status == 200) {
        response += "Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; "
                    "form-action 'none'; frame-ancestors 'none'\r\n";
    }
    if (status == 405)
        response += "Allow: GET, HEAD\r\n";
    response += "\r\n";
    // For HEAD the Content-Length still gives the body's size; only the body bytes are left out.
    if (!headOnly)
        response += body;
    socket->write(response);
    // disconnectFromHost lets the queued bytes be written before the socket closes, so the answer
    // is not cut.
    socket->disconnectFromHost();
}

void WifiSend::sendApk(QTcpSocket *socket, bool headOnly)
{
    auto *state = m_connections.value(socket).get();
    QByteArray response = statusLine(200, "OK") + kCommonHeaders;
    response += "Content-Type: application/vnd.android.package-archive\r\n";
    response += "Content-Disposition: attachment; filename=\"" + m_fileName.toLatin1() + "\"\r\n";
    response += "Content-Length: " + QByteArray::number(m_apkSize) + "\r\n\r\n";
    socket->write(response);
    if (headOnly) {
        socket->disconnectFromHost();
        return;
    }
    Q_EMIT logLine(msg(MessageId::WifiDownloadStarted, { state->peer }));
    state->streaming = true;
    // The duplicate is made after the header is written and before the first piece; if it fails,
    // socketCopy is -1 and unacknowledgedBytes gives -1.
    state->socketCopy = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    pumpApk(socket);
}

void WifiSend::pumpApk(QTcpSocket *socket)
{
    auto *state = m_connections.value(socket).get();
    // Also runs on every bytesWritten, so a socket not streaming, a finished download or an ended
    // offer is left alone.
    if (!state || !state->streaming || state->complete || m_over)
        return;
    // Each piece is read at the connection's own offset, so several downloads can share the one
    // open file.
    while (state->sent < m_apkSize && socket->bytesToWrite() < kQueued) {
        QByteArray chunk;
        if (m_apk.seek(state->sent))
            chunk = m_apk.read(qMin(kChunk, m_apkSize - state->sent));
        if (chunk.isEmpty()) {
            // The file cannot be read (any more): this answer breaks off.
            dropConnection(socket);
            return;
        }
        state->sent += chunk.size();
        socket->write(chunk);
    }
    // Something left to hand over, or Qt still holding bytes: the next bytesWritten calls back
    // here.
    if (state->sent < m_apkSize || socket->bytesToWrite() > 0)
        return;
    // Every byte is with the kernel; the phone has it once it has
    // acknowledged them all.
    if (!state->handedAll) {
        state->handedAll = true;
        state->drain = new QTimer(socket);
        state->drain->setInterval(kDrainCheckMs);
        connect(state->drain, &QTimer::timeout, this, [this, socket] { checkReceived(socket); });
        state->drain->start();
    }
    // Checking at once covers a peer that has already acknowledged everything.
    checkReceived(socket);
}

void WifiSend::checkReceived(QTcpSocket *socket)
{
    auto *state = m_connections.value(socket).get();
    if (!state || !state->handedAll || state->complete || m_over)
        return;
    // Without the kernel's count, what it took counts as received.
    const qint64 unacknowledged = unacknowledgedBytes(state->socketCopy);
    // Bytes still unacknowledged: the next drain tick looks again.
    if (unacknowledged > 0)
        return;
    completeDownload(socket);
}

void WifiSend::completeDownload(QTcpSocket *socket)
{
    auto *state = m_connections.value(socket).get();
    // One complete download, and the offer is over.
    state->complete = true;
    if (state->drain)
        state->drain->stop();
    // The peer is copied, so the value passed on does not depend on the state that finish drops.
    const QString peer = state->peer;
    Q_EMIT logLine(msg(MessageId::WifiDownloaded, { peer }));
    Q_EMIT downloaded(peer);
    finish(StopReason::Downloaded);
}

// Every way a connection ends comes here: timeout, disconnect, error, unreadable file, eviction
// and finish. A download whose socket closes with zero unacknowledged bytes counts as complete,
// not broken; -1 does not count here.
void WifiSend::dropConnection(QTcpSocket *socket)
{
    // A phone that closes once it has acknowledged the last byte has the APK.
    if (auto *streaming = m_connections.value(socket).get(); streaming && streaming->handedAll && !streaming->complete
        && !m_over && unacknowledgedBytes(streaming->socketCopy) == 0) {
        completeDownload(socket);
        return;
    }
    // take removes the entry and hands over its shared pointer, so the state and its duplicate
    // descriptor go when kept leaves scope; a second call for the same socket finds nothing and
    // returns.
    const std::shared_ptr<Connection> kept = m_connections.take(socket);
    if (!kept)
        return;
    Connection *state = kept.get();
    if (state->streaming && !state->complete && !m_over)
        Q_EMIT logLine(msg(MessageId::WifiDownloadBroken, { state->peer }));
    // Signals are cut first, so abort or disconnect here cannot call back into dropConnection.
    disconnect(socket, nullptr, this, nullptr);
    if (state->complete)
        socket->disconnectFromHost(); // what is queued still goes
    else
        socket->abort();
    // deleteLater, since this can run inside the socket's own signal.
    socket->deleteLater();
}

void WifiSend::finish(StopReason reason)
{
    // A second call returns at once, so stopped is emitted once from here.
    if (m_over)
        return;
    // m_over is set before the sockets are dropped, so dropConnection neither completes downloads
    // nor logs broken ones during the teardown; a completed one still closes gracefully.
    m_over = true;
    m_deadline->stop();
    m_server->close();
    // A copy of the keys, since dropConnection removes entries while the loop runs.
    const QList<QTcpSocket *> sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets)
        dropConnection(socket);
    m_apk.close();
    QString text;
    switch (reason) {
    case StopReason::Downloaded:
        text = msg(MessageId::WifiEndedDownloaded);
        break;
    case StopReason::TimeLimit:
        // Whole minutes, at least 1, as the dialog shows them.
        text = msg(MessageId::WifiEndedTime, { qMax(1, m_limits.timeLimitMs / 60000) });
        break;
    case StopReason::ByUser:
        text = msg(MessageId::WifiEndedByUser);
        break;
    case StopReason::TooManyRequests:
        text = msg(MessageId::WifiEndedRequests);
        break;
    }
    Q_EMIT logLine(text);
    Q_EMIT stopped(reason);
}
