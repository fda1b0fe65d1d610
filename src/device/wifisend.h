#pragma once

#include "util/addresssource.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;
class QTimer;

/** A local address a phone on the same network can reach, with its network's prefix length. */
struct WifiAddress
{
    QHostAddress address;
    int prefixLength = 24;
    QString interfaceName;
    /** The interface that carries the default route: the one to offer first. */
    bool defaultRoute = false;
};

/**
 * The addresses of source's interfaces that are up and that a server may
 * listen on (private IPv4 addresses, for the system's source), the ones of
 * the interface with the default route first. Loopback, link-local and
 * public addresses are never among them.
 */
QList<WifiAddress> wifiSendAddresses(const AddressSource &source);

/**
 * The name the APK of a wallpaper called name is offered under: letters,
 * digits, '.', '-' and '_' only (others become '_'), ending in ".apk", so
 * that neither its path nor its header needs escaping.
 */
QString wifiFileName(const QString &name);

/** What a request to the offer asks for, as readWifiRequest reads it. */
struct WifiRequest
{
    enum class Asks { Malformed, OtherMethod, Page, Apk, Nothing };
    Asks asks = Asks::Malformed;
    bool headOnly = false;
};

/**
 * Reads head, a request's line and headers up to (not with) the empty line
 * that ends them, for the offer whose page is "/<token>/" and whose APK is
 * "/<token>/<fileName>": strictly (visible ASCII in the request line, GET
 * or HEAD, HTTP/1.0 or 1.1, "name: value" headers, no body announced) and
 * byte for byte, nothing decoded.
 */
WifiRequest readWifiRequest(const QByteArray &head, const QByteArray &token, const QByteArray &fileName);

/**
 * Offers one built APK once over the local network. The address is
 * "http://<private address>:<port>/<token>/", the token 128 random bits
 * from the system's generator; that page and the APK below it are the only
 * paths that answer, every other path gets 404 and nothing is listed. The
 * request reader is strict and bounded: a request line and headers of at
 * most a few kilobytes within seconds, GET or HEAD, no body, one request per
 * connection, a few connections at a time, only from the listening
 * address's own network, and a bounded number of requests that name the
 * token (a stranger's guesses get 404 and cannot end the offer; when every
 * connection is taken, the oldest that has not named the token makes room).
 * The offer ends after the first complete download (once the phone has
 * acknowledged every byte: the kernel's unacknowledged count reaches zero,
 * or the phone closes after it did), after the time limit (ten minutes),
 * after too many requests, or by stop(); each ending says why.
 * The addresses that open the page and download are logged.
 *
 * Qt's HTTP server module (6.4) is not used: it buffers a request of any
 * size, takes any number of connections and does not tell when the last
 * byte of a response has left, which is when this offer ends.
 */
class WifiSend : public QObject
{
    Q_OBJECT
public:
    enum class StopReason { Downloaded, TimeLimit, ByUser, TooManyRequests };
    Q_ENUM(StopReason)

    struct Limits
    {
        int timeLimitMs = 10 * 60 * 1000;
        int maxConnections = 8;
        int maxRequests = 200;
        int maxHeaderBytes = 8192;
        /** The whole request must arrive within this time. */
        int requestTimeoutMs = 15000;
    };

    /** addresses says where the offer may listen; it outlives the offer. */
    explicit WifiSend(const AddressSource &addresses, QObject *parent = nullptr);
    ~WifiSend() override;

    void setLimits(const Limits &limits) { m_limits = limits; }
    const Limits &limits() const { return m_limits; }

    /**
     * Starts offering apkPath (opened now and read only through that handle)
     * as wifiFileName(fileName), with page as the HTML landing page, on address. False
     * with the reason in error when the address source does not allow the
     * address (one that is not private, for the system's source), the
     * port cannot be had or the file cannot be read. A new start on another
     * address keeps the token and the file.
     */
    bool start(const QString &apkPath, const QString &fileName, const QByteArray &page, const WifiAddress &address,
        QString *error);
    /** Ends the offer as the user asked. */
    void stop() { finish(StopReason::ByUser); }

    bool isServing() const;
    /** The landing page's address, which the QR code carries. */
    QString pageUrl() const;
    /** The APK's own address. */
    QString apkUrl() const;
    QString token() const { return m_token; }
    /** When the offer ends at the latest. */
    QDateTime stopsAt() const { return m_stopsAt; }
    /** The number of requests that named the token so far (each connection makes one). */
    int requestCount() const { return m_requests; }
    /** The connections open now. */
    int connectionCount() const { return int(m_connections.size()); }

Q_SIGNALS:
    /** A line for the install log: who opened the page, who downloaded, why the offer ended. */
    void logLine(const QString &text);
    /** A complete download went to peer. */
    void downloaded(const QString &peer);
    /** The offer is over; nothing answers any more. */
    void stopped(WifiSend::StopReason reason);

private:
    struct Connection;
    void acceptConnections();
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &head);
    void sendSmall(QTcpSocket *socket, int status, const QByteArray &reason, const QByteArray &contentType,
        const QByteArray &body, bool headOnly);
    void sendApk(QTcpSocket *socket, bool headOnly);
    void pumpApk(QTcpSocket *socket);
    void checkReceived(QTcpSocket *socket);
    void completeDownload(QTcpSocket *socket);
    void dropConnection(QTcpSocket *socket);
    void finish(StopReason reason);
    QString hostText() const;

    const AddressSource &m_addresses;
    Limits m_limits;
    QTcpServer *m_server = nullptr;
    QTimer *m_deadline = nullptr;
    QFile m_apk;
    qint64 m_apkSize = 0;
    QString m_fileName;
    QByteArray m_page;
    QString m_token;
    WifiAddress m_address;
    quint16 m_port = 0;
    QDateTime m_stopsAt;
    int m_requests = 0;
    quint64 m_connectionCount = 0;
    bool m_over = false;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
};
