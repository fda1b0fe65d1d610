/*
 * Builds the context's defaults from the program folder, and lets setters replace them; a null
 * progress or address source falls back to its default, so both accessors can always dereference.
 */
#include "project/appcontext.h"

#include "project/userconfig.h"
#include "util/paths.h"

#include <QDir>

QStringList PhoneBridgeSetup::processEnvironment() const
{
    QStringList result = environment;
    // A port of 0 adds nothing, leaving any inherited setting; port 5038 appends
    // "ANDROID_ADB_SERVER_PORT=5038".
    if (serverPort != 0)
        result << QStringLiteral("ANDROID_ADB_SERVER_PORT=%1").arg(serverPort);
    return result;
}

AppContext::AppContext(const QString &programFolder)
    : m_programFolder(addTrailingBackslash(QDir::cleanPath(programFolder)))
    , m_addresses(std::make_unique<SystemAddressSource>())
    , m_progress(std::make_unique<SilentProgress>())
{
    // The program folder already ends in a separator, so "/opt/q/" gives "/opt/q/Tools/adb".
    m_phoneBridge.folder = m_programFolder + QStringLiteral("Tools/");
    m_phoneBridge.program = m_phoneBridge.folder + QStringLiteral("adb");
}

AppContext::~AppContext() = default;

void AppContext::setSettings(std::unique_ptr<User> settings)
{
    m_settings = std::move(settings);
}

void AppContext::setProgress(std::unique_ptr<ProgressReporter> progress)
{
    m_progress = progress ? std::move(progress) : std::make_unique<SilentProgress>();
}

void AppContext::setAddresses(std::unique_ptr<AddressSource> source)
{
    m_addresses = source ? std::move(source) : std::make_unique<SystemAddressSource>();
}
