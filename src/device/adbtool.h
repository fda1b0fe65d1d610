#pragma once

#include "project/appcontext.h"
#include "project/stringmap.h"
#include "util/callback.h"
#include "util/scratch.h"

#include <QList>
#include <QObject>
#include <QSize>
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
StringMap parseProperties(const QString &output);

/**
 * One device of a listing: its serial, the state the bridge gives it
 * ("device" for a phone ready to install on, "unauthorized", "offline", "no
 * permissions ..." and others) and the label it is shown and chosen by.
 */
struct Device
{
    QString serial;
    QString state;
    QString label;
    /** A ready phone's model ("Pixel 7"), from its properties. */
    QString model;
    /** A ready phone's screen in portrait pixels, as it draws now; invalid when the phone did not say. */
    QSize screen;
    /** Its density in dots per inch as the phone draws now; 0 when the phone did not say. */
    int density = 0;

    bool isReady() const { return state == QLatin1String("device"); }
    /** The phone has not yet allowed debugging from this computer. */
    bool isUnauthorized() const
    {
        return state == QLatin1String("unauthorized") || state == QLatin1String("authorizing");
    }
    /** This computer's user may not open the phone's USB device (no udev rule, not in the plugdev group). */
    bool lacksPermission() const { return state.startsWith(QLatin1String("no permissions")); }
};

/**
 * The lines of "adb devices" after its header as serial and state, in
 * listing order; lines without a tab (the server's start-up lines, blank
 * lines) give nothing. Labels are left empty.
 */
QList<Device> parseDeviceListing(const QString &output);

/**
 * The screen "wm size" reports, turned to portrait: the "Override size:"
 * line when the phone has one (the user chose a lower resolution, and the
 * phone draws at it), else the "Physical size:" line; invalid when neither
 * holds a size such as "1080x2400".
 */
QSize parseScreenSize(const QString &output);

/** The density "wm density" reports: its "Override density:" line, else "Physical density:"; 0 when none. */
int parseScreenDensity(const QString &output);

/**
 * What the user should do so that a device that is not ready can take a
 * wallpaper (allow debugging on the phone, plug it in again, the udev rule
 * on Linux); empty for a ready device.
 */
QString deviceAdvice(const Device &device);

/**
 * One line of advice for a failed install, from the words of the bridge's
 * output: a package signed with another key, a full phone, a newer version
 * on the phone, a processor that cannot run the package, a connection that
 * dropped. Empty when the output names none of them (or says Success).
 */
QString installAdvice(const QString &output);

/** The class of the template's wallpaper service, as its manifest names it. */
extern const char *const kWallpaperServiceClass;

/** The component that names a built wallpaper on a phone: "PACKAGE/SERVICE". */
QString wallpaperComponent(const QString &packageName);

/**
 * Opens the phone's own preview of the live wallpaper component (the
 * system's "change live wallpaper" screen with that wallpaper in it) on the
 * device with this serial, through the debug bridge bridge starts, within a
 * question's time limit. Returns an empty text when the phone took the
 * request, else what the bridge or the phone said. Runs on any thread.
 */
QString openWallpaperPreview(const PhoneBridgeSetup &bridge, const QString &serial, const QString &component);

/**
 * One install of an APK on one device, on its own thread. It copies the
 * APK as "install.apk" into a folder of its own in the scratch folder
 * (linked there at once when it can be, so the copy stays whole even when
 * the build's folder goes) and runs "adb -s SERIAL install -r" on the copy. It always ends and always leaves a text:
 * the tool's output, or what kept the install from running.
 */
class InstallThread : public QThread
{
    Q_OBJECT
public:
    /** Stores the device serial and the APK and starts the thread at once, with the bridge bridge starts. */
    InstallThread(
        const PhoneBridgeSetup &bridge, const QString &deviceName, const QString &apkFile, QObject *parent = nullptr);
    ~InstallThread() override;

    /** True once the install has ended and messages() holds its output. */
    bool isDone() const { return m_finished.load(std::memory_order_acquire); }
    /** The install's output; read it only after isDone() returned true. */
    const QString &messages() const { return m_messages; }
    /** Makes a running install stop: the tool is ended and the output says it was cancelled. */
    void cancel() { m_cancel.store(true); }

protected:
    void run() override;

private:
    void installApk();

    // m_messages is written before m_finished is set (release) and read only
    // after m_finished was seen set (acquire), so no lock is needed.
    std::atomic<bool> m_finished{ false };
    std::atomic<bool> m_cancel{ false };
    const QString m_deviceName;
    const QString m_apkFile;
    QString m_messages;
    const PhoneBridgeSetup m_bridge;
    const std::unique_ptr<ScratchArea> m_area;
    // Why the package could not be put in the install's folder before the
    // thread started; empty when it is there.
    QString m_copyError;
};

/**
 * The bridge to the Android devices attached over USB, through the debug
 * bridge "adb" as a PhoneBridgeSetup says (the program's "Tools/adb" on its
 * usual port, for the program). It lists the devices under
 * readable labels ("brand model (Android release)"), keeps the label to
 * serial mapping of the latest listing, and installs an APK on one device
 * off the main thread. Every member is used on the main thread.
 */
class AdbTool : public QObject
{
    Q_OBJECT
public:
    /**
     * Starts the debug bridge server as setup says, without waiting for it;
     * the first listing waits for that start to end.
     */
    explicit AdbTool(const PhoneBridgeSetup &setup, QObject *parent = nullptr);
    /**
     * Ends the debug bridge server this program started ("adb kill-server",
     * given a few seconds), stops a running listing and install and waits a
     * short while for them: a bridge that hangs never keeps the program from
     * ending. The callbacks are not called any more.
     */
    ~AdbTool() override;

    /** How this bridge starts its tool. */
    const PhoneBridgeSetup &setup() const { return m_setup; }

    /**
     * The labels of the attached devices, in the order the bridge lists
     * them; refreshes the label to serial mapping. Devices that are offline
     * or unauthorized are listed too (their properties cannot be read, so
     * their label has empty parts). Devices that share a label each get
     * their serial in square brackets after it, so every device can be
     * told apart and chosen. Raises QuilloraError when the bridge cannot be
     * started or its device listing fails. Devices that are not ready are
     * labelled with their serial and their state ("SERIAL (state)").
     * Blocks until the bridge answered (each call has a time limit of
     * seconds); the windows use listDevicesAsync.
     */
    QStringList listVirtualDevices();

    /** Called with the labels of a listing, or with the reason it failed (then labels is empty). */
    using ListingDone = std::function<void(const QStringList &labels, const QString &error)>;
    /**
     * Lists the devices as listVirtualDevices does, on another thread, and
     * calls done on the main thread when the listing ended, unless context
     * was destroyed meanwhile. Returns false and does nothing while another
     * listing runs.
     */
    bool listDevicesAsync(QObject *context, ListingDone done);
    /** True from listDevicesAsync until just before its callback is called. */
    bool isListing() const { return m_listThread != nullptr; }

    /** The devices of the latest listing, in listing order, ready phones with their screens. */
    const QList<Device> &devices() const { return m_devices; }
    /** The device of the latest listing with this label; an empty serial when there is none. */
    Device deviceByLabel(const QString &label) const;

    /** Stops a running install; its callback then reports that it was cancelled. */
    void cancelInstall();

    /**
     * Installs apkFile on the device with the label deviceName (a label of
     * the latest listing; an unknown label is passed on as an empty serial,
     * and the bridge's output then says so). Returns at once; callback is
     * called once on the main thread with the install's output, at the
     * first poll (every 1000 ms) after the install ended. Returns false and
     * does nothing while another install runs.
     */
    bool installToDevices(const QString &deviceName, const QString &apkFile, TextCallback callback);

    /** True from installToDevices until just before its callback is called. */
    bool isInstalling() const { return m_thread != nullptr; }
    /** True once the start of the debug bridge server was launched. */
    bool initFlag() const { return m_initFlag; }
    /** Label to serial, from the latest listing, in listing order. */
    const StringMap &deviceInfos() const { return m_deviceInfos; }

Q_SIGNALS:
    /** A listing ended and devices() holds its devices (whoever asked for it). */
    void devicesListed();

private:
    void startAdb();
    void waitForServerStart();
    void checkInstall();
    /** Keeps a listing's devices with their labels; returns the labels. */
    QStringList takeListing(QList<Device> devices);

    const PhoneBridgeSetup m_setup;
    TextCallback m_onInstallFinished;
    QTimer *m_timer = nullptr;
    InstallThread *m_thread = nullptr;
    bool m_initFlag = false;
    StringMap m_deviceInfos;
    QList<Device> m_devices;
    QProcess *m_serverStart = nullptr;
    QThread *m_listThread = nullptr;
    // Shared with the listing thread, which a hung bridge may keep running
    // after this object has gone.
    struct ListingFlags
    {
        std::atomic<bool> stop{ false };
        std::atomic<bool> serverStartEnded{ false };
    };
    const std::shared_ptr<ListingFlags> m_flags = std::make_shared<ListingFlags>();
};
