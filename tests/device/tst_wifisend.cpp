#include "device/wifisend.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testcontext.h"
#include "testregistry.h"
#include "wificlient.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <QScopeGuard>

#include <algorithm>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const WifiAddress kLoopback{ QHostAddress(QHostAddress::LocalHost), 8, QStringLiteral("lo"), true };

// Adds what fd has to read now to got; false when nothing came.
bool receiveSome(int fd, QByteArray &got)
{
    char data[4096];
    const ssize_t n = ::recv(fd, data, sizeof(data), 0);
    if (n <= 0)
        return false;
    got.append(data, n);
    return true;
}

int waitingToBeRead(int fd)
{
    int waiting = 0;
    return ::ioctl(fd, FIONREAD, &waiting) == 0 ? waiting : 0;
}

quint16 localPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// The bytes the kernel holds for the connection from the server's port to
// the client's (unsent or unacknowledged), from the kernel's TCP table.
qint64 sendQueueTowards(quint16 serverPort, quint16 clientPort)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray local = ':' + QByteArray::number(serverPort, 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = ':' + QByteArray::number(clientPort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "sl local rem st tx_queue:rx_queue ..."
        if (fields.size() > 4 && fields.at(1).endsWith(local) && fields.at(2).endsWith(remote))
            return fields.at(4).split(':').value(0).toLongLong(nullptr, 16);
    }
    return 0;
}

// Interfaces written as "NAME ADDRESS/PREFIX [down] [loopback]", one an entry.
QList<InterfaceAddress> interfaces(const QStringList &descriptions)
{
    QList<InterfaceAddress> result;
    for (const QString &description : descriptions) {
        const QStringList words = description.split(QLatin1Char(' '));
        InterfaceAddress entry;
        entry.interfaceName = words.at(0);
        entry.label = words.at(0) + QStringLiteral(" (label)");
        const auto subnet = QHostAddress::parseSubnet(words.at(1));
        entry.address = QHostAddress(words.at(1).section(QLatin1Char('/'), 0, 0));
        entry.prefixLength = subnet.second;
        entry.up = !words.contains(QStringLiteral("down"));
        entry.running = entry.up;
        entry.loopback = words.contains(QStringLiteral("loopback"));
        result << entry;
    }
    return result;
}

} // namespace

// The offer over Wi-Fi, bound to 127.0.0.1 (the test's address source allows loopback only) and
// asked by curl and by raw sockets: only its two paths answer, one complete
// download ends it, and so do its time limit, its request bound and Stop.
class TestWifiSend : public QObject
{
    Q_OBJECT

    LoopbackAddresses m_loopback;
    QTemporaryDir m_dir;
    QString m_apk;
    QByteArray m_apkBytes;
    std::unique_ptr<WifiSend> m_server;
    QStringList m_log;

    // Starts an offer of the fixture APK as "Beach.apk" with these limits.
    void startServer(const WifiSend::Limits &limits = WifiSend::Limits())
    {
        m_server = std::make_unique<WifiSend>(m_loopback);
        m_server->setLimits(limits);
        connect(m_server.get(), &WifiSend::logLine, this, [this](const QString &line) { m_log << line; });
        QString error;
        QVERIFY2(m_server->start(m_apk, QStringLiteral("Beach"), QByteArray("<html>landing</html>"), kLoopback, &error),
            qPrintable(error));
        QVERIFY(m_server->isServing());
    }

    quint16 port() const { return quint16(QUrl(m_server->pageUrl()).port()); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QString path(const QString &pattern) const
    {
        return QString(pattern).replace(QStringLiteral("{T}"), m_server->token());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Large enough that a client that stops reading holds the download
        // in the middle, with bytes that are no text.
        m_apkBytes.resize(24 * 1024 * 1024);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(m_apkBytes.data()), m_apkBytes.size() / 4);
        m_apkBytes.replace(0, 2, "PK");
        m_apk = m_dir.filePath(QStringLiteral("built.apk"));
        QFile file(m_apk);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(m_apkBytes), qint64(m_apkBytes.size()));
    }

    void cleanup()
    {
        m_server.reset();
        m_log.clear();
    }

    // The page, then the APK whole with its headers; then nothing answers.
    void oneDownloadThenNothing()
    {
        startServer();
        QSignalSpy stopped(m_server.get(), &WifiSend::stopped);
        QVERIFY(m_server->pageUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(m_server->token()).hasMatch());
        QCOMPARE(m_server->apkUrl(), m_server->pageUrl() + QStringLiteral("Beach.apk"));
        {
            // Each offer draws a token of its own.
            WifiSend other(m_loopback);
            QVERIFY(other.start(m_apk, QStringLiteral("Beach"), QByteArray(), kLoopback, nullptr));
            QVERIFY(other.token() != m_server->token());
        }

        const CurlResult page = runCurl(m_server->pageUrl(), m_dir.path());
        QCOMPARE(page.status, 200);
        QCOMPARE(page.body, QByteArray("<html>landing</html>"));
        QVERIFY2(page.headers.contains("Content-Type: text/html; charset=utf-8"), page.headers.constData());
        QVERIFY2(page.headers.contains("Cache-Control: no-store"), page.headers.constData());
        QVERIFY(m_server->isServing());

        const CurlResult apk = runCurl(m_server->apkUrl(), m_dir.path());
        QCOMPARE(apk.exitCode, 0);
        QCOMPARE(apk.status, 200);
        QVERIFY(apk.body == m_apkBytes);
        QVERIFY2(
            apk.headers.contains("Content-Type: application/vnd.android.package-archive"), apk.headers.constData());
        QVERIFY2(
            apk.headers.contains("Content-Disposition: attachment; filename=\"Beach.apk\""), apk.headers.constData());
        QVERIFY2(apk.headers.contains("Cache-Control: no-store"), apk.headers.constData());
        QVERIFY2(apk.headers.contains(QByteArray("Content-Length: " + QByteArray::number(m_apkBytes.size()))),
            apk.headers.constData());

        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(stopped.at(0).at(0).value<WifiSend::StopReason>(), WifiSend::StopReason::Downloaded);
        QVERIFY(!m_server->isServing());
        QVERIFY2(m_log.contains(msg(MessageId::WifiPageOpened, { QStringLiteral("127.0.0.1") })),
            qPrintable(m_log.join('\n')));
        QVERIFY2(m_log.contains(msg(MessageId::WifiDownloaded, { QStringLiteral("127.0.0.1") })),
            qPrintable(m_log.join('\n')));

        // A second download finds no one listening.
        const CurlResult again = runCurl(m_server->apkUrl(), m_dir.path());
        QCOMPARE(again.status, 0);
        QVERIFY(again.body.isEmpty());
        QCOMPARE(stopped.size(), 1);
    }

    // Every other path, however spelt, gets 404 and none of the file; the
    // offer goes on.
    void otherPathsFindNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::newRow("root") << "/" << 404;
        QTest::newRow("wrong token") << "/0123456789abcdef0123456789abcdef/Beach.apk" << 404;
        QTest::newRow("token in capitals") << "/{T}/Beach.apk@upper" << 404;
        QTest::newRow("token without its slash") << "/{T}" << 404;
        QTest::newRow("another file") << "/{T}/built.apk" << 404;
        QTest::newRow("listing") << "/{T}/?C=M;O=A" << 404;
        QTest::newRow("dot dot") << "/{T}/../built.apk" << 404;
        QTest::newRow("dot dot up and back") << "/x/../{T}/Beach.apk" << 404;
        QTest::newRow("encoded dots") << "/{T}/%2e%2e/%2e%2e/etc/passwd" << 404;
        QTest::newRow("encoded slash") << "/{T}%2fBeach.apk" << 404;
        QTest::newRow("encoded token") << "/%7B{T}%7D/Beach.apk" << 404;
        QTest::newRow("dot segment") << "/{T}/./Beach.apk" << 404;
        QTest::newRow("double slash") << "//{T}/Beach.apk" << 404;
        QTest::newRow("trailing slash") << "/{T}/Beach.apk/" << 404;
        QTest::newRow("query") << "/{T}/Beach.apk?download=1" << 404;
        QTest::newRow("backslash") << "/{T}\\Beach.apk" << 404;
        QTest::newRow("long path") << "/{T}/" + QString(4000, QLatin1Char('a')) << 404;
        // Refused with 431, or cut off while the client still sends: never the file.
        QTest::newRow("too long path") << "/{T}/" + QString(20000, QLatin1Char('a')) << -431;
    }
    void otherPathsFindNothing()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        startServer();
        QSignalSpy stopped(m_server.get(), &WifiSend::stopped);
        if (target.endsWith(QStringLiteral("@upper"))) {
            target.chop(6);
            target = path(target);
            target.replace(m_server->token(), m_server->token().toUpper());
        }
        const CurlResult result = runCurl(base() + path(target), m_dir.path());
        if (status < 0) {
            QVERIFY2(result.status == -status || result.status == 0, qPrintable(QString::number(result.status)));
        } else {
            QCOMPARE(result.status, status);
            QVERIFY(result.headers.contains("Cache-Control: no-store"));
        }
        QVERIFY2(result.body.size() < 100, result.body.left(100).constData());
        QVERIFY(!result.body.contains("PK"));
        QVERIFY(m_server->isServing());
        QCOMPARE(stopped.size(), 0);
    }

    // Requests no browser sends: refused before any path is judged.
    void strictRequestReader_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("post") << QByteArray("POST /{T}/Beach.apk HTTP/1.1\r\nHost: x\r\n\r\n") << 405;
        QTest::newRow("body") << QByteArray("GET /{T}/Beach.apk HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") << 400;
        QTest::newRow("chunked body") << QByteArray(
            "GET /{T}/Beach.apk HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                                      << 400;
        QTest::newRow("other version") << QByteArray("GET /{T}/Beach.apk HTTP/2.0\r\n\r\n") << 400;
        QTest::newRow("no version") << QByteArray("GET /{T}/Beach.apk\r\n\r\n") << 400;
        QTest::newRow("two spaces") << QByteArray("GET  /{T}/Beach.apk HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("control character") << QByteArray("GET /{T}/Beach.apk\x01 HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("header without colon") << QByteArray("GET /{T}/Beach.apk HTTP/1.1\r\nHost\r\n\r\n") << 400;
        QTest::newRow("folded header") << QByteArray("GET /{T}/ HTTP/1.1\r\nHost: x\r\n y\r\n\r\n") << 400;
        QTest::newRow("absolute form") << QByteArray("GET http://127.0.0.1/{T}/Beach.apk HTTP/1.1\r\n\r\n") << 404;
        // Refused with 431, or cut off while the client still sends.
        QTest::newRow("endless headers") << QByteArray("GET /{T}/ HTTP/1.1\r\n") + QByteArray(9000, 'x') << -431;
    }
    void strictRequestReader()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        startServer();
        QSignalSpy stopped(m_server.get(), &WifiSend::stopped);
        request.replace("{T}", m_server->token().toLatin1());
        const QByteArray answer = rawRequest(port(), request);
        if (status < 0)
            QVERIFY2(statusOf(answer) == -status || answer.isEmpty(), answer.left(100).constData());
        else
            QCOMPARE(statusOf(answer), status);
        QVERIFY(answer.size() < 1000);
        QVERIFY(m_server->isServing());
        QCOMPARE(stopped.size(), 0);
    }

    // HEAD says what a GET would bring and counts as no download; Stop ends
    // the offer at once.
    void headCountsNoneAndStopEnds()
    {
        startServer();
        QSignalSpy stopped(m_server.get(), &WifiSend::stopped);
        const CurlResult head = runCurl(m_server->apkUrl(), m_dir.path(), { QStringLiteral("--head") });
        QCOMPARE(head.status, 200);
        QVERIFY(head.headers.contains(QByteArray("Content-Length: " + QByteArray::number(m_apkBytes.size()))));
        QVERIFY(m_server->isServing());
        QCOMPARE(stopped.size(), 0);

        const QString page = m_server->pageUrl();
        m_server->stop();
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(stopped.at(0).at(0).value<WifiSend::StopReason>(), WifiSend::StopReason::ByUser);
        QCOMPARE(runCurl(page, m_dir.path()).status, 0);
        QVERIFY(m_log.contains(msg(MessageId::WifiEndedByUser)));
    }

    void timeLimitEndsTheOffer()
    {
        WifiSend::Limits limits;
        limits.timeLimitMs = 300;
        startServer(limits);
        QSignalSpy stopped(m_server.get(), &WifiSend::stopped);
        QVERIFY(stopped.wait(10000));
        QCOMPARE(stopped.at(0).at(0).value<WifiSend::StopReason>(), WifiSend::StopReason::TimeLimit);
        QVERIFY(!m_server->isServing());
        QCOMPARE(runCurl(m_server->apkUrl(), m_dir.path()).status, 0);
    }

    // Requests that name the token are counted and end the offer past the
    // bound; a stranger's guesses, who cannot know the token, get 404 and
    // do not end it for the phone.
    void requestsAreCounted_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("ends");
        QTest::newRow("the page, again and again") << "/{T}/" << true;
        QTest::newRow("paths below the token") << "/{T}/guess" << true;
        QTest::newRow("random tokens") << "/{R}/" << false;
        QTest::newRow("random tokens, the APK's name") << "/{R}/Beach.apk" << false;
        QTest::newRow("other paths") << "/guess" << false;
    }
    void requestsAreCounted()
    {
        QFETCH(QString, asked);
        QFETCH(bool, ends);
        WifiSend::Limits limits;
        limits.maxRequests = 3;
        startServer(limits);
        QSignalSpy stopped(m_server.get(), &WifiSend::stopped);
        for (int i = 0; i < 6; ++i) {
            const QString random = QString::number(QRandomGenerator::global()->generate64(), 16);
            const CurlResult answer =
                runCurl(base() + path(asked).replace(QStringLiteral("{R}"), random), m_dir.path());
            if (!m_server->isServing())
                break;
            QVERIFY(answer.status == 200 || answer.status == 404);
        }
        QCOMPARE(m_server->isServing(), !ends);
        if (ends) {
            QCOMPARE(stopped.size(), 1);
            QCOMPARE(stopped.at(0).at(0).value<WifiSend::StopReason>(), WifiSend::StopReason::TooManyRequests);
            return;
        }
        const CurlResult apk = runCurl(m_server->apkUrl(), m_dir.path());
        QVERIFY(apk.body == m_apkBytes);
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(stopped.at(0).at(0).value<WifiSend::StopReason>(), WifiSend::StopReason::Downloaded);
    }

    // Slow clients that hold every connection without naming the token are
    // pushed out, oldest first, by the phone's; those that named it (a
    // phone part-way through its request) keep their place.
    void slowStrangersCannotHoldTheSlots_data()
    {
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<int>("pageStatus");
        QTest::newRow("a byte of a request") << QByteArray("G") << 200;
        QTest::newRow("a guessed token, slowly") << QByteArray("GET /0123456789abcdef") << 200;
        QTest::newRow("the token, slowly") << QByteArray("GET /{T}/") << 0;
    }
    void slowStrangersCannotHoldTheSlots()
    {
        QFETCH(QByteArray, held);
        QFETCH(int, pageStatus);
        WifiSend::Limits limits;
        limits.maxConnections = 8;
        limits.requestTimeoutMs = 10 * 60 * 1000;
        startServer(limits);
        held.replace("{T}", m_server->token().toLatin1());
        std::vector<std::unique_ptr<QTcpSocket>> holders;
        for (int i = 0; i < limits.maxConnections; ++i) {
            holders.push_back(std::make_unique<QTcpSocket>());
            QSignalSpy connected(holders.back().get(), &QTcpSocket::connected);
            holders.back()->connectToHost(QStringLiteral("127.0.0.1"), port());
            QVERIFY(connected.wait(10000));
            holders.back()->write(held);
            QTRY_COMPARE(m_server->connectionCount(), i + 1);
        }
        QCOMPARE(runCurl(m_server->pageUrl(), m_dir.path()).status, pageStatus);
        const auto stillOpen = std::count_if(holders.cbegin(), holders.cend(),
            [](const auto &socket) { return socket->state() == QAbstractSocket::ConnectedState; });
        // The oldest stranger went; the others are still there.
        if (pageStatus == 200)
            QTRY_COMPARE(holders.front()->state(), QAbstractSocket::UnconnectedState);
        QVERIFY(stillOpen >= limits.maxConnections - 1);
        QVERIFY(m_server->isServing());
    }

    // A download counts once the phone has every byte, not once the bytes
    // are handed to the kernel: an APK that fits in the kernel's buffers,
    // of which the phone read a little and closed, leaves the offer open.
    void downloadCountsWhenReceived()
    {
        QByteArray small(48 * 1024, Qt::Uninitialized);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(small.data()), small.size() / 4);
        const QString smallApk = m_dir.filePath(QStringLiteral("small.apk"));
        {
            QFile file(smallApk);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(small), qint64(small.size()));
        }
        m_server = std::make_unique<WifiSend>(m_loopback);
        connect(m_server.get(), &WifiSend::logLine, this, [this](const QString &line) { m_log << line; });
        QVERIFY(m_server->start(smallApk, QStringLiteral("Beach"), QByteArray("<html></html>"), kLoopback, nullptr));
        QSignalSpy stopped(m_server.get(), &WifiSend::stopped);

        // A phone with a small receive buffer that stops reading.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        auto closer = qScopeGuard([fd] { ::close(fd); });
        const int buffer = 2048;
        QCOMPARE(::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer)), 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address));
        const QByteArray request = "GET /" + m_server->token().toLatin1() + "/Beach.apk HTTP/1.1\r\n\r\n";
        QTRY_VERIFY(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size());
        QByteArray got;
        QTRY_VERIFY(receiveSome(fd, got) && got.contains("\r\n\r\n") && got.size() >= 600);
        const qint64 response = got.indexOf("\r\n\r\n") + 4 + small.size();
        // Every byte has left the program: what the phone read, what waits
        // in its buffer, and what the kernel still holds for it.
        QTRY_VERIFY(got.size() + waitingToBeRead(fd) + sendQueueTowards(port(), localPort(fd)) >= response);
        QVERIFY2(stopped.isEmpty(), "counted as downloaded while the phone had not received it");
        closer.dismiss();
        ::close(fd);
        const QString broken = msg(MessageId::WifiDownloadBroken, { QStringLiteral("127.0.0.1") });
        QTRY_VERIFY2(m_log.contains(broken) || !stopped.isEmpty(), qPrintable(m_log.join('\n')));
        QCOMPARE(stopped.size(), 0);
        QVERIFY(m_server->isServing());

        // A phone that reads it all has it, and the offer is over.
        const CurlResult apk = runCurl(m_server->apkUrl(), m_dir.path());
        QVERIFY(apk.body == small);
        QTRY_COMPARE(stopped.size(), 1);
        QCOMPARE(stopped.at(0).at(0).value<WifiSend::StopReason>(), WifiSend::StopReason::Downloaded);
    }

    // No more connections than the bound are open: one beyond it pushes
    // out the oldest that has not named the token, the others stay; one
    // that sends nothing is closed when its time is up.
    void idleConnectionsAreBounded()
    {
        WifiSend::Limits limits;
        limits.maxConnections = 2;
        limits.requestTimeoutMs = 10 * 60 * 1000;
        startServer(limits);
        QTcpSocket first, second, third;
        for (QTcpSocket *socket : { &first, &second }) {
            QSignalSpy connected(socket, &QTcpSocket::connected);
            socket->connectToHost(QStringLiteral("127.0.0.1"), port());
            QVERIFY(connected.wait(10000));
        }
        QTRY_COMPARE(m_server->connectionCount(), 2);
        QSignalSpy firstClosed(&first, &QTcpSocket::disconnected);
        third.connectToHost(QStringLiteral("127.0.0.1"), port());
        QVERIFY(firstClosed.wait(10000));
        QCOMPARE(m_server->connectionCount(), 2);
        QCOMPARE(second.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(third.state(), QAbstractSocket::ConnectedState);
        second.abort();
        third.abort();

        limits.maxConnections = 8;
        limits.requestTimeoutMs = 300;
        startServer(limits);
        QTcpSocket silent;
        QSignalSpy connected(&silent, &QTcpSocket::connected);
        QSignalSpy closed(&silent, &QTcpSocket::disconnected);
        silent.connectToHost(QStringLiteral("127.0.0.1"), port());
        QVERIFY(connected.wait(10000));
        QVERIFY(closed.wait(10000));
        QVERIFY(silent.readAll().isEmpty());
        // The bound is of each connection's time: the offer itself goes on.
        QVERIFY(m_server->isServing());
        QCOMPARE(runCurl(m_server->pageUrl(), m_dir.path()).status, 200);
    }

    // Only the listening address's own network may ask: with a network of
    // one address, a neighbour on loopback (127.0.0.2) is turned away.
    void otherNetworksAreTurnedAway()
    {
        m_server = std::make_unique<WifiSend>(m_loopback);
        QVERIFY(m_server->start(m_apk, QStringLiteral("Beach"), QByteArray("<html></html>"),
            WifiAddress{ QHostAddress(QHostAddress::LocalHost), 32, QStringLiteral("lo"), true }, nullptr));
        QTcpSocket neighbour;
        QVERIFY(neighbour.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
        QSignalSpy closed(&neighbour, &QTcpSocket::disconnected);
        neighbour.connectToHost(QStringLiteral("127.0.0.1"), port());
        QVERIFY(closed.wait(10000));
        QVERIFY(neighbour.readAll().isEmpty());
        QCOMPARE(m_server->requestCount(), 0);
        QCOMPARE(runCurl(m_server->pageUrl(), m_dir.path()).status, 200);
    }

    // A download that breaks off is no download: the phone may try again.
    void brokenDownloadMayBeTriedAgain()
    {
        startServer();
        QSignalSpy stopped(m_server.get(), &WifiSend::stopped);
        {
            QTcpSocket socket;
            socket.setReadBufferSize(4096);
            QSignalSpy connected(&socket, &QTcpSocket::connected);
            socket.connectToHost(QStringLiteral("127.0.0.1"), port());
            QVERIFY(connected.wait(10000));
            socket.write("GET /" + m_server->token().toLatin1() + "/Beach.apk HTTP/1.1\r\n\r\n");
            QSignalSpy arrived(&socket, &QTcpSocket::readyRead);
            QVERIFY(arrived.wait(10000));
            QVERIFY(socket.peek(20).startsWith("HTTP/1.1 200"));
            socket.abort();
        }
        const QString broken = msg(MessageId::WifiDownloadBroken, { QStringLiteral("127.0.0.1") });
        QTRY_VERIFY2(m_log.contains(broken), qPrintable(m_log.join('\n')));
        QCOMPARE(stopped.size(), 0);
        const CurlResult apk = runCurl(m_server->apkUrl(), m_dir.path());
        QVERIFY(apk.body == m_apkBytes);
        QTRY_COMPARE(stopped.size(), 1);
    }

    // Only a private local address is ever listened on; loopback only when
    // a test asks for it.
    void onlyPrivateAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("10/8") << "10.1.2.3" << true;
        QTest::newRow("172.16/12") << "172.31.255.1" << true;
        QTest::newRow("just above 172.16/12") << "172.32.0.1" << false;
        QTest::newRow("192.168/16") << "192.168.1.20" << true;
        QTest::newRow("public") << "8.8.8.8" << false;
        QTest::newRow("link-local") << "169.254.10.10" << false;
        QTest::newRow("shared address space") << "100.64.0.1" << false;
        QTest::newRow("any") << "0.0.0.0" << false;
        QTest::newRow("loopback") << "127.0.0.1" << false;
        QTest::newRow("loopback elsewhere") << "127.0.0.2" << false;
        QTest::newRow("IPv6 any") << "::" << false;
        QTest::newRow("IPv6 mapped private") << "::ffff:192.168.1.20" << false;
    }
    void onlyPrivateAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPrivate);
        QCOMPARE(isPrivateLanAddress(QHostAddress(address)), isPrivate);
        // A private address would put a port on this machine's network, and
        // so would "any" if it were taken: neither is tried.
        if (isPrivate || QHostAddress(address).isEqual(QHostAddress::AnyIPv4)
            || QHostAddress(address) == QHostAddress(QHostAddress::AnyIPv6))
            return;
        // The program's own rule, as the system's addresses come with it.
        const SystemAddressSource system;
        WifiSend server(system);
        QString error;
        const bool started = server.start(m_apk, QStringLiteral("Beach"), QByteArray(),
            WifiAddress{ QHostAddress(address), 8, QStringLiteral("x"), true }, &error);
        QVERIFY(!started);
        QVERIFY(!server.isServing());
        QVERIFY2(error.contains(msg(MessageId::WifiNotPrivate)), qPrintable(error));
    }

    void offeredAddressesArePrivate_data()
    {
        QTest::addColumn<QStringList>("machine");
        QTest::addColumn<QString>("defaultRoute");
        // The addresses offered, in order; a "*" marks the default route's.
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("private, public and loopback") << QStringList{ "lo 127.0.0.1/8 loopback", "eth0 203.0.113.7/24",
            "wlan0 192.168.1.20/24", "lo ::1/128 loopback", "wlan0 fe80::1/64", "wlan0 2001:db8::5/64" }
                                                      << "eth0" << QStringList{ "192.168.1.20" };
        QTest::newRow("default route named last comes first")
            << QStringList{ "eth0 10.0.0.5/8", "docker0 172.17.0.1/16", "wlan0 192.168.1.20/24" } << "wlan0"
            << QStringList{ "*192.168.1.20", "10.0.0.5", "172.17.0.1" };
        QTest::newRow("default route's two addresses first, the others in the system's order") << QStringList{
            "virbr0 192.168.122.1/24", "wlan0 192.168.1.20/24", "eth1 10.1.0.2/16", "wlan0 192.168.2.20/24"
        } << "wlan0" << QStringList{ "*192.168.1.20", "*192.168.2.20", "192.168.122.1", "10.1.0.2" };
        QTest::newRow("no default route") << QStringList{ "eth0 10.0.0.5/8", "wlan0 192.168.1.20/24" } << ""
                                          << QStringList{ "10.0.0.5", "192.168.1.20" };
        QTest::newRow("an interface that is down")
            << QStringList{ "wlan0 192.168.1.20/24 down", "eth0 10.0.0.5/8" } << "wlan0" << QStringList{ "10.0.0.5" };
        QTest::newRow("a private address on loopback")
            << QStringList{ "lo 10.9.9.9/32 loopback", "eth0 172.16.4.4/12" } << "eth0" << QStringList{ "*172.16.4.4" };
        QTest::newRow("no private address")
            << QStringList{ "lo 127.0.0.1/8 loopback", "eth0 198.51.100.3/24" } << "eth0" << QStringList{};
    }

    // What is offered to users holds no loopback or public address, the
    // default route's first, each with its prefix and its interface's label.
    void offeredAddressesArePrivate()
    {
        QFETCH(QStringList, machine);
        QFETCH(QString, defaultRoute);
        QFETCH(QStringList, offered);
        const FixedAddresses source(interfaces(machine), defaultRoute);
        QStringList got;
        for (const WifiAddress &address : wifiSendAddresses(source)) {
            got << (address.defaultRoute ? QStringLiteral("*") : QString()) + address.address.toString();
            QVERIFY(address.interfaceName.endsWith(QStringLiteral(" (label)")));
            const auto entries = source.addresses();
            const auto entry = std::find_if(entries.begin(), entries.end(),
                [&](const InterfaceAddress &e) { return e.address == address.address; });
            QVERIFY(entry != entries.end());
            QCOMPARE(address.prefixLength, entry->prefixLength);
        }
        QCOMPARE(got, offered);
    }

    void fileNamesNeedNoEscaping_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Beach"
                               << "Beach.apk";
        QTest::newRow("blanks and slashes") << "My beach/../x"
                                            << "My_beach_.._x.apk";
        QTest::newRow("quotes and newline") << "a\"b\r\nc"
                                            << "a_b__c.apk";
        QTest::newRow("dots first") << "..hidden"
                                    << "hidden.apk";
        QTest::newRow("nothing left") << ""
                                      << "Wallpaper.apk";
        QTest::newRow("letters of other scripts") << QStringLiteral("Strand\u00e9") << "Strand_.apk";
        QTest::newRow("already an apk") << "beach.APK"
                                        << "beach.APK";
    }
    void fileNamesNeedNoEscaping()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(wifiFileName(name), file);
    }
};

QUILLORA_TEST_CLASS(TestWifiSend)
#include "tst_wifisend.moc"
