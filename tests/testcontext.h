#pragma once

#include "project/appcontext.h"
#include "project/userconfig.h"
#include "util/addresssource.h"

#include <QString>

#include <memory>

/*
 * The context a test hands to what it tests, in place of the program's
 * own: the program folder it names, settings in a folder of the test's
 * own (or none), only loopback addresses to offer on, and no phone bridge
 * unless the test makes one (from an AdbStandin's setup).
 */

/** A loopback address on an interface of this name, as a LoopbackAddresses entry. */
inline InterfaceAddress loopbackInterface(const QString &name, const QString &address = QStringLiteral("127.0.0.1"))
{
    InterfaceAddress entry;
    entry.interfaceName = name;
    entry.label = name;
    entry.address = QHostAddress(address);
    entry.prefixLength = 8;
    entry.loopback = true;
    return entry;
}

/**
 * A machine whose only networks are loopback addresses (127.0.0.1 on "lo",
 * unless the test names others), on which servers may listen: a server
 * test reaches its server without sending anything onto a network.
 */
class LoopbackAddresses : public AddressSource
{
public:
    explicit LoopbackAddresses(QList<InterfaceAddress> addresses = { loopbackInterface(QStringLiteral("lo")) },
        QString defaultRoute = QStringLiteral("lo"))
        : m_addresses(std::move(addresses)), m_defaultRoute(std::move(defaultRoute))
    { }
    QList<InterfaceAddress> addresses() const override { return m_addresses; }
    QString defaultRouteInterface() const override { return m_defaultRoute; }
    bool mayListenOn(const QHostAddress &address, bool) const override { return address.isLoopback(); }

private:
    QList<InterfaceAddress> m_addresses;
    QString m_defaultRoute;
};

/** Interfaces a test makes up, with the default route where it says, and the program's rule for listening. */
class FixedAddresses : public AddressSource
{
public:
    FixedAddresses(QList<InterfaceAddress> addresses, QString defaultRoute)
        : m_addresses(std::move(addresses)), m_defaultRoute(std::move(defaultRoute))
    { }
    QList<InterfaceAddress> addresses() const override { return m_addresses; }
    QString defaultRouteInterface() const override { return m_defaultRoute; }

private:
    QList<InterfaceAddress> m_addresses;
    QString m_defaultRoute;
};

/**
 * A context of programFolder with settings kept as settingsPath + ".xml"
 * (none when it is empty) and only loopback addresses.
 */
inline std::unique_ptr<AppContext> makeTestContext(
    const QString &programFolder, const QString &settingsPath = QString())
{
    auto context = std::make_unique<AppContext>(programFolder);
    if (!settingsPath.isEmpty())
        context->setSettings(std::make_unique<User>(settingsPath));
    context->setAddresses(std::make_unique<LoopbackAddresses>());
    return context;
}
