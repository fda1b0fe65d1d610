#pragma once

#include "util/addresssource.h"
#include "util/progress.h"

#include <QString>
#include <QStringList>

#include <memory>

class User;

/**
 * How the program starts the phone bridge ("adb"): the program, the folder
 * it runs in, the port of its server and further settings for its
 * environment. The device bridge (device/adbtool.h) is made from one.
 */
struct PhoneBridgeSetup
{
    QString program;
    /** The folder it runs in, with a trailing separator. */
    QString folder;
    /**
     * The port of the bridge's server; 0 leaves the bridge its own choice
     * (its usual port, or ANDROID_ADB_SERVER_PORT of the program's
     * environment).
     */
    quint16 serverPort = 0;
    /** Further "NAME=value" settings for the bridge's processes. */
    QStringList environment;

    /** What every bridge process gets: environment, and ANDROID_ADB_SERVER_PORT when serverPort is set. */
    QStringList processEnvironment() const;
};

/**
 * What the program's parts are handed instead of reaching for globals: the
 * program folder (language files, tools, Java runtime, template), the
 * user's settings, how to start the phone bridge, where network addresses
 * come from, where long operations show their progress. main() makes one for the window, quillora-build one for its
 * run, and each test its own. It outlives everything it is handed to.
 */
class AppContext
{
public:
    /**
     * The context of the program folder programFolder: its Tools/adb as the
     * bridge on the bridge's own port, its Java runtime, the system's
     * network addresses, no settings, and progress that goes nowhere.
     */
    explicit AppContext(const QString &programFolder);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    /** The program folder, with a trailing separator. */
    const QString &programFolder() const { return m_programFolder; }

    /** The user's settings; null where a run keeps none (quillora-build). */
    User *settings() const { return m_settings.get(); }
    void setSettings(std::unique_ptr<User> settings);

    const PhoneBridgeSetup &phoneBridge() const { return m_phoneBridge; }
    void setPhoneBridge(const PhoneBridgeSetup &setup) { m_phoneBridge = setup; }

    const AddressSource &addresses() const { return *m_addresses; }
    void setAddresses(std::unique_ptr<AddressSource> source);

    ProgressReporter &progress() const { return *m_progress; }
    void setProgress(std::unique_ptr<ProgressReporter> progress);

private:
    QString m_programFolder;
    std::unique_ptr<User> m_settings;
    PhoneBridgeSetup m_phoneBridge;
    std::unique_ptr<AddressSource> m_addresses;
    std::unique_ptr<ProgressReporter> m_progress;
};
