#include "device/adbtool.h"

#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTimer>

#include <exception>

#include <unistd.h>

TAdbTool *AdbTool = nullptr;

namespace {

// How often the main thread looks whether the install has ended.
constexpr int kInstallPollMs = 1000;
// How long the end of the program waits for an install that the server's
// end should make return at once.
constexpr unsigned long kInstallExitWaitMs = 5000;
// How long a listing waits for the server start still under way.
constexpr int kServerStartWaitMs = 10000;

QString deviceLabel(const TStringMap &properties)
{
    // One arg() call with three values, so a "%1" inside a value stays text.
    return QStringLiteral("%1 %2 (Android %3)")
        .arg(properties.Get(QStringLiteral("ro.product.brand")), properties.Get(QStringLiteral("ro.product.model")),
            properties.Get(QStringLiteral("ro.build.version.release")));
}

} // namespace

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

// ---------------------------------------------------------------------------

TInstallThread::TInstallThread(const QString &deviceName, const QString &apkFile, QObject *parent)
    : QThread(parent)
    , FdeviceName(deviceName)
    , FapkFile(apkFile)
    ,
    // The folders are read here, on the main thread, so the thread reads
    // nothing that the main thread might change.
    FadbProgram(TAdbTool::adbProgram())
    , FtoolsFolder(TAdbTool::toolsFolder())
    , Farea(std::make_unique<ScratchArea>(QStringLiteral("install")))
{
    // The package is linked into the install's own folder before the build
    // that made it ends and removes its folder.
    if (Farea->isValid()) {
        Flinked = ::link(QFile::encodeName(FapkFile).constData(),
                      QFile::encodeName(Farea->path() + QStringLiteral("install.apk")).constData())
            == 0;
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
            throw QuilloraError(QStringLiteral("The device chosen for the install is not attached any more."));
        if (!Farea->isValid())
            throw QuilloraError(Farea->errorString());
        // A copy under a plain name keeps the tool away from unusual
        // characters in the package's own path.
        const QString copy = Farea->path() + QStringLiteral("install.apk");
        // A failed copy stops here: the folder is the install's own, so no
        // old copy can ever be installed in place of the package just built.
        QFile source(FapkFile);
        if (!Flinked && !source.copy(copy)) {
            throw QuilloraError(QStringLiteral("The package \"%1\" could not be copied to \"%2\": %3.")
                                    .arg(FapkFile, copy, source.errorString()));
        }
        messages = RunAndCapture(FadbProgram,
            { QStringLiteral("-s"), FdeviceName, QStringLiteral("install"), QStringLiteral("-r"), copy }, FtoolsFolder)
                       .output;
    } catch (const QuilloraError &error) {
        messages = QStringLiteral("The package was not installed. ") + error.message();
    } catch (const std::exception &error) {
        messages = QStringLiteral("The package was not installed: ") + QString::fromLocal8Bit(error.what());
    }
    Fmessages = messages;
    Ffinished.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------

TAdbTool::TAdbTool(QObject *parent) : QObject(parent)
{
    startAdb();
}

TAdbTool::~TAdbTool()
{
    delete Ftimer;
    Ftimer = nullptr;
    FOnInstallFinished = nullptr;
    waitForServerStart();
    if (m_serverStart->state() != QProcess::NotRunning) {
        m_serverStart->kill();
        m_serverStart->waitForFinished(1000);
    }

    // "adb kill-server" ends the server in the bridge's own orderly way.
    // Ending every process named adb would also end debug bridge sessions
    // the user runs elsewhere (a log reader in a terminal, another IDE), and
    // by signal rather than by the tool's own shutdown. Only a server this
    // program set out to start is ended.
    if (FinitFlag) {
        try {
            RunAndCapture(adbProgram(), { QStringLiteral("kill-server") }, toolsFolder());
        } catch (const QuilloraError &) {
            // The tool has gone since the start: nothing of it to end.
        }
    }

    // With the server gone a running install returns at once. Should it not,
    // the thread is left to the end of the process rather than destroyed
    // while it runs.
    if (Fthread) {
        if (Fthread->wait(kInstallExitWaitMs))
            delete Fthread;
        Fthread = nullptr;
    }
}

QString TAdbTool::adbProgram()
{
#ifdef Q_OS_WIN
    return toolsFolder() + QStringLiteral("adb.exe");
#else
    return toolsFolder() + QStringLiteral("adb");
#endif
}

QString TAdbTool::toolsFolder()
{
    return GetProgramFolder() + QStringLiteral("Tools/");
}

void TAdbTool::startAdb()
{
    // Only makes sure the server runs before the first listing; a tool that
    // cannot be started shows up, with its reason, at that listing. Nothing
    // reads its output, so it goes nowhere rather than into the program's.
    m_serverStart = new QProcess(this);
    m_serverStart->setWorkingDirectory(toolsFolder());
    m_serverStart->setStandardInputFile(QProcess::nullDevice());
    m_serverStart->setStandardOutputFile(QProcess::nullDevice());
    m_serverStart->setStandardErrorFile(QProcess::nullDevice());
    m_serverStart->start(adbProgram(), { QStringLiteral("devices") });
    FinitFlag = m_serverStart->waitForStarted(-1);
}

void TAdbTool::waitForServerStart()
{
    // Two clients that both find no server both start one, and the one that
    // loses fails. So the first listing lets the start finish first; it takes
    // as long as the server needs to come up, which the listing would wait
    // for anyway.
    if (m_serverStart && m_serverStart->state() != QProcess::NotRunning)
        m_serverStart->waitForFinished(kServerStartWaitMs);
}

QStringList TAdbTool::listVirtualDevices()
{
    waitForServerStart();
    const ProcessResult listing = RunAndCapture(adbProgram(), { QStringLiteral("devices") }, toolsFolder());
    if (listing.exitCode != 0) {
        throw QuilloraError(QStringLiteral("The Android debug bridge could not list the devices (exit code %1): %2")
                                .arg(QString::number(qint32(listing.exitCode)), listing.output.trimmed()));
    }

    // The first line is the tool's header; lines printed while the server
    // starts hold no tab and give no serial.
    QStringList serials;
    const QStringList lines = SplitLines(listing.output);
    for (int i = 1; i < lines.size(); ++i) {
        const int tab = lines.at(i).indexOf(QLatin1Char('\t'));
        if (tab > 0)
            serials << lines.at(i).left(tab);
    }

    FdeviceInfos.Clear();
    QStringList labels;
    QHash<QString, int> uses;
    for (const QString &serial : std::as_const(serials)) {
        const ProcessResult properties = RunAndCapture(adbProgram(),
            { QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("getprop") }, toolsFolder());
        labels << deviceLabel(parseProperties(properties.output));
        ++uses[labels.last()];
    }
    for (int i = 0; i < serials.size(); ++i) {
        QString label = labels.at(i);
        if (uses.value(label) > 1)
            label += QStringLiteral(" [%1]").arg(serials.at(i));
        FdeviceInfos.Put(label, serials.at(i));
    }
    return FdeviceInfos.Keys();
}

bool TAdbTool::installToDevices(const QString &deviceName, const QString &apkFile, TGetStrProc callback)
{
    if (Fthread)
        return false;
    FOnInstallFinished = std::move(callback);
    Fthread = new TInstallThread(FdeviceInfos.Get(deviceName), apkFile);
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
