#include "util/addresssource.h"

#include <QFile>
#include <QNetworkInterface>
#include <QPair>

#include <array>

bool isPrivateLanAddress(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    static const std::array<QPair<QHostAddress, int>, 3> ranges = {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
    };
    for (const auto &range : ranges) {
        if (address.isInSubnet(range))
            return true;
    }
    return false;
}

bool AddressSource::mayListenOn(const QHostAddress &address, bool loopbackInterface) const
{
    return !loopbackInterface && isPrivateLanAddress(address);
}

QList<InterfaceAddress> SystemAddressSource::addresses() const
{
    QList<InterfaceAddress> found;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            InterfaceAddress address;
            address.interfaceName = interface.name();
            address.label = interface.humanReadableName();
            address.address = entry.ip();
            address.prefixLength = entry.prefixLength() > 0 ? entry.prefixLength() : 24;
            address.up = flags.testFlag(QNetworkInterface::IsUp);
            address.running = flags.testFlag(QNetworkInterface::IsRunning);
            address.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
            found << address;
        }
    }
    return found;
}

QString SystemAddressSource::defaultRouteInterface() const
{
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return QString();
    // "Iface Destination Gateway Flags ...": the default route goes to 0.0.0.0 and is up.
    const QList<QByteArray> lines = routes.read(qint64(64) * 1024).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4 || fields.at(1) != "00000000")
            continue;
        bool ok = false;
        const uint flags = fields.at(3).toUInt(&ok, 16);
        if (ok && (flags & 0x1))
            return QString::fromLocal8Bit(fields.at(0));
    }
    return QString();
}
