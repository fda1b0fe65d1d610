#include "device/adbtool.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

#include <exception>
#include <memory>

#include <unistd.h>

namespace {

// How often the main thread looks whether the install has ended.
constexpr int kInstallPollMs = 1000;
// How long the end of the program waits for a cancelled install or listing
// to return; their tools are killed at once, so this is only a safety net.
constexpr unsigned long kExitWaitMs = 2000;
// How long a listing waits for the server start still under way.
constexpr int kServerStartWaitMs = 10000;

QString deviceLabel(const StringMap &properties);

/**
 * The screen of a ready phone, asked with "wm size" and "wm density" as
 * part of the listing (so on the listing's thread): a phone that does not
 * answer them keeps an invalid screen and is listed all the same.
 */
void readScreen(const PhoneBridgeSetup &bridge, Device &device, const std::atomic<bool> *stop)
{
    const auto ask = [&](const char *what) {
        try {
            return runAndCapture(bridge.program,
                { QStringLiteral("-s"), device.serial, QStringLiteral("shell"), QStringLiteral("wm"),
                    QLatin1String(what) },
                bridge.folder, bridge.processEnvironment(), ToolTime::kQuestionMs, stop)
                .output;
        } catch (const ToolCancelled &) {
            throw;
        } catch (const QuilloraError &) {
            return QString();
        }
    };
    device.screen = parseScreenSize(ask("size"));
    if (device.screen.isValid())
        device.density = parseScreenDensity(ask("density"));
}

enum class StateKind { Ready, Unauthorized, Offline, NoPermissions, Other };

StateKind stateKind(const QString &state)
{
    if (state == QLatin1String("device"))
        return StateKind::Ready;
    if (state == QLatin1String("unauthorized") || state == QLatin1String("authorizing"))
        return StateKind::Unauthorized;
    if (state == QLatin1String("offline") || state == QLatin1String("connecting"))
        return StateKind::Offline;
    // "no permissions (missing udev rules? user is in the plugdev group); see [...]"
    if (state.startsWith(QLatin1String("no permissions")))
        return StateKind::NoPermissions;
    return StateKind::Other;
}

/** The state as the device list shows it: in the user's words where there are some, else the bridge's. */
QString stateWord(const QString &state)
{
    switch (stateKind(state)) {
    case StateKind::Unauthorized:
        return msg(MessageId::DeviceStateUnauthorized);
    case StateKind::Offline:
        return msg(MessageId::DeviceStateOffline);
    case StateKind::NoPermissions:
        return msg(MessageId::DeviceStateNoPermissions);
    default:
        return state;
    }
}

/**
 * "adb devices" and, for each ready device, its properties, each call with
 * a time limit of seconds. Runs on any thread: it touches nothing but its
 * arguments and the message table, which is only read after start-up.
 * A device that does not answer the property question is listed as not
 * answering rather than failing the whole listing.
 */
QList<Device> readDevices(const PhoneBridgeSetup &bridge, const std::atomic<bool> *stop)
{
    const ProcessResult listing = runAndCapture(bridge.program, { QStringLiteral("devices") }, bridge.folder,
        bridge.processEnvironment(), ToolTime::kQuestionMs, stop);
    if (listing.exitCode != 0) {
        throw QuilloraError(msg(MessageId::DevicesListFailed, { qint32(listing.exitCode), listing.output.trimmed() }));
    }
    QList<Device> devices = parseDeviceListing(listing.output);
    for (Device &device : devices) {
        if (device.isReady()) {
            try {
                const ProcessResult properties = runAndCapture(bridge.program,
                    { QStringLiteral("-s"), device.serial, QStringLiteral("shell"), QStringLiteral("getprop") },
                    bridge.folder, bridge.processEnvironment(), ToolTime::kQuestionMs, stop);
                const StringMap values = parseProperties(properties.output);
                device.label = deviceLabel(values);
                device.model = values.get(QStringLiteral("ro.product.model"));
                readScreen(bridge, device, stop);
                continue;
            } catch (const ToolCancelled &) {
                throw;
            } catch (const QuilloraError &) {
                device.state = QStringLiteral("offline");
            }
        }
        device.label = msg(MessageId::DeviceWithState, { device.serial, stateWord(device.state) });
    }
    return devices;
}

QString deviceLabel(const StringMap &properties)
{
    // One arg() call with three values, so a "%1" inside a value stays text.
    return QStringLiteral("%1 %2 (Android %3)")
        .arg(properties.get(QStringLiteral("ro.product.brand")), properties.get(QStringLiteral("ro.product.model")),
            properties.get(QStringLiteral("ro.build.version.release")));
}

} // namespace

const char *const kWallpaperServiceClass = "com.lumra.glimset.GlimsetService";

QString wallpaperComponent(const QString &packageName)
{
    return packageName + QLatin1Char('/') + QLatin1String(kWallpaperServiceClass);
}

QString openWallpaperPreview(const PhoneBridgeSetup &bridge, const QString &serial, const QString &component)
{
    try {
        const ProcessResult result = runAndCapture(bridge.program,
            { QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("am"), QStringLiteral("start"),
                QStringLiteral("-a"), QStringLiteral("android.service.wallpaper.CHANGE_LIVE_WALLPAPER"),
                QStringLiteral("--ecn"), QStringLiteral("android.service.wallpaper.extra.LIVE_WALLPAPER_COMPONENT"),
                component },
            bridge.folder, bridge.processEnvironment(), ToolTime::kQuestionMs, nullptr);
        // The activity manager ends well also when it could not start the
        // screen: its words say so.
        const QString output = result.output.trimmed();
        if (result.exitCode != 0 || output.contains(QLatin1String("Error")))
            return output.isEmpty() ? msg(MessageId::PreviewNotOpened, { qint32(result.exitCode) }) : output;
        return QString();
    } catch (const QuilloraError &error) {
        return error.message();
    }
}

StringMap parseProperties(const QString &output)
{
    StringMap properties;
    const QStringList lines = splitLines(output);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QStringLiteral(": "));
        if (parts.size() != 2)
            continue;
        QString key = parts.at(0);
        QString value = parts.at(1);
        key.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        value.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        properties.put(key, value);
    }
    return properties;
}

QList<Device> parseDeviceListing(const QString &output)
{
    // The first line is the tool's header; lines printed while the server
    // starts hold no tab and give no serial.
    QList<Device> devices;
    const QStringList lines = splitLines(output);
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0) {
            Device device;
            device.serial = line.left(tab);
            device.state = line.mid(tab + 1).trimmed();
            devices.append(device);
        }
    }
    return devices;
}

namespace {
// The value of the line "Override NAME: value" when there is one, else of "Physical NAME: value".
QString screenValue(const QString &output, const QString &name)
{
    QString physical;
    const QStringList lines = splitLines(output);
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("Override %1:").arg(name)))
            return trimmed.section(QLatin1Char(':'), 1).trimmed();
        if (trimmed.startsWith(QStringLiteral("Physical %1:").arg(name)))
            physical = trimmed.section(QLatin1Char(':'), 1).trimmed();
    }
    return physical;
}
} // namespace

QSize parseScreenSize(const QString &output)
{
    static const QRegularExpression size(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    const QRegularExpressionMatch match = size.match(screenValue(output, QStringLiteral("size")));
    if (!match.hasMatch())
        return {};
    const int a = match.captured(1).toInt();
    const int b = match.captured(2).toInt();
    if (a <= 0 || b <= 0)
        return {};
    // A tablet may report its landscape side first; the phone view's screens are portrait.
    return QSize(std::min(a, b), std::max(a, b));
}

int parseScreenDensity(const QString &output)
{
    bool ok = false;
    const int density = screenValue(output, QStringLiteral("density")).toInt(&ok);
    return ok && density > 0 && density < 10000 ? density : 0;
}

QString deviceAdvice(const Device &device)
{
    // A phone that cannot install is named by its serial: the list's label
    // adds the state word, which the advice says in full.
    const QString label = device.serial.isEmpty() ? device.label : device.serial;
    switch (stateKind(device.state)) {
    case StateKind::Ready:
        return QString();
    case StateKind::Unauthorized:
        return msg(MessageId::AdviceUnauthorized, { label });
    case StateKind::Offline:
        return msg(MessageId::AdviceOffline, { label });
    case StateKind::NoPermissions:
        return msg(MessageId::AdviceNoPermissions, { label });
    case StateKind::Other:
        break;
    }
    return msg(MessageId::AdviceOtherState, { label, device.state });
}

QString installAdvice(const QString &output)
{
    struct Case
    {
        const char *words;
        int message;
    };
    static const Case cases[] = {
        { "INSTALL_FAILED_UPDATE_INCOMPATIBLE", MessageId::InstallAdviceIncompatible },
        { "INSTALL_PARSE_FAILED_INCONSISTENT_CERTIFICATES", MessageId::InstallAdviceIncompatible },
        { "INSTALL_FAILED_INSUFFICIENT_STORAGE", MessageId::InstallAdviceStorage },
        { "not enough space", MessageId::InstallAdviceStorage },
        { "INSTALL_FAILED_VERSION_DOWNGRADE", MessageId::InstallAdviceDowngrade },
        { "INSTALL_FAILED_NO_MATCHING_ABIS", MessageId::InstallAdviceAbis },
        // The ways the bridge says the phone went away during the install.
        { "device offline", MessageId::InstallAdviceConnection },
        { "not found", MessageId::InstallAdviceConnection },
        { "no devices/emulators found", MessageId::InstallAdviceConnection },
        { "protocol fault", MessageId::InstallAdviceConnection },
        { "connection reset", MessageId::InstallAdviceConnection },
        { "Broken pipe", MessageId::InstallAdviceConnection },
        { "closed", MessageId::InstallAdviceConnection },
    };
    // A failure the phone named ("Failure [INSTALL_FAILED_...]") is about the
    // package, whatever words its text holds: the connection held.
    const bool phoneAnswered = output.contains(QLatin1String("Failure ["));
    for (const Case &entry : cases) {
        if (phoneAnswered && entry.message == MessageId::InstallAdviceConnection)
            continue;
        if (output.contains(QLatin1String(entry.words), Qt::CaseInsensitive))
            return msg(entry.message);
    }
    return QString();
}

// ---------------------------------------------------------------------------

InstallThread::InstallThread(
    const PhoneBridgeSetup &bridge, const QString &deviceName, const QString &apkFile, QObject *parent)
    : QThread(parent)
    , m_deviceName(deviceName)
    , m_apkFile(apkFile)
    , m_bridge(bridge)
    , m_area(std::make_unique<ScratchArea>(QStringLiteral("install")))
{
    // The package is linked, or else copied, into the install's own folder
    // here, before the build that made it ends and removes its folder.
    if (m_area->isValid()) {
        const QString copy = m_area->path() + QStringLiteral("install.apk");
        if (::link(QFile::encodeName(m_apkFile).constData(), QFile::encodeName(copy).constData()) != 0) {
            QFile source(m_apkFile);
            if (!source.copy(copy))
                m_copyError = msg(MessageId::InstallCopyFailed, { m_apkFile, copy, source.errorString() });
        }
    }
    start();
}

InstallThread::~InstallThread()
{
    wait();
}

void InstallThread::run()
{
    installApk();
}

void InstallThread::installApk()
{
    m_finished.store(false, std::memory_order_relaxed);
    QString messages;
    try {
        // "-s" with an empty serial means "the only device" to adb: an
        // install meant for a device that has gone must not land on another.
        if (m_deviceName.isEmpty())
            throw QuilloraError(msg(MessageId::InstallDeviceGone));
        if (!m_area->isValid())
            throw QuilloraError(m_area->errorString());
        // A copy under a plain name keeps the tool away from unusual
        // characters in the package's own path.
        const QString copy = m_area->path() + QStringLiteral("install.apk");
        // A failed copy stops here: the folder is the install's own, so no
        // old copy can ever be installed in place of the package just built.
        if (!m_copyError.isEmpty())
            throw QuilloraError(m_copyError);
        messages = runAndCapture(m_bridge.program,
            { QStringLiteral("-s"), m_deviceName, QStringLiteral("install"), QStringLiteral("-r"), copy },
            m_bridge.folder, m_bridge.processEnvironment(), ToolTime::kInstallMs, &m_cancel)
                       .output;
        // The bridge's own words stay; one line says what to do about them.
        const QString advice = installAdvice(messages);
        if (!advice.isEmpty())
            messages = messages.trimmed() + QLatin1Char('\n') + advice;
    } catch (const ToolCancelled &) {
        messages = msg(MessageId::InstallCancelled);
    } catch (const QuilloraError &error) {
        messages = msg(MessageId::InstallFailed, { error.message() });
    } catch (const std::exception &error) {
        messages = msg(MessageId::InstallFailed, { QString::fromLocal8Bit(error.what()) });
    }
    m_messages = messages;
    m_finished.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------

AdbTool::AdbTool(const PhoneBridgeSetup &setup, QObject *parent) : QObject(parent), m_setup(setup)
{
    startAdb();
}

AdbTool::~AdbTool()
{
    delete m_timer;
    m_timer = nullptr;
    m_onInstallFinished = nullptr;
    m_flags->stop.store(true);
    if (m_thread)
        m_thread->cancel();
    // The server start is a client asking for the device list; ending it
    // leaves a server it started running, to be ended below.
    if (m_serverStart->state() != QProcess::NotRunning) {
        m_serverStart->kill();
        m_serverStart->waitForFinished(1000);
    }

    // "adb kill-server" ends the server in the bridge's own orderly way.
    // Ending every process named adb would also end debug bridge sessions
    // the user runs elsewhere (a log reader in a terminal, another IDE), and
    // by signal rather than by the tool's own shutdown. Only a server this
    // program set out to start is ended, and a bridge that hangs is given
    // seconds, not the program's life.
    if (m_initFlag) {
        try {
            runAndCapture(m_setup.program, { QStringLiteral("kill-server") }, m_setup.folder,
                m_setup.processEnvironment(), ToolTime::kStopServerMs);
        } catch (const QuilloraError &) {
            // The tool has gone since the start, or hung and was stopped.
        }
    }

    // Their tools were told to stop and are killed within a tenth of a
    // second. Should a thread still not return, it is left to the end of
    // the process rather than destroyed while it runs.
    if (m_thread) {
        if (m_thread->wait(kExitWaitMs))
            delete m_thread;
        m_thread = nullptr;
    }
    if (m_listThread) {
        m_listThread->disconnect(this);
        if (m_listThread->wait(kExitWaitMs))
            delete m_listThread;
        m_listThread = nullptr;
    }
}

void AdbTool::startAdb()
{
    // Only makes sure the server runs before the first listing; a tool that
    // cannot be started shows up, with its reason, at that listing. Nothing
    // reads its output, so it goes nowhere rather than into the program's.
    m_serverStart = new QProcess(this);
    // A bridge that hangs goes with the program, however the program ends.
    tieToStartingThread(*m_serverStart);
    m_serverStart->setWorkingDirectory(m_setup.folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &setting : m_setup.processEnvironment())
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    m_serverStart->setProcessEnvironment(environment);
    m_serverStart->setStandardInputFile(QProcess::nullDevice());
    m_serverStart->setStandardOutputFile(QProcess::nullDevice());
    m_serverStart->setStandardErrorFile(QProcess::nullDevice());
    connect(m_serverStart, &QProcess::finished, this, [this] { m_flags->serverStartEnded.store(true); });
    m_serverStart->start(m_setup.program, { QStringLiteral("devices") });
    m_initFlag = m_serverStart->waitForStarted(-1);
    if (!m_initFlag)
        m_flags->serverStartEnded.store(true);
}

void AdbTool::waitForServerStart()
{
    // Two clients that both find no server both start one, and the one that
    // loses fails. So the first listing lets the start finish first; it takes
    // as long as the server needs to come up, which the listing would wait
    // for anyway.
    if (m_serverStart && m_serverStart->state() != QProcess::NotRunning)
        m_serverStart->waitForFinished(kServerStartWaitMs);
    m_flags->serverStartEnded.store(true);
}

QStringList AdbTool::takeListing(QList<Device> devices)
{
    QHash<QString, int> uses;
    for (const Device &device : std::as_const(devices))
        ++uses[device.label];
    m_deviceInfos.clear();
    for (Device &device : devices) {
        if (uses.value(device.label) > 1)
            device.label += QStringLiteral(" [%1]").arg(device.serial);
        m_deviceInfos.put(device.label, device.serial);
    }
    m_devices = std::move(devices);
    Q_EMIT devicesListed();
    return m_deviceInfos.keys();
}

QStringList AdbTool::listVirtualDevices()
{
    waitForServerStart();
    return takeListing(readDevices(m_setup, nullptr));
}

bool AdbTool::listDevicesAsync(QObject *context, ListingDone done)
{
    if (m_listThread)
        return false;
    struct Outcome
    {
        QList<Device> devices;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    m_flags->stop.store(false);
    m_listThread = QThread::create([flags = m_flags, outcome, bridge = m_setup] {
        // The server start runs on the main thread; its end is seen here
        // through a flag, never by touching its process.
        QElapsedTimer clock;
        clock.start();
        while (!flags->serverStartEnded.load() && !flags->stop.load() && !clock.hasExpired(kServerStartWaitMs))
            QThread::msleep(20);
        try {
            outcome->devices = readDevices(bridge, &flags->stop);
        } catch (const QuilloraError &error) {
            outcome->error = error.message();
        } catch (const std::exception &error) {
            outcome->error = QString::fromLocal8Bit(error.what());
        }
    });
    const QPointer<QObject> guard(context);
    connect(m_listThread, &QThread::finished, this, [this, outcome, guard, done = std::move(done)] {
        m_listThread->wait();
        delete m_listThread;
        m_listThread = nullptr;
        QStringList labels;
        if (outcome->error.isEmpty())
            labels = takeListing(outcome->devices);
        if (guard && done)
            done(labels, outcome->error);
    });
    m_listThread->start();
    return true;
}

Device AdbTool::deviceByLabel(const QString &label) const
{
    for (const Device &device : m_devices) {
        if (device.label == label)
            return device;
    }
    return Device();
}

void AdbTool::cancelInstall()
{
    if (m_thread)
        m_thread->cancel();
}

bool AdbTool::installToDevices(const QString &deviceName, const QString &apkFile, TextCallback callback)
{
    if (m_thread)
        return false;
    m_onInstallFinished = std::move(callback);
    m_thread = new InstallThread(m_setup, m_deviceInfos.get(deviceName), apkFile);
    m_timer = new QTimer(this);
    m_timer->setInterval(kInstallPollMs);
    connect(m_timer, &QTimer::timeout, this, &AdbTool::checkInstall);
    m_timer->start();
    return true;
}

void AdbTool::checkInstall()
{
    if (!m_thread || !m_thread->isDone())
        return;
    const QString messages = m_thread->messages();
    const TextCallback callback = std::move(m_onInstallFinished);
    m_onInstallFinished = nullptr;
    // The thread has set its flag as its last step; wait() only lets run() return.
    delete m_thread;
    m_thread = nullptr;
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
    // Called last, with the bridge idle again, so the callback may start the
    // next install and an exception from it leaves no half-ended install.
    if (callback)
        callback(messages);
}
