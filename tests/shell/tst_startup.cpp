/*
 * Tests start-up, both by running the program as a child process and by calling the settings
 * loader directly. UserSandbox gives each test its own home, temporary, runtime, configuration and
 * cache folders through environment variables. It also gives each test a program folder whose
 * debug bridge is the AdbStandin, so start() launches a program confined to that sandbox.
 * waitForFreshSettings polls the settings file until the program has rewritten the package name.
 * stop and StopAtExit end a launched program even when a check returns early. The checks cover
 * written defaults, scratch-folder cleanup, a second copy exiting, damaged settings set aside,
 * settings moved from the documents folder, and the bridge being asked for devices.
 */
#include "../device/adbstandin.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "shell/startup.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"

#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A user of our own: home, temporary and runtime folders in a fresh folder,
// and a program folder of its own whose debug bridge is the stand-in, so
// the program reaches no bridge server of the machine's and leaves none
// running.
class UserSandbox
{
public:
    // m_program is initialised from m_bridge, which works only because m_bridge is declared before
    // m_program; reordering the members would call installPrograms on an unconstructed object.
    UserSandbox() : m_program(m_bridge.installPrograms())
    {
        for (const char *sub : { "home/Documents", "tmp", "run" })
            QDir().mkpath(m_dir.filePath(QLatin1String(sub)));
        // The XDG base directory rules expect the runtime folder to be accessible by its owner
        // alone, so it is restricted to owner read, write and execute.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString settingsPath() const
    {
        // Lies under home/.config, the folder that start() exports as XDG_CONFIG_HOME, so it is
        // the file the launched program reads and writes.
        return m_dir.filePath(QStringLiteral("home/.config/lumra/Quillora/UserConfig.xml"));
    }
    QString scratchPath() const { return m_dir.filePath(QStringLiteral("home/.cache/lumra/Quillora/scratch")); }
    /** Where older versions kept their scratch folder, in the shared temporary folder. */
    QString oldScratchPath() const { return m_dir.filePath(QStringLiteral("tmp/lumra/Quillora")); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    void start(QProcess &process) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        // Dropped so that a value inherited from the test's own environment cannot point the
        // documents folder outside the sandbox.
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("home/.cache")));
        // The offscreen platform lets the program build its window without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // The program's standard error goes straight to the test's output, so its messages show up
        // in a failing run.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // start() returns at once; callers must wait for waitForStarted or waitForFinished
        // themselves.
        process.start(m_program, {});
    }

    /** The settings file in the sandbox's configuration folder, and the one of its documents folder. */
    QString configFolder() const { return m_dir.filePath(QStringLiteral("home/.config/lumra/Quillora/")); }
    QString documentsFolder() const { return m_dir.filePath(QStringLiteral("home/Documents/lumra/Quillora/")); }
    const AdbStandin &bridge() const { return m_bridge; }

private:
    QTemporaryDir m_dir;
    AdbStandin m_bridge;
    QString m_program;
};

// The settings file once the running program has written its package defaults.
QDomElement waitForFreshSettings(const QString &path, QDomDocument &doc)
{
    // Polls every 50 ms for up to 15 s. A file that does not parse yet, or still carries the
    // OLDNAME placeholder, counts as not written. On timeout it returns a null element.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        // The returned element lives inside doc, which is why the caller supplies the document and
        // must keep it alive.
        if (doc.setContent(readFile(path))) {
            const QDomElement name = doc.documentElement().firstChildElement(QStringLiteral("packageName"));
            if (!name.text().isEmpty() && name.text() != QLatin1String("OLDNAME"))
                return doc.documentElement();
        }
        QTest::qWait(50);
    }
    return {};
}

void stop(QProcess &process)
{
    // Calling stop on an ended process does nothing, so the guard's destructor is harmless after
    // an explicit stop.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // The program gets 5 s to exit on terminate before it is killed. The last wait lets the
    // QProcess collect the exit before it is destroyed.
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(2000);
}

// Ends the program however the test ends.
struct StopAtExit
{
    // Held by reference, so the guard must be declared after its process in order to be destroyed
    // before it.
    QProcess &process;
    ~StopAtExit() { stop(process); }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartWritesDefaultsAndSecondCopyEnds()
    {
        UserSandbox user;
        writeFile(user.settingsPath(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><Configs>"
            "<loadProjectFile><![CDATA[/photos/beach.xml]]></loadProjectFile>"
            "<ApplicationName><![CDATA[Beach]]></ApplicationName>"
            "<packageName><![CDATA[OLDNAME]]></packageName>"
            "<PackagePrefix><![CDATA[org.example]]></PackagePrefix>"
            "<VersionCode><![CDATA[9]]></VersionCode></Configs>");
        // Work files of an earlier run: a build that was killed, and loose
        // files of older versions.
        writeFile(user.scratchPath() + QStringLiteral("/build-killed/Glimset1234/classes.dex"), "old");
        // This lock file is written in QLockFile's layout, but no lock in this process holds it.
        // The program is expected to remove it along with its build folder.
        writeFile(user.scratchPath() + QStringLiteral("/build-killed.lock"), "2147480000\nquillora\n\n");
        writeFile(user.scratchPath() + QStringLiteral("/temp_application_package.apk"), "old");
        // A build that runs meanwhile (held by this process) keeps its folder.
        writeFile(user.scratchPath() + QStringLiteral("/build-running/AndroidManifest.xml"), "in use");
        QLockFile running(user.scratchPath() + QStringLiteral("/build-running.lock"));
        // A real lock, held by this test process until the test ends, marks build-running as live
        // for the program.
        QVERIFY(running.tryLock(0));
        // A link planted where older versions kept their scratch folder
        // leads to a folder of the user's that must stay as it is.
        writeFile(user.path(QStringLiteral("victim/photo.jpg")), "the user's photo");
        QDir().mkpath(user.path(QStringLiteral("tmp/lumra")));
        // The symbolic link sits at the old scratch path, so any cleanup that followed it would
        // delete the victim folder.
        QVERIFY(QFile::link(user.path(QStringLiteral("victim")), user.oldScratchPath()));

        QProcess first;
        StopAtExit guardFirst{ first };
        user.start(first);
        QVERIFY(first.waitForStarted());
        QDomDocument doc;
        // doc must outlive root, since root points into it.
        const QDomElement root = waitForFreshSettings(user.settingsPath(), doc);
        QVERIFY2(!root.isNull(), "the settings file was not written at start");

        // The program must write exactly these elements in this order, each holding a CDATA
        // section.
        const QStringList order{ "loadProjectFile", "saveProjectFile", "loadPackageFile", "savePackageFile",
            "keyStorePath", "keyStorePassword", "newKeyStorePath", "apkPath", "admobPublishId", "packageName",
            "PackagePrefix", "ApplicationName", "applicationIcon", "applicationType", "VersionCode", "VersionName",
            "androidSdk", "savedMessageFile", "recentWallpapers" };
        QStringList names;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            names << e.tagName();
            QVERIFY(e.firstChild().isCDATASection());
        }
        QCOMPARE(names, order);
        auto value = [&](const char *name) { return root.firstChildElement(QLatin1String(name)).text(); };
        // The package fields are reset to defaults: the prefix is replaced, the name becomes a new
        // upper-case one, the version becomes 1 and 1.0, and the application name becomes empty.
        // loadProjectFile keeps the user's value.
        QCOMPARE(value("PackagePrefix"), QStringLiteral("com.lumra.wallpaper"));
        QVERIFY(value("packageName") != QStringLiteral("OLDNAME"));
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z]+$")).match(value("packageName")).hasMatch());
        QCOMPARE(value("VersionCode"), QStringLiteral("1"));
        QCOMPARE(value("VersionName"), QStringLiteral("1.0"));
        QCOMPARE(value("ApplicationName"), QString());
        QCOMPARE(value("loadProjectFile"), QStringLiteral("/photos/beach.xml"));

        const auto left = [&user] {
            QStringList entries = QDir(user.scratchPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
            entries.sort();
            return entries;
        };
        // The check retries for up to 5 s, because the scratch cleanup may finish after the
        // settings file is written.
        QTRY_COMPARE_WITH_TIMEOUT(left(), (QStringList{ "build-running", "build-running.lock" }), 5000);
        QCOMPARE(
            readFile(user.scratchPath() + QStringLiteral("/build-running/AndroidManifest.xml")), QByteArray("in use"));
        QCOMPARE(readFile(user.path(QStringLiteral("victim/photo.jpg"))), QByteArray("the user's photo"));

        // A second copy ends at once and leaves the settings alone.
        const QByteArray settings = readFile(user.settingsPath());
        QProcess second;
        user.start(second);
        // The second copy must exit within 10 s with code 0. It must leave the settings byte for
        // byte as they were, and the first copy must still be running.
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(readFile(user.settingsPath()), settings);
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    void damagedSettingsAreToldWhichFile()
    {
        UserSandbox user;
        const QString settings = user.settingsPath();
        writeFile(settings, "<Configs><VersionCode>5</Vers");
        QString notice;
        // loadUserSettings succeeds despite the truncated XML. It sets the damaged file aside
        // under a name with a damaged- suffix.
        QVERIFY(loadUserSettings(user.configFolder(), user.documentsFolder(), &notice));
        const QStringList kept =
            QDir(user.configFolder()).entryList({ QStringLiteral("UserConfig.xml.damaged-*") }, QDir::Files);
        QCOMPARE(kept.size(), 1);
        // The notice names the original file and the aside copy, both with native separators.
        QCOMPARE(notice,
            msg(MessageId::SettingsKeptAside,
                { QDir::toNativeSeparators(settings), QDir::toNativeSeparators(user.configFolder() + kept.first()) }));
        QFile::remove(user.configFolder() + kept.first());
        // A sound file gives no notice.
        QVERIFY(loadUserSettings(user.configFolder(), user.documentsFolder(), &notice));
        QVERIFY(notice.isEmpty());
    }

    void earlierSettingsAreMovedOnceAndRead()
    {
        UserSandbox user;
        const QString earlier = user.documentsFolder() + QStringLiteral("UserConfig.xml");
        const QString settings = user.settingsPath();
        const QByteArray old = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Configs>"
                               "<PackagePrefix><![CDATA[org.example]]></PackagePrefix></Configs>";
        writeFile(earlier, old);
        QString notice;
        // The file in the documents folder is moved to the configuration folder without any notice
        // and then read.
        auto loaded = loadUserSettings(user.configFolder(), user.documentsFolder(), &notice);
        QVERIFY(notice.isEmpty());
        QCOMPARE(loaded->userConfigFilePath(), settings);
        QCOMPARE(loaded->PackagePrefix(), QStringLiteral("org.example"));
        // The loaded object is released before the files are checked.
        loaded.reset();
        QCOMPARE(readFile(settings), old);
        QVERIFY(!QFileInfo::exists(earlier));
        // A file that turns up in the old place later never replaces the settings.
        writeFile(earlier, "<Configs/>");
        loaded = loadUserSettings(user.configFolder(), user.documentsFolder(), &notice);
        QVERIFY(notice.isEmpty());
        QCOMPARE(loaded->PackagePrefix(), QStringLiteral("org.example"));
        loaded.reset();
        QCOMPARE(readFile(earlier), QByteArray("<Configs/>"));
    }

    // The program's bridge is the stand-in, asked for its devices at start
    // and ended with the program.
    void programAsksOnlyItsOwnBridge()
    {
        UserSandbox user;
        QProcess program;
        StopAtExit guard{ program };
        user.start(program);
        QVERIFY(program.waitForStarted());
        QVERIFY(user.bridge().waitForCall(kDevicesCall, 15000));
        program.terminate();
        // The program must exit within 10 s of terminate; otherwise the guard kills it.
        QVERIFY(program.waitForFinished(10000));
    }

    void damagedSettingsAreKeptAndReplaced()
    {
        UserSandbox user;
        writeFile(user.settingsPath(), "<Configs><VersionCode>5</Vers");
        QProcess program;
        StopAtExit guard{ program };
        user.start(program);
        QVERIFY(program.waitForStarted());
        QDomDocument doc;
        QVERIFY(!waitForFreshSettings(user.settingsPath(), doc).isNull());
        // The program is stopped before the folder is listed, so the listing sees the final state.
        stop(program);
        const QStringList kept = QDir(QFileInfo(user.settingsPath()).path())
                                     .entryList({ QStringLiteral("UserConfig.xml.damaged-*") }, QDir::Files);
        // Exactly one aside copy is made, and it keeps the damaged bytes unchanged.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(QFileInfo(user.settingsPath()).path() + QLatin1Char('/') + kept.first()),
            QByteArray("<Configs><VersionCode>5</Vers"));
    }
};

QUILLORA_TEST_CLASS(TestStartup)
#include "tst_startup.moc"
