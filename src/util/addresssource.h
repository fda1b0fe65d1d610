#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

/** One address of one network interface, as the system reports it. */
struct InterfaceAddress
{
    /** The interface's system name ("wlan0"), which the routing table uses. */
    QString interfaceName;
    /** The name a user reads. */
    QString label;
    QHostAddress address;
    int prefixLength = 24;
    bool up = true;
    bool running = true;
    bool loopback = false;
};

/** True for the private IPv4 ranges of a home or office network (10/8, 172.16/12, 192.168/16). */
bool isPrivateLanAddress(const QHostAddress &address);

/**
 * Where the program learns this machine's network addresses and which
 * interface carries the default route. The program asks the system
 * (SystemAddressSource); a test hands in interfaces of its own making, and
 * a server test one that allows listening on loopback only.
 */
class AddressSource
{
public:
    virtual ~AddressSource() = default;
    /** Every address of every interface. */
    virtual QList<InterfaceAddress> addresses() const = 0;
    /** The system name of the interface with the default route; empty when there is none. */
    virtual QString defaultRouteInterface() const = 0;
    /**
     * Whether a server that offers something to a phone may listen on
     * address (of a loopback interface when loopbackInterface): a private
     * address of a home or office network, never loopback.
     */
    virtual bool mayListenOn(const QHostAddress &address, bool loopbackInterface) const;
};

/** The system's interfaces (Qt's list) and the kernel's routing table (Linux). */
class SystemAddressSource : public AddressSource
{
public:
    QList<InterfaceAddress> addresses() const override;
    QString defaultRouteInterface() const override;
};
