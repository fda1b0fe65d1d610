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
#include <QTimer>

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

QString deviceLabel(const TStringMap &properties);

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
        return Msg(MessageId::DeviceStateUnauthorized);
    case StateKind::Offline:
        return Msg(MessageId::DeviceStateOffline);
    case StateKind::NoPermissions:
        return Msg(MessageId::DeviceStateNoPermissions);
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
QList<TDevice> readDevices(const PhoneBridgeSetup &bridge, const std::atomic<bool> *stop)
{
    const ProcessResult listing = RunAndCapture(bridge.program, { QStringLiteral("devices") }, bridge.folder,
        bridge.processEnvironment(), ToolTime::kQuestionMs, stop);
    if (listing.exitCode != 0) {
        throw QuilloraError(Msg(MessageId::DevicesListFailed, { qint32(listing.exitCode), listing.output.trimmed() }));
    }
    QList<TDevice> devices = parseDeviceListing(listing.output);
    for (TDevice &device : devices) {
        if (device.isReady()) {
            try {
                const ProcessResult properties = RunAndCapture(bridge.program,
                    { QStringLiteral("-s"), device.serial, QStringLiteral("shell"), QStringLiteral("getprop") },
                    bridge.folder, bridge.processEnvironment(), ToolTime::kQuestionMs, stop);
                device.label = deviceLabel(parseProperties(properties.output));
                continue;
            } catch (const ToolCancelled &) {
                throw;
            } catch (const QuilloraError &) {
                device.state = QStringLiteral("offline");
            }
        }
        device.label = Msg(MessageId::DeviceWithState, { device.serial, stateWord(device.state) });
    }
    return devices;
}

QString deviceLabel(const TStringMap &properties)
{
    // One arg() call with three values, so a "%1" inside a value stays text.
    return QStringLiteral("%1 %2 (Android %3)")
        .arg(properties.Get(QStringLiteral("ro.product.brand")), properties.Get(QStringLiteral("ro.product.model")),
            properties.Get(QStringLiteral("ro.build.version.release")));
}

} // namespace

const char *const kWallpaperServiceClass = "com.lumra.glimset.GlimsetService";

QString WallpaperComponent(const QString &packageName)
{
    return packageName + QLatin1Char('/') + QLatin1String(kWallpaperServiceClass);
}

QString OpenWallpaperPreview(const PhoneBridgeSetup &bridge, const QString &serial, const QString &component)
{
    try {
        const ProcessResult result = RunAndCapture(bridge.program,
            { QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("am"), QStringLiteral("start"),
                QStringLiteral("-a"), QStringLiteral("android.service.wallpaper.CHANGE_LIVE_WALLPAPER"),
                QStringLiteral("--ecn"), QStringLiteral("android.service.wallpaper.extra.LIVE_WALLPAPER_COMPONENT"),
                component },
            bridge.folder, bridge.processEnvironment(), ToolTime::kQuestionMs, nullptr);
        // The activity manager ends well also when it could not start the
        // screen: its words say so.
        const QString output = result.output.trimmed();
        if (result.exitCode != 0 || output.contains(QLatin1String("Error")))
            return output.isEmpty() ? Msg(MessageId::PreviewNotOpened, { qint32(result.exitCode) }) : output;
        return QString();
    } catch (const QuilloraError &error) {
        return error.message();
    }
}

TStringMap parseProperties(const QString &output)
{
    TStringMap properties;
    const QStringList lines = SplitLines(output);
    for (const QString &line : lines) {
        const QStringList parts = line.split(QStringLiteral(": "));
        if (parts.size() != 2)
            continue;
        QString key = parts.at(0);
        QString value = parts.at(1);
        key.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        value.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        properties.Put(key, value);
    }
    return properties;
}

QList<TDevice> parseDeviceListing(const QString &output)
{
    // The first line is the tool's header; lines printed while the server
    // starts hold no tab and give no serial.
    QList<TDevice> devices;
    const QStringList lines = SplitLines(output);
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab > 0)
            devices.append({ line.left(tab), line.mid(tab + 1).trimmed(), QString() });
    }
    return devices;
}

QString DeviceAdvice(const TDevice &device)
{
    const QString label = device.label.isEmpty() ? device.serial : device.label;
    switch (stateKind(device.state)) {
    case StateKind::Ready:
        return QString();
    case StateKind::Unauthorized:
        return Msg(MessageId::AdviceUnauthorized, { label });
    case StateKind::Offline:
        return Msg(MessageId::AdviceOffline, { label });
    case StateKind::NoPermissions:
        return Msg(MessageId::AdviceNoPermissions, { label });
    case StateKind::Other:
        break;
    }
    return Msg(MessageId::AdviceOtherState, { label, device.state });
}

QString InstallAdvice(const QString &output)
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
            return Msg(entry.message);
    }
    return QString();
}

// ---------------------------------------------------------------------------

TInstallThread::TInstallThread(
    const PhoneBridgeSetup &bridge, const QString &deviceName, const QString &apkFile, QObject *parent)
    : QThread(parent)
    , FdeviceName(deviceName)
    , FapkFile(apkFile)
    , m_bridge(bridge)
    , Farea(std::make_unique<ScratchArea>(QStringLiteral("install")))
{
    // The package is linked, or else copied, into the install's own folder
    // here, before the build that made it ends and removes its folder.
    if (Farea->isValid()) {
        const QString copy = Farea->path() + QStringLiteral("install.apk");
        if (::link(QFile::encodeName(FapkFile).constData(), QFile::encodeName(copy).constData()) != 0) {
            QFile source(FapkFile);
            if (!source.copy(copy))
                FcopyError = Msg(MessageId::InstallCopyFailed, { FapkFile, copy, source.errorString() });
        }
    }
    start();
}

TInstallThread::~TInstallThread()
{
    wait();
}

void TInstallThread::run()
{
    installApk();
}

void TInstallThread::installApk()
{
    Ffinished.store(false, std::memory_order_relaxed);
    QString messages;
    try {
        // "-s" with an empty serial means "the only device" to adb: an
        // install meant for a device that has gone must not land on another.
        if (FdeviceName.isEmpty())
            throw QuilloraError(Msg(MessageId::InstallDeviceGone));
        if (!Farea->isValid())
            throw QuilloraError(Farea->errorString());
        // A copy under a plain name keeps the tool away from unusual
        // characters in the package's own path.
        const QString copy = Farea->path() + QStringLiteral("install.apk");
        // A failed copy stops here: the folder is the install's own, so no
        // old copy can ever be installed in place of the package just built.
        if (!FcopyError.isEmpty())
            throw QuilloraError(FcopyError);
        messages = RunAndCapture(m_bridge.program,
            { QStringLiteral("-s"), FdeviceName, QStringLiteral("install"), QStringLiteral("-r"), copy },
            m_bridge.folder, m_bridge.processEnvironment(), ToolTime::kInstallMs, &Fcancel)
                       .output;
        // The bridge's own words stay; one line says what to do about them.
        const QString advice = InstallAdvice(messages);
        if (!advice.isEmpty())
            messages = messages.trimmed() + QLatin1Char('\n') + advice;
    } catch (const ToolCancelled &) {
        messages = Msg(MessageId::InstallCancelled);
    } catch (const QuilloraError &error) {
        messages = Msg(MessageId::InstallFailed, { error.message() });
    } catch (const std::exception &error) {
        messages = Msg(MessageId::InstallFailed, { QString::fromLocal8Bit(error.what()) });
    }
    Fmessages = messages;
    Ffinished.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------

TAdbTool::TAdbTool(const PhoneBridgeSetup &setup, QObject *parent) : QObject(parent), m_setup(setup)
{
    startAdb();
}

TAdbTool::~TAdbTool()
{
    delete Ftimer;
    Ftimer = nullptr;
    FOnInstallFinished = nullptr;
    Fflags->stop.store(true);
    if (Fthread)
        Fthread->cancel();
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
    if (FinitFlag) {
        try {
            RunAndCapture(m_setup.program, { QStringLiteral("kill-server") }, m_setup.folder,
                m_setup.processEnvironment(), ToolTime::kStopServerMs);
        } catch (const QuilloraError &) {
            // The tool has gone since the start, or hung and was stopped.
        }
    }

    // Their tools were told to stop and are killed within a tenth of a
    // second. Should a thread still not return, it is left to the end of
    // the process rather than destroyed while it runs.
    if (Fthread) {
        if (Fthread->wait(kExitWaitMs))
            delete Fthread;
        Fthread = nullptr;
    }
    if (FlistThread) {
        FlistThread->disconnect(this);
        if (FlistThread->wait(kExitWaitMs))
            delete FlistThread;
        FlistThread = nullptr;
    }
}

void TAdbTool::startAdb()
{
    // Only makes sure the server runs before the first listing; a tool that
    // cannot be started shows up, with its reason, at that listing. Nothing
    // reads its output, so it goes nowhere rather than into the program's.
    m_serverStart = new QProcess(this);
    // A bridge that hangs goes with the program, however the program ends.
    TieToStartingThread(*m_serverStart);
    m_serverStart->setWorkingDirectory(m_setup.folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &setting : m_setup.processEnvironment())
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    m_serverStart->setProcessEnvironment(environment);
    m_serverStart->setStandardInputFile(QProcess::nullDevice());
    m_serverStart->setStandardOutputFile(QProcess::nullDevice());
    m_serverStart->setStandardErrorFile(QProcess::nullDevice());
    connect(m_serverStart, &QProcess::finished, this, [this] { Fflags->serverStartEnded.store(true); });
    m_serverStart->start(m_setup.program, { QStringLiteral("devices") });
    FinitFlag = m_serverStart->waitForStarted(-1);
    if (!FinitFlag)
        Fflags->serverStartEnded.store(true);
}

void TAdbTool::waitForServerStart()
{
    // Two clients that both find no server both start one, and the one that
    // loses fails. So the first listing lets the start finish first; it takes
    // as long as the server needs to come up, which the listing would wait
    // for anyway.
    if (m_serverStart && m_serverStart->state() != QProcess::NotRunning)
        m_serverStart->waitForFinished(kServerStartWaitMs);
    Fflags->serverStartEnded.store(true);
}

QStringList TAdbTool::takeListing(QList<TDevice> devices)
{
    QHash<QString, int> uses;
    for (const TDevice &device : std::as_const(devices))
        ++uses[device.label];
    FdeviceInfos.Clear();
    for (TDevice &device : devices) {
        if (uses.value(device.label) > 1)
            device.label += QStringLiteral(" [%1]").arg(device.serial);
        FdeviceInfos.Put(device.label, device.serial);
    }
    Fdevices = std::move(devices);
    return FdeviceInfos.Keys();
}

QStringList TAdbTool::listVirtualDevices()
{
    waitForServerStart();
    return takeListing(readDevices(m_setup, nullptr));
}

bool TAdbTool::listDevicesAsync(QObject *context, TListingDone done)
{
    if (FlistThread)
        return false;
    struct Outcome
    {
        QList<TDevice> devices;
        QString error;
    };
    auto outcome = std::make_shared<Outcome>();
    Fflags->stop.store(false);
    FlistThread = QThread::create([flags = Fflags, outcome, bridge = m_setup] {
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
    connect(FlistThread, &QThread::finished, this, [this, outcome, guard, done = std::move(done)] {
        FlistThread->wait();
        delete FlistThread;
        FlistThread = nullptr;
        QStringList labels;
        if (outcome->error.isEmpty())
            labels = takeListing(outcome->devices);
        if (guard && done)
            done(labels, outcome->error);
    });
    FlistThread->start();
    return true;
}

TDevice TAdbTool::deviceByLabel(const QString &label) const
{
    for (const TDevice &device : Fdevices) {
        if (device.label == label)
            return device;
    }
    return TDevice();
}

void TAdbTool::cancelInstall()
{
    if (Fthread)
        Fthread->cancel();
}

bool TAdbTool::installToDevices(const QString &deviceName, const QString &apkFile, TGetStrProc callback)
{
    if (Fthread)
        return false;
    FOnInstallFinished = std::move(callback);
    Fthread = new TInstallThread(m_setup, FdeviceInfos.Get(deviceName), apkFile);
    Ftimer = new QTimer(this);
    Ftimer->setInterval(kInstallPollMs);
    connect(Ftimer, &QTimer::timeout, this, &TAdbTool::checkInstall);
    Ftimer->start();
    return true;
}

void TAdbTool::checkInstall()
{
    if (!Fthread || !Fthread->isDone())
        return;
    const QString messages = Fthread->messages();
    const TGetStrProc callback = std::move(FOnInstallFinished);
    FOnInstallFinished = nullptr;
    // The thread has set its flag as its last step; wait() only lets run() return.
    delete Fthread;
    Fthread = nullptr;
    Ftimer->stop();
    Ftimer->deleteLater();
    Ftimer = nullptr;
    // Called last, with the bridge idle again, so the callback may start the
    // next install and an exception from it leaves no half-ended install.
    if (callback)
        callback(messages);
}
