#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class AppContext;
class ScratchArea;
class AdbTool;
class User;
class Wallpaper;

/**
 * Building the wallpaper and putting it on a phone: asks the device bridge
 * for the phones (without blocking the window), offers the no-phone dialog
 * or a choice of phones, runs the build with the wallpaper model's identity
 * and photos, hands the APK to the bridge to install or saves it as a file,
 * and keeps the build log, a panel that floats over the bottom of the
 * window's main area. After an install it says what to do next and offers
 * to open the phone's preview of the wallpaper. One build (and its
 * install) at a time.
 */
class BuildController : public QObject
{
    Q_OBJECT
public:
    /**
     * The log panel is made as a child of window; area is the part of the
     * window the panel lies over. context gives the settings and the network
     * addresses; bridge (which outlives the controller) lists the phones and
     * installs, and without one no phone is found.
     */
    BuildController(QWidget *window, QWidget *area, Wallpaper *wallpaper, AppContext &context, AdbTool *bridge);
    ~BuildController() override;

    bool isBuilding() const { return m_building; }
    bool isListingDevices() const { return m_listingDevices; }

    /** Lists the phones, then builds for the one there is or the one chosen. */
    void build();
    /** Builds into an APK file the user chooses, for phones without a cable. */
    void buildToFile();
    /** Builds the APK and offers it once over the local network, shown as a QR code. */
    void sendOverWifi();
    /** Builds the wallpaper and installs it on the device with this label. */
    void buildForDevice(const QString &deviceLabel);
    /** Appends a line to the install log and lets the window repaint. */
    void addLogLine(const QString &text);
    /** Hides the last build's log (another wallpaper is open); a running build keeps it. */
    void closeLog();
    /** Keeps the log panel on the bottom edge of the area, as wide as it. */
    void layoutInstallPanel();

Q_SIGNALS:
    /** A build or listing started or ended: the window's commands follow. */
    void changed();
    /** The window is busy (true) while a build runs. */
    void busyChanged(bool busy);

private:
    void createInstallPanel();
    void listDevices(const std::function<void(const QStringList &)> &then);
    void chooseDevice(const QStringList &devices);
    void deviceChosen(const QString &label);
    /** One build: installed on deviceLabel, or saved as target when target is given. */
    void runBuild(const QString &deviceLabel, const QString &target);
    void saveBuiltPackage(const QString &packageFile, const QString &target);
    void buildFinished(const QString &packageFile, const QString &deviceName);
    void installFinished(const QString &text);
    void endBuild();
    void saveLog();
    void keepForWifi(const QString &packageFile);
    void offerOverWifi();
    /** Opens the phone's preview of the wallpaper just installed. */
    void openPreview();

    QWidget *m_window;
    QWidget *m_area;
    Wallpaper *m_wallpaper;
    AppContext &m_context;
    User *m_settings;
    AdbTool *m_bridge;
    bool m_building = false;
    bool m_installStarted = false;
    bool m_listingDevices = false;
    // The phone and the wallpaper of the latest install, for its preview.
    QString m_installSerial;
    QString m_installComponent;
    QString m_installPackage;

    // While a build for Wi-Fi runs: the folder its APK is kept in until the offer ends.
    std::unique_ptr<ScratchArea> m_wifiArea;
    QString m_wifiApk;

    QFrame *m_installApkPanel = nullptr;
    QPushButton *m_clearMessagesButton = nullptr;
    QPushButton *m_saveMessagesButton = nullptr;
    QPushButton *m_closeInstallButton = nullptr;
    QPushButton *m_cancelInstallButton = nullptr;
    QPushButton *m_openPreviewButton = nullptr;
    QLabel *m_installLogLabel = nullptr;
    QPlainTextEdit *m_installLog = nullptr;
};
