#pragma once

#include "project/stringmap.h"
#include "util/callback.h"
#include "util/scratch.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QProcess;
class QTimer;

/**
 * The properties a device reports through "getprop": lines of the form
 * "[key]: [value]". Lines that ": " does not split into exactly two parts
 * are ignored; square brackets are removed wherever they stand; the later
 * of two equal keys wins and empty values are not stored. LF and CR LF
 * line ends are read alike.
 */
TStringMap parseProperties(const QString &output);

/**
 * One install of an APK on one device, on its own thread. It copies the
 * APK as "install.apk" into a folder of its own in the scratch folder
 * (linked there at once when it can be, so the copy stays whole even when
 * the build's folder goes) and runs "adb -s SERIAL install -r" on the copy. It always ends and always leaves a text:
 * the tool's output, or what kept the install from running.
 */
class TInstallThread : public QThread
{
    Q_OBJECT
public:
    /** Stores the device serial and the APK and starts the thread at once. */
    TInstallThread(const QString &deviceName, const QString &apkFile, QObject *parent = nullptr);
    ~TInstallThread() override;

    /** True once the install has ended and messages() holds its output. */
    bool isDone() const { return Ffinished.load(std::memory_order_acquire); }
    /** The install's output; read it only after isDone() returned true. */
    const QString &messages() const { return Fmessages; }

protected:
    void run() override;

private:
    void installApk();

    // Fmessages is written before Ffinished is set (release) and read only
    // after Ffinished was seen set (acquire), so no lock is needed.
    std::atomic<bool> Ffinished{ false };
    const QString FdeviceName;
    const QString FapkFile;
    QString Fmessages;
    const QString FadbProgram;
    const QString FtoolsFolder;
    const std::unique_ptr<ScratchArea> Farea;
    // True when the copy was made as a link before the thread started.
    bool Flinked = false;
};

/**
 * The bridge to the Android devices attached over USB, through the debug
 * bridge "adb" in the program's "Tools" folder. It lists the devices under
 * readable labels ("brand model (Android release)"), keeps the label to
 * serial mapping of the latest listing, and installs an APK on one device
 * off the main thread. Every member is used on the main thread.
 */
class TAdbTool : public QObject
{
    Q_OBJECT
public:
    /** Starts the debug bridge server without waiting for it; the first listing waits for that start to end. */
    explicit TAdbTool(QObject *parent = nullptr);
    /**
     * Ends the debug bridge server this program started ("adb kill-server")
     * and waits a short while for a running install, which the server's end
     * makes return. The install callback is not called any more.
     */
    ~TAdbTool() override;

    /** The debug bridge program: GetProgramFolder() + "Tools/adb". */
    static QString adbProgram();
    /** The folder the debug bridge runs in: GetProgramFolder() + "Tools/". */
    static QString toolsFolder();

    /**
     * The labels of the attached devices, in the order the bridge lists
     * them; refreshes the label to serial mapping. Devices that are offline
     * or unauthorized are listed too (their properties cannot be read, so
     * their label has empty parts). Devices that share a label each get
     * their serial in square brackets after it, so every device can be
     * told apart and chosen. Raises QuilloraError when the bridge cannot be
     * started or its device listing fails.
     */
    QStringList listVirtualDevices();

    /**
     * Installs apkFile on the device with the label deviceName (a label of
     * the latest listing; an unknown label is passed on as an empty serial,
     * and the bridge's output then says so). Returns at once; callback is
     * called once on the main thread with the install's output, at the
     * first poll (every 1000 ms) after the install ended. Returns false and
     * does nothing while another install runs.
     */
    bool installToDevices(const QString &deviceName, const QString &apkFile, TGetStrProc callback);

    /** True from installToDevices until just before its callback is called. */
    bool isInstalling() const { return Fthread != nullptr; }
    /** True once the start of the debug bridge server was launched. */
    bool initFlag() const { return FinitFlag; }
    /** Label to serial, from the latest listing, in listing order. */
    const TStringMap &deviceInfos() const { return FdeviceInfos; }

private:
    void startAdb();
    void waitForServerStart();
    void checkInstall();

    TGetStrProc FOnInstallFinished;
    QTimer *Ftimer = nullptr;
    TInstallThread *Fthread = nullptr;
    bool FinitFlag = false;
    TStringMap FdeviceInfos;
    QProcess *m_serverStart = nullptr;
};

/** The program's one device bridge; the start-up code creates and frees it. */
extern TAdbTool *AdbTool;
