#include "adbstandin.h"
#include "device/adbtool.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kPixel = QStringLiteral("google Pixel 7 (Android 14)");
const QString kGalaxy = QStringLiteral("samsung SM-G991B (Android 13)");
const QString kRedmi = QStringLiteral("Xiaomi Redmi Note 8 (Android 10)");
const QString kAtt = QStringLiteral("AT&T Radiant & Max (Android 12)");
// The start of the stand-in's install call for the one phone.
const QStringList kInstallCall{ QStringLiteral("-s"), QStringLiteral("0123456789ABCDEF"), QStringLiteral("install") };

QString withState(const char *serial, int stateWord)
{
    return msg(MessageId::DeviceWithState, { QLatin1String(serial), msg(stateWord) });
}

// A bridge over the stand-in whose server start has been recorded, so the
// calls that follow are the test's own.
std::unique_ptr<AdbTool> startedBridge(AdbStandin &standin)
{
    auto bridge = std::make_unique<AdbTool>(standin.setup());
    if (!QTest::qWaitFor([&standin] { return standin.callCount(kDevicesCall) == 1; }, 5000))
        qWarning("the stand-in recorded no server start");
    standin.clearCalls();
    return bridge;
}

QString writeApk(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("Été wallpaper.apk"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A loopback port that nothing listens on at the moment.
quint16 freeLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

// True when something accepts connections on this loopback port.
bool isListening(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool accepted = ::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return accepted;
}

struct InstallResult
{
    int calls = 0;
    QString text;
    bool onMainThread = false;
    bool bridgeIdle = false;
};

} // namespace

class TestAdbTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The preview names the service the template's manifest declares: a
    // service renamed in the template fails here, not on a phone.
    void previewNamesTheTemplatesService()
    {
        QFile manifest(QStringLiteral(QUILLORA_TESTS_SOURCE "../android/template/AndroidManifest.xml"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QByteArray text = manifest.readAll();
        const qsizetype service = text.indexOf("<service");
        QVERIFY(service >= 0);
        const QByteArray name = "android:name=\"" + QByteArray(kWallpaperServiceClass) + '"';
        QCOMPARE(text.indexOf("android:name=", service), text.indexOf(name, service));
        QCOMPARE(wallpaperComponent(QStringLiteral("com.example.beach")),
            QStringLiteral("com.example.beach/") + QLatin1String(kWallpaperServiceClass));
    }

    void parseProperties_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("plain line") << "[ro.product.model]: [Pixel 7]\n"
                                    << QStringList{ "ro.product.model" } << QStringList{ "Pixel 7" };
        QTest::newRow("CR LF and LF alike")
            << "[a]: [1]\r\n[b]: [2]\n[c]: [3]" << QStringList{ "a", "b", "c" } << QStringList{ "1", "2", "3" };
        QTest::newRow("value holding colon blank is ignored")
            << "[d]: [x: y]\n[e]: [5]" << QStringList{ "e" } << QStringList{ "5" };
        QTest::newRow("brackets inside a value go") << "[f]: [a[b]c]" << QStringList{ "f" } << QStringList{ "abc" };
        QTest::newRow("empty value is not stored") << "[g]: []\n[h]:[1]\n" << QStringList{} << QStringList{};
        QTest::newRow("later of equal keys wins") << "[k]: [1]\n[k]: [2]" << QStringList{ "k" } << QStringList{ "2" };
        QTest::newRow("error text of an unreachable device")
            << "adb: error: device unauthorized.\nTry 'adb kill-server' if that seems wrong.\n"
            << QStringList{} << QStringList{};
    }
    void parseProperties()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        const StringMap properties = ::parseProperties(output);
        QCOMPARE(properties.keys(), keys);
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(properties.get(keys.at(i)), values.at(i));
    }

    void startsServerAndEndsIt()
    {
        AdbStandin standin;
        {
            AdbTool bridge(standin.setup());
            QVERIFY(bridge.initFlag());
            QTRY_COMPARE_WITH_TIMEOUT(standin.calls(), QList<QStringList>{ kDevicesCall }, 5000);
        }
        QCOMPARE(standin.calls().last(), QStringList{ QStringLiteral("kill-server") });
    }

    void missingToolAtStartAndEnd()
    {
        AdbStandin standin;
        standin.removeTool();
        {
            AdbTool bridge(standin.setup());
            QVERIFY(!bridge.initFlag());
            // Now it appears: the end must not end a server this program never started.
            standin.installTool();
        }
        QVERIFY(standin.calls().isEmpty());
    }

    void listing_data()
    {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("none") << "DEVICES=none" << QStringList{} << QStringList{};
        QTest::newRow("one") << "DEVICES=one" << QStringList{ kPixel } << QStringList{ "0123456789ABCDEF" };
        QTest::newRow("one, CR LF, server start-up lines")
            << "DEVICES=one; LINE_END=crlf; DAEMON=yes" << QStringList{ kPixel } << QStringList{ "0123456789ABCDEF" };
        QTest::newRow("three in listing order") << "DEVICES=three" << QStringList{ kGalaxy, kPixel, kRedmi }
                                                << QStringList{ "R58M12ABCDE", "0123456789ABCDEF", "a1b2c3d4" };
        QTest::newRow("three, CR LF") << "DEVICES=three; LINE_END=crlf" << QStringList{ kGalaxy, kPixel, kRedmi }
                                      << QStringList{ "R58M12ABCDE", "0123456789ABCDEF", "a1b2c3d4" };
        QTest::newRow("unauthorized phone is listed with its state")
            << "DEVICES=unauthorized"
            << QStringList{ kPixel, withState("UNAUTH01", MessageId::DeviceStateUnauthorized) }
            << QStringList{ "0123456789ABCDEF", "UNAUTH01" };
        QTest::newRow("every state") << "DEVICES=states"
                                     << QStringList{ kPixel, withState("UNAUTH01", MessageId::DeviceStateUnauthorized),
                                            withState("OFFLINE1", MessageId::DeviceStateOffline),
                                            withState("NOPERM01", MessageId::DeviceStateNoPermissions),
                                            "BOOT0001 (bootloader)" }
                                     << QStringList{ "0123456789ABCDEF", "UNAUTH01", "OFFLINE1", "NOPERM01",
                                            "BOOT0001" };
        QTest::newRow("ampersand in the name")
            << "DEVICES=ampersand" << QStringList{ kAtt, kRedmi } << QStringList{ "ATT00001", "a1b2c3d4" };
        // Both twins stay reachable: each label carries its serial.
        QTest::newRow("twins keep apart")
            << "DEVICES=twins" << QStringList{ kPixel + " [PX7A0001]", kPixel + " [PX7B0002]" }
            << QStringList{ "PX7A0001", "PX7B0002" };
    }
    void listing()
    {
        QFETCH(QString, conf);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, serials);
        AdbStandin standin(conf);
        auto bridge = startedBridge(standin);
        QCOMPARE(bridge->listVirtualDevices(), labels);
        QCOMPARE(bridge->deviceInfos().keys(), labels);
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(bridge->deviceInfos().get(labels.at(i)), serials.at(i));
    }

    void listingCommandLines()
    {
        AdbStandin standin(QStringLiteral("DEVICES=three"));
        auto bridge = startedBridge(standin);
        bridge->listVirtualDevices();
        QList<QStringList> expected{ { "devices" } };
        for (const char *serial : { "R58M12ABCDE", "0123456789ABCDEF", "a1b2c3d4" }) {
            expected << QStringList{ "-s", serial, "shell", "getprop" }
                     << QStringList{ "-s", serial, "shell", "wm", "size" }
                     << QStringList{ "-s", serial, "shell", "wm", "density" };
        }
        QCOMPARE(standin.calls(), expected);
    }

    // "wm size" and "wm density" as Android's window manager prints them:
    // the size the phone draws at is the override when the user chose one.
    void parseScreen_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("density");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("dpi");
        QTest::newRow("physical") << "Physical size: 1080x2400\n"
                                  << "Physical density: 420\n"
                                  << QSize(1080, 2400) << 420;
        QTest::newRow("override") << "Physical size: 1440x3200\nOverride size: 1080x2400\n"
                                  << "Physical density: 560\nOverride density: 420\n"
                                  << QSize(1080, 2400) << 420;
        QTest::newRow("override first, CR LF") << "Override size: 720x1600\r\nPhysical size: 1080x2400\r\n"
                                               << "Override density: 280\r\nPhysical density: 420\r\n"
                                               << QSize(720, 1600) << 280;
        QTest::newRow("a tablet, landscape first") << "Physical size: 2560x1600"
                                                   << "Physical density: 320" << QSize(1600, 2560) << 320;
        QTest::newRow("no wm") << "/system/bin/sh: wm: not found"
                               << "" << QSize() << 0;
        QTest::newRow("not a size") << "Physical size: 1080 by 2400\nOverride size: 0x0"
                                    << "Physical density: -1" << QSize() << 0;
        QTest::newRow("absurd") << "Physical size: 99999999x2"
                                << "Physical density: 99999999" << QSize() << 0;
    }
    void parseScreen()
    {
        QFETCH(QString, size);
        QFETCH(QString, density);
        QFETCH(QSize, screen);
        QFETCH(int, dpi);
        QCOMPARE(parseScreenSize(size), screen);
        QCOMPARE(parseScreenDensity(density), dpi);
    }

    // A listing asks every ready phone for its screen; a phone whose
    // window manager does not answer is listed all the same.
    void listingReadsTheScreens()
    {
        AdbStandin standin(QStringLiteral("DEVICES=states"));
        auto bridge = startedBridge(standin);
        QSignalSpy listed(bridge.get(), &AdbTool::devicesListed);
        bridge->listVirtualDevices();
        QCOMPARE(listed.count(), 1);
        const QList<Device> &devices = bridge->devices();
        QCOMPARE(devices.size(), 5);
        QCOMPARE(devices.at(0).model, QStringLiteral("Pixel 7"));
        QCOMPARE(devices.at(0).screen, QSize(1080, 2400));
        QCOMPARE(devices.at(0).density, 420);
        for (int i = 1; i < devices.size(); ++i)
            QVERIFY2(!devices.at(i).screen.isValid(), qPrintable(devices.at(i).serial));

        standin.play(QStringLiteral("DEVICES=three"));
        bridge->listVirtualDevices();
        QCOMPARE(bridge->devices().at(0).screen, QSize(720, 1600));
        QCOMPARE(bridge->devices().at(0).density, 280);
        QCOMPARE(bridge->devices().at(2).screen, QSize(1080, 2340));

        standin.play(QStringLiteral("DEVICES=one; SCREEN=missing"));
        QCOMPARE(bridge->listVirtualDevices(), QStringList{ kPixel });
        QVERIFY(bridge->devices().first().isReady());
        QVERIFY(!bridge->devices().first().screen.isValid());
    }

    void listingReplacesTheLastOne()
    {
        AdbStandin standin(QStringLiteral("DEVICES=three"));
        auto bridge = startedBridge(standin);
        QCOMPARE(bridge->listVirtualDevices().size(), 3);
        standin.play(QStringLiteral("DEVICES=none"));
        QVERIFY(bridge->listVirtualDevices().isEmpty());
        QVERIFY(bridge->deviceInfos().keys().isEmpty());
    }

    void listingFailureRaises_data()
    {
        QTest::addColumn<bool>("toolPresent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tool missing") << false << "Tools/adb";
        QTest::newRow("tool fails") << true << "protocol fault";
    }
    void listingFailureRaises()
    {
        QFETCH(bool, toolPresent);
        QFETCH(QString, expected);
        AdbStandin standin(QStringLiteral("DEVICES=broken"));
        AdbTool bridge(standin.setup());
        if (!toolPresent)
            standin.removeTool();
        try {
            bridge.listVirtualDevices();
            QFAIL("no error raised");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        }
    }

    void install_data()
    {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<bool>("useKnownLabel");
        QTest::addColumn<bool>("apkExists");
        QTest::addColumn<bool>("toolPresent");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("toolInstalls");
        QTest::newRow("success") << "DEVICES=one" << true << true << true << "Performing Streamed Install\nSuccess\n"
                                 << true;
        QTest::newRow("refused by the device")
            << "DEVICES=one; INSTALL=failure" << true << true << true << "INSTALL_FAILED_UPDATE_INCOMPATIBLE" << true;
        QTest::newRow("tool missing") << "DEVICES=one" << true << true << false << "could not be started" << false;
        QTest::newRow("package missing") << "DEVICES=one" << true << false << true << "could not be copied" << false;
        QTest::newRow("unknown label") << "DEVICES=one" << false << true << true << "not attached" << false;
    }
    void install()
    {
        QFETCH(QString, conf);
        QFETCH(bool, useKnownLabel);
        QFETCH(bool, apkExists);
        QFETCH(bool, toolPresent);
        QFETCH(QString, expected);
        QFETCH(bool, toolInstalls);

        AdbStandin standin(conf + QStringLiteral("; INSTALL_SECONDS=0.3"));
        QTemporaryDir apkDir;
        const QByteArray bytes("PK\3\4 a built package");
        QString apk = writeApk(apkDir, bytes);
        if (!apkExists)
            apk += QStringLiteral(".gone");
        // An old copy from an earlier install must never be what gets installed.
        QVERIFY(QDir().mkpath(getScratchFolder()));
        writeFile(getScratchFolder() + QStringLiteral("install.apk"), "an old package");

        auto bridge = startedBridge(standin);
        QCOMPARE(bridge->listVirtualDevices(), QStringList{ kPixel });
        if (!toolPresent)
            standin.removeTool();
        standin.clearCalls();

        InstallResult result;
        AdbTool *raw = bridge.get();
        QVERIFY(bridge->installToDevices(
            useKnownLabel ? kPixel : QStringLiteral("gone (Android 9)"), apk, [&result, raw](const QString &text) {
                ++result.calls;
                result.text = text;
                result.onMainThread = QThread::currentThread() == qApp->thread();
                result.bridgeIdle = !raw->isInstalling();
            }));
        QVERIFY(bridge->isInstalling());
        QTRY_COMPARE_WITH_TIMEOUT(result.calls, 1, 5000);
        QVERIFY2(result.text.contains(expected), qPrintable(result.text));
        QVERIFY(result.onMainThread);
        QVERIFY(result.bridgeIdle);

        // The copy lies in a folder of the install's own, which goes with it.
        QCOMPARE(standin.calls().size(), toolInstalls ? 1 : 0);
        QCOMPARE(standin.installCount(QStringLiteral("0123456789ABCDEF")), toolInstalls ? 1 : 0);
        if (toolInstalls)
            QCOMPARE(standin.installed(), bytes);
        QCOMPARE(QDir(getScratchFolder()).entryList({ QStringLiteral("install-*") }), QStringList());

        // Exactly once, however long one waits: no poll is left running that could call it again.
        for (const QTimer *poll : raw->findChildren<QTimer *>())
            QVERIFY(!poll->isActive());
        QCOMPARE(result.calls, 1);
    }

    void callbackComesAfterTheInstallEnded()
    {
        AdbStandin standin(QStringLiteral("DEVICES=one; HOLD=install"));
        QTemporaryDir apkDir;
        const QString apk = writeApk(apkDir, "PK");
        auto bridge = startedBridge(standin);
        bridge->listVirtualDevices();

        int calls = 0;
        QByteArray installedAtCallback;
        QVERIFY(bridge->installToDevices(kPixel, apk, [&](const QString &) {
            ++calls;
            installedAtCallback = standin.installed();
        }));
        QVERIFY(standin.waitForCall(kInstallCall));
        // While the tool is held, the bridge's polls pass without a callback.
        QTimer *poll = nullptr;
        for (QTimer *timer : bridge->findChildren<QTimer *>()) {
            if (timer->isActive())
                poll = timer;
        }
        QVERIFY(poll);
        QSignalSpy ticks(poll, &QTimer::timeout);
        QVERIFY(ticks.wait(10000));
        QVERIFY(ticks.wait(10000));
        QCOMPARE(calls, 0);
        QVERIFY(bridge->isInstalling());
        // Once the tool has ended, the next poll calls back, once.
        standin.release();
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
        QCOMPARE(installedAtCallback, QByteArray("PK"));
        QVERIFY(!bridge->isInstalling());
    }

    void oneInstallAtATime()
    {
        AdbStandin standin(QStringLiteral("DEVICES=one; INSTALL_SECONDS=0.5"));
        QTemporaryDir apkDir;
        const QString apk = writeApk(apkDir, "PK");
        auto bridge = startedBridge(standin);
        bridge->listVirtualDevices();

        int firstCalls = 0;
        int secondCalls = 0;
        QVERIFY(bridge->installToDevices(kPixel, apk, [&](const QString &) { ++firstCalls; }));
        QVERIFY(!bridge->installToDevices(kPixel, apk, [&](const QString &) { ++secondCalls; }));
        QTRY_COMPARE_WITH_TIMEOUT(firstCalls, 1, 5000);
        QVERIFY(!bridge->isInstalling());

        // Once it has ended, the next one may start, also from the callback.
        bool chained = false;
        QVERIFY(bridge->installToDevices(kPixel, apk, [&](const QString &) {
            chained = bridge->installToDevices(kPixel, apk, [&](const QString &) { ++secondCalls; });
        }));
        QTRY_VERIFY_WITH_TIMEOUT(chained, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(secondCalls, 1, 5000);
        QCOMPARE(firstCalls, 1);
    }

    void mainThreadStaysFreeDuringInstall()
    {
        AdbStandin standin(QStringLiteral("DEVICES=one; HOLD=install"));
        QTemporaryDir apkDir;
        const QString apk = writeApk(apkDir, "PK");
        auto bridge = startedBridge(standin);
        bridge->listVirtualDevices();

        bool done = false;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        QVERIFY(bridge->installToDevices(kPixel, apk, [&done](const QString &) { done = true; }));
        // The phone holds the install until it is released: the main thread's
        // own clock ticks all the while.
        QVERIFY(standin.waitForCall(kInstallCall));
        const int atStart = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= atStart + 10, 10000);
        QVERIFY(bridge->isInstalling());
        QVERIFY(!done);
        standin.release();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    }

    void endingTheProgramDuringAnInstall()
    {
        AdbStandin standin(QStringLiteral("DEVICES=one; HOLD=install"));
        QTemporaryDir apkDir;
        const QString apk = writeApk(apkDir, "PK");
        int calls = 0;
        {
            auto bridge = startedBridge(standin);
            bridge->listVirtualDevices();
            QVERIFY(bridge->installToDevices(kPixel, apk, [&calls](const QString &) { ++calls; }));
            // The program ends while the phone is still taking the package.
            QVERIFY(standin.waitForCall(kInstallCall));
        }
        // Whatever the ended bridge left to be delivered is delivered now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
        QVERIFY(standin.calls().contains(QStringList{ QStringLiteral("kill-server") }));
    }

    void devicesThatCannotInstallGetAdvice_data()
    {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<int>("advice");
        QTest::newRow("not allowed yet") << "DEVICES=locked"
                                         << "UNAUTH01" << int(MessageId::AdviceUnauthorized);
        QTest::newRow("offline") << "DEVICES=offline"
                                 << "OFFLINE1" << int(MessageId::AdviceOffline);
        QTest::newRow("no permission") << "DEVICES=nopermission"
                                       << "NOPERM01" << int(MessageId::AdviceNoPermissions);
        QTest::newRow("bootloader") << "DEVICES=states"
                                    << "BOOT0001" << int(MessageId::AdviceOtherState);
    }
    void devicesThatCannotInstallGetAdvice()
    {
        QFETCH(QString, conf);
        QFETCH(QString, serial);
        QFETCH(int, advice);
        AdbStandin standin(conf);
        auto bridge = startedBridge(standin);
        bridge->listVirtualDevices();
        Device found;
        for (const Device &device : bridge->devices()) {
            if (device.serial == serial)
                found = device;
        }
        QCOMPARE(found.serial, serial);
        QVERIFY(!found.isReady());
        QCOMPARE(bridge->deviceByLabel(found.label).serial, serial);
        const QString text = deviceAdvice(found);
        QVERIFY(!text.isEmpty());
        QCOMPARE(text,
            advice == MessageId::AdviceOtherState ? msg(advice, { serial, found.state }) : msg(advice, { serial }));
        // The phone is named once, without the list's state word beside the
        // advice's own words, and nothing tells the user to build again:
        // where the advice shows while the program waits, it carries on by
        // itself.
        QVERIFY2(!text.contains(found.label), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("build again"), Qt::CaseInsensitive), qPrintable(text));
        // Its properties are not asked for: the phone would not answer.
        QCOMPARE(
            standin.callCount({ QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("getprop") }), 0);
        // A ready phone needs no advice.
        Device ready;
        ready.serial = QStringLiteral("X");
        ready.state = QStringLiteral("device");
        ready.label = QStringLiteral("x");
        QVERIFY(deviceAdvice(ready).isEmpty());
    }

    void installFailuresGetAdvice_data()
    {
        QTest::addColumn<QString>("install");
        QTest::addColumn<QString>("toolWords");
        QTest::addColumn<int>("advice");
        QTest::newRow("another key") << "failure"
                                     << "INSTALL_FAILED_UPDATE_INCOMPATIBLE"
                                     << int(MessageId::InstallAdviceIncompatible);
        QTest::newRow("phone full") << "storage"
                                    << "INSTALL_FAILED_INSUFFICIENT_STORAGE" << int(MessageId::InstallAdviceStorage);
        QTest::newRow("newer version") << "downgrade"
                                       << "INSTALL_FAILED_VERSION_DOWNGRADE" << int(MessageId::InstallAdviceDowngrade);
        QTest::newRow("processor") << "abis"
                                   << "INSTALL_FAILED_NO_MATCHING_ABIS" << int(MessageId::InstallAdviceAbis);
        QTest::newRow("connection dropped") << "dropped"
                                            << "device offline" << int(MessageId::InstallAdviceConnection);
        QTest::newRow("success needs none") << "success"
                                            << "Success" << -1;
    }
    void installFailuresGetAdvice()
    {
        QFETCH(QString, install);
        QFETCH(QString, toolWords);
        QFETCH(int, advice);
        AdbStandin standin(QStringLiteral("DEVICES=one; INSTALL=") + install);
        QTemporaryDir apkDir;
        const QString apk = writeApk(apkDir, "PK");
        auto bridge = startedBridge(standin);
        bridge->listVirtualDevices();
        QString text;
        QVERIFY(bridge->installToDevices(kPixel, apk, [&text](const QString &output) { text = output; }));
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 5000);
        // The bridge's own line stays, the advice follows it on a line of its own.
        QVERIFY2(text.contains(toolWords), qPrintable(text));
        if (advice < 0) {
            QVERIFY2(!text.contains(QStringLiteral("What to do")), qPrintable(text));
        } else {
            const QStringList lines = splitLines(text.trimmed());
            QCOMPARE(lines.last(), msg(advice));
            QVERIFY(lines.size() >= 2);
        }
    }

    void adviceFollowsTheFailureThePhoneNamed()
    {
        // Words of the connection inside a failure the phone named are the package's, not the cable's.
        QCOMPARE(installAdvice(QStringLiteral("Performing Streamed Install\nadb: failed to install x.apk: Failure "
                                              "[INSTALL_FAILED_MISSING_SHARED_LIBRARY: library not found]")),
            QString());
        QCOMPARE(installAdvice(QStringLiteral("adb: device 'R58M12ABCDE' not found")),
            msg(MessageId::InstallAdviceConnection));
    }

    void listingDoesNotBlockTheMainThread()
    {
        AdbStandin standin(QStringLiteral("DEVICES=one"));
        auto bridge = startedBridge(standin);
        standin.play(QStringLiteral("DEVICES=one; HANG='devices'; HANG_SECONDS=2"));
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        QStringList labels;
        QString error;
        bool done = false;
        QObject context;
        QVERIFY(bridge->listDevicesAsync(&context, [&](const QStringList &found, const QString &failure) {
            labels = found;
            error = failure;
            done = true;
        }));
        QVERIFY(bridge->isListing());
        QVERIFY(!bridge->listDevicesAsync(&context, {})); // one at a time
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        // Two seconds of a silent tool: an empty listing, no error.
        QCOMPARE(labels, QStringList{});
        QCOMPARE(error, QString());
        QVERIFY(!bridge->isListing());
    }

    void asyncListingGivesLabelsAndErrors()
    {
        AdbStandin standin(QStringLiteral("DEVICES=three"));
        auto bridge = startedBridge(standin);
        QStringList labels;
        bool done = false;
        QObject context;
        QVERIFY(bridge->listDevicesAsync(&context, [&](const QStringList &found, const QString &) {
            labels = found;
            done = true;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(labels, (QStringList{ kGalaxy, kPixel, kRedmi }));
        QCOMPARE(bridge->deviceInfos().keys(), labels);

        standin.play(QStringLiteral("DEVICES=broken"));
        QString error;
        done = false;
        QVERIFY(bridge->listDevicesAsync(&context, [&](const QStringList &, const QString &failure) {
            error = failure;
            done = true;
        }));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY2(error.contains(QStringLiteral("protocol fault")), qPrintable(error));

        // A window that closed meanwhile is not called back.
        standin.play(QStringLiteral("DEVICES=one"));
        bool called = false;
        auto gone = std::make_unique<QObject>();
        QVERIFY(
            bridge->listDevicesAsync(gone.get(), [&called](const QStringList &, const QString &) { called = true; }));
        gone.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!bridge->isListing(), 10000);
        QVERIFY(!called);
    }

    void installCanBeCancelled()
    {
        AdbStandin standin(QStringLiteral("DEVICES=one; HANG='install'"));
        QTemporaryDir apkDir;
        const QString apk = writeApk(apkDir, "PK");
        auto bridge = startedBridge(standin);
        bridge->listVirtualDevices();
        QString text;
        QVERIFY(bridge->installToDevices(kPixel, apk, [&text](const QString &output) { text = output; }));
        QVERIFY(standin.waitForCall(kInstallCall));
        QElapsedTimer clock;
        clock.start();
        bridge->cancelInstall();
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 10000);
        QCOMPARE(text, msg(MessageId::InstallCancelled));
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }

    void hangingBridgeDoesNotHoldTheEnd_data()
    {
        QTest::addColumn<QString>("hang");
        QTest::newRow("kill-server") << "kill-server";
        QTest::newRow("kill-server and install") << "kill-server install";
        QTest::newRow("kill-server and listing") << "kill-server getprop";
    }
    void hangingBridgeDoesNotHoldTheEnd()
    {
        QFETCH(QString, hang);
        AdbStandin standin(QStringLiteral("DEVICES=one"));
        QTemporaryDir apkDir;
        const QString apk = writeApk(apkDir, "PK");
        auto bridge = startedBridge(standin);
        bridge->listVirtualDevices();
        standin.play(QStringLiteral("DEVICES=one; HANG='%1'").arg(hang));
        standin.clearCalls();
        int calls = 0;
        if (hang.contains(QLatin1String("install")))
            QVERIFY(bridge->installToDevices(kPixel, apk, [&calls](const QString &) { ++calls; }));
        if (hang.contains(QLatin1String("getprop")))
            QVERIFY(bridge->listDevicesAsync(this, [&calls](const QStringList &, const QString &) { ++calls; }));
        // The bridge ends while the hung command runs.
        if (hang.contains(QLatin1String("install")))
            QVERIFY(standin.waitForCall(kInstallCall));
        if (hang.contains(QLatin1String("getprop")))
            QVERIFY(standin.waitForCall(
                { QStringLiteral("-s"), QStringLiteral("0123456789ABCDEF"), QStringLiteral("shell") }));
        QElapsedTimer clock;
        clock.start();
        bridge.reset();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(standin.calls().contains(QStringList{ QStringLiteral("kill-server") }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }

    // A program ended by a signal while its bridge hangs takes the hanging
    // bridge with it: no tool of its own outlives it.
    void hangingBridgeGoesWithTheProgram()
    {
        const QString seconds = QStringLiteral("4711");
        AdbStandin standin(QStringLiteral("DEVICES=none; HANG=devices; HANG_SECONDS=%1").arg(seconds));
        const pid_t program = ::fork();
        QVERIFY(program >= 0);
        if (program == 0) {
            // A copy of this program: it starts its bridge and is then ended.
            new AdbTool(standin.setup());
            for (;;)
                ::pause();
        }
        // The stand-in has become "sleep 4711", a child of that copy.
        const auto hangingBridge = [&]() -> qint64 {
            const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &pid : pids) {
                const QByteArray commandLine = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
                const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
                const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
                if (commandLine == QByteArray("sleep\0", 6) + seconds.toLatin1() + '\0' && fields.size() > 1
                    && fields.at(1).toLongLong() == program)
                    return pid.toLongLong();
            }
            return 0;
        };
        auto endProgram = qScopeGuard([program] {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        });
        qint64 bridge = 0;
        QTRY_VERIFY_WITH_TIMEOUT((bridge = hangingBridge()) > 0, 10000);
        const auto endBridge = qScopeGuard([bridge] { ::kill(pid_t(bridge), SIGKILL); });
        ::kill(program, SIGTERM);
        ::waitpid(program, nullptr, 0);
        endProgram.dismiss();
        const auto ended = [bridge] {
            const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(bridge));
            return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
        };
        QTRY_VERIFY_WITH_TIMEOUT(ended(), 5000);
    }

    void noDeviceWithTheRealTool()
    {
        // The bridge of the build's program folder, whose Tools/adb is the system's tool.
        PhoneBridgeSetup setup = AppContext(QStringLiteral(QUILLORA_PROGRAM_DIR)).phoneBridge();
        QVERIFY2(QFileInfo(setup.program).isExecutable(),
            "the program folder has no Tools/adb: scripts/setup.sh installs adb, the build links it there");
        // The tool's server runs on a loopback port of the test's own, so the
        // machine's server (on the tool's usual port) and its clients are
        // never reached, nor ended by the kill-server below; it looks for no
        // emulator, USB phone or phone on the network.
        const quint16 port = freeLoopbackPort();
        QVERIFY(port != 0);
        setup.serverPort = port;
        setup.environment = QStringList{ "ADB_EMU=0", "ADB_USB=0", "ADB_MDNS=0" };
        auto endServer = qScopeGuard([setup] {
            // The bridge's end has stopped its server already; this only
            // makes sure that none outlives the test.
            runAndCapture(setup.program, { QStringLiteral("kill-server") }, setup.folder, setup.processEnvironment());
        });
        {
            AdbTool bridge(setup);
            QVERIFY(bridge.initFlag());
            QCOMPARE(bridge.listVirtualDevices(), QStringList{});
            QVERIFY(bridge.deviceInfos().keys().isEmpty());
            // The listing went to the test's own server.
            QVERIFY(isListening(port));
        }
    }
};

QUILLORA_TEST_CLASS(TestAdbTool)
#include "tst_adbtool.moc"
