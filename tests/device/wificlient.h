#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTcpSocket>

/*
 * Real clients for the offer over Wi-Fi, run while the event loop turns so
 * the server under test can answer: curl (bounded in time, no proxy, the
 * path sent exactly as given) and a raw socket for requests no client would
 * send. Both talk to loopback only.
 */
struct CurlResult
{
    int exitCode = -1;
    int status = 0; // the HTTP status; 0 when there was no answer
    QByteArray headers;
    QByteArray body;
};

inline CurlResult runCurl(const QString &url, const QString &folder, const QStringList &extra = {})
{
    const QString headers = folder + QStringLiteral("/curl-headers");
    const QString body = folder + QStringLiteral("/curl-body");
    QFile::remove(headers);
    QFile::remove(body);
    QProcess curl;
    curl.setProgram(QStringLiteral("curl"));
    curl.setArguments(
        QStringList{ QStringLiteral("--silent"), QStringLiteral("--max-time"), QStringLiteral("30"),
            QStringLiteral("--noproxy"), QStringLiteral("*"), QStringLiteral("--proto"), QStringLiteral("=http"),
            QStringLiteral("--path-as-is"), QStringLiteral("--dump-header"), headers, QStringLiteral("--output"), body,
            QStringLiteral("--write-out"), QStringLiteral("%{http_code}") }
        + extra + QStringList{ url });
    QSignalSpy finished(&curl, &QProcess::finished);
    curl.start();
    CurlResult result;
    if (!curl.waitForStarted(10000) || !finished.wait(40000))
        return result;
    result.exitCode = curl.exitCode();
    result.status = curl.readAllStandardOutput().toInt();
    QFile h(headers);
    if (h.open(QIODevice::ReadOnly))
        result.headers = h.readAll();
    QFile b(body);
    if (b.open(QIODevice::ReadOnly))
        result.body = b.readAll();
    return result;
}

/** Sends request as it is and returns all that comes back before the server closes. */
inline QByteArray rawRequest(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!connected.wait(10000))
        return QByteArray();
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    socket.write(request);
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    if (socket.state() != QAbstractSocket::UnconnectedState)
        closed.wait(20000);
    answer += socket.readAll();
    return answer;
}

/** The status of an answer's status line, 0 when there is none. */
inline int statusOf(const QByteArray &answer)
{
    if (!answer.startsWith("HTTP/1.1 "))
        return 0;
    return answer.mid(9, 3).toInt();
}

/** What zbarimg reads from picture (saved into folder first); empty when it finds no code. */
inline QString decodeQrCode(const QImage &picture, const QString &folder)
{
    const QString file = folder + QStringLiteral("/qr-grab.png");
    if (!picture.save(file))
        return QString();
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("--quiet"), file });
    if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
        return QString();
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}
