/*
 * Installs the build with cmake --install into a prefix inside a temporary folder, then checks the
 * result from there. initTestCase must succeed first: every other test reads m_prefix, and it also
 * swaps the installed debug bridge for a test script. The tests check that the files desktop tools
 * look for exist, that the desktop entry and the MIME definition agree, that the metainfo
 * validates, that the linked commands answer --version and --help without a display, and that the
 * installed program starts with a photo and takes a second start's photo.
 */
#include "testfiles.h"
#include "testregistry.h"

#include <QDomDocument>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    // Stays -1 when the process did not end normally within the wait, so a timed-out or crashed
    // run fails any check for 0.
    int exitCode = -1;
    // Standard output followed by standard error, read after the process ended, and used as the
    // failure message.
    QByteArray out;
};

Run run(const QString &program, const QStringList &arguments,
    const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Run result;
    // Waits up to 300000 ms, five minutes, since an install copies a whole build; a timeout or a
    // crash kills the process and returns exitCode -1 with empty output.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput() + process.readAllStandardError();
    return result;
}

} // namespace

/*
 * The program installed as a package is: `cmake --install` into a prefix
 * of the test's own, then the installed commands are run from there.
 */
class TestInstall : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_prefix;

private Q_SLOTS:
    void initTestCase()
    {
        // Every installed file lands under the temporary folder's usr, which goes with m_dir when
        // the test object ends.
        m_prefix = m_dir.filePath(QStringLiteral("usr"));
        const Run install = run(QStringLiteral(QUILLORA_CMAKE),
            { QStringLiteral("--install"), QStringLiteral(QUILLORA_BUILD_DIR), QStringLiteral("--prefix"), m_prefix });
        QVERIFY2(install.exitCode == 0, install.out.constData());
        // The installed program's debug bridge becomes the stand-in, so the
        // program started below reaches no bridge server of the machine's
        // and leaves none running.
        const QString folder = QFileInfo(m_prefix + QStringLiteral("/bin/quillora")).canonicalPath();
        // canonicalPath follows the bin link to the folder holding the real program, and is empty
        // when the link leads nowhere.
        QVERIFY(!folder.isEmpty());
        const QString adb = folder + QStringLiteral("/Tools/adb");
        QVERIFY(QFile::remove(adb)); // the link to the system's tool, not the tool
        QVERIFY(QFile::copy(QStringLiteral(QUILLORA_TESTS_SOURCE "device/adb-standin.sh"), adb));
        // Owner read, write and execute, so the installed program can run the copied script.
        QVERIFY(QFile::setPermissions(adb, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void filesTheDesktopFindsAreInPlace_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("desktop entry") << "share/applications/quillora.desktop";
        QTest::newRow("program icon") << "share/icons/hicolor/scalable/apps/quillora.svg";
        QTest::newRow("package icon") << "share/icons/hicolor/scalable/mimetypes/application-x-quillora-package.svg";
        QTest::newRow("package MIME type") << "share/mime/packages/quillora.xml";
        QTest::newRow("metainfo") << "share/metainfo/com.lumra.Quillora.metainfo.xml";
        QTest::newRow("manual page") << "share/man/man1/quillora.1";
        QTest::newRow("build tool's manual page") << "share/man/man1/quillora-build.1";
    }

    void filesTheDesktopFindsAreInPlace()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(m_prefix + QLatin1Char('/') + path).isFile(), qPrintable(path));
    }

    void desktopEntryOpensFilesAndNamesTheirTypes()
    {
        const QByteArray entry = readFile(m_prefix + QStringLiteral("/share/applications/quillora.desktop"));
        // Matching with the line breaks on both sides means the whole line must read so; %F asks
        // the desktop to pass the chosen files as arguments.
        QVERIFY(entry.contains("\nExec=quillora %F\n"));
        QVERIFY(entry.contains("\nIcon=quillora\n"));
        // It claims its own package type and no photo type, so the desktop
        // never makes it the program that opens photos.
        QVERIFY(entry.contains("\nMimeType=application/x-quillora-package;\n"));
        // Checked on the whole entry, not only its MimeType line.
        QVERIFY(!entry.contains("image/"));
        // The MIME type it names for packages is the one installed.
        QDomDocument mime;
        QVERIFY(mime.setContent(readFile(m_prefix + QStringLiteral("/share/mime/packages/quillora.xml"))));
        // Only the first mime-type element of the installed definition is compared.
        const QDomElement type = mime.documentElement().firstChildElement(QStringLiteral("mime-type"));
        QCOMPARE(type.attribute(QStringLiteral("type")), QStringLiteral("application/x-quillora-package"));
        QCOMPARE(type.firstChildElement(QStringLiteral("glob")).attribute(QStringLiteral("pattern")),
            QStringLiteral("*.pwp"));
    }

    void metainfoValidates()
    {
        // --no-net keeps validation offline; if the validator cannot be started, run returns -1
        // and the check fails with empty output.
        const Run validate = run(QStringLiteral("appstreamcli"),
            { QStringLiteral("validate"), QStringLiteral("--no-net"),
                m_prefix + QStringLiteral("/share/metainfo/com.lumra.Quillora.metainfo.xml") });
        QVERIFY2(validate.exitCode == 0, validate.out.constData());
    }

    void commandsOnThePathAnswer_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        // Each row runs one installed command with one option and expects the given text somewhere
        // in its combined output.
        QTest::newRow("quillora --version") << "quillora"
                                            << "--version"
                                            << "quillora 0.";
        QTest::newRow("quillora --help") << "quillora"
                                         << "--help"
                                         << "--version";
        QTest::newRow("quillora-build --version") << "quillora-build"
                                                  << "--version"
                                                  << "quillora-build 0.";
        QTest::newRow("quillora-build --help") << "quillora-build"
                                               << "--help"
                                               << "--output";
    }

    void commandsOnThePathAnswer()
    {
        QFETCH(QString, command);
        QFETCH(QString, option);
        QFETCH(QString, expected);
        const QString path = m_prefix + QStringLiteral("/bin/") + command;
        // The command on the path is a link, and it must resolve into the prefix's lib folder.
        QVERIFY(QFileInfo(path).isSymLink());
        // Both sides are canonical, so a temporary folder reached through a link still compares
        // equal.
        QVERIFY(
            QFileInfo(path).canonicalFilePath().startsWith(QDir(m_prefix).canonicalPath() + QStringLiteral("/lib")));
        // No display is needed to ask.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With these removed, a command that opened a display would fail, so a zero exit shows the
        // answer comes without one.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const Run answer = run(path, { option }, env);
        QCOMPARE(answer.exitCode, 0);
        QVERIFY2(answer.out.contains(expected.toUtf8()), answer.out.constData());
    }

    // The installed program finds its folder through the link on the path,
    // starts and opens the photo it is given.
    void installedProgramStartsWithAPhoto()
    {
        QTemporaryDir home;
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        const QString photo = home.filePath(QStringLiteral("dunes.jpg"));
        QVERIFY(image.save(photo, "JPEG"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and the XDG folders point into this temporary folder, so the program's settings,
        // cache and data never touch the user's own.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
        // The runtime folder is made owner-only, as Qt expects of XDG_RUNTIME_DIR.
        QDir().mkpath(home.filePath(QStringLiteral("run")));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        // offscreen lets the program make its window with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(env);
        // Output goes straight to the test's own, so nothing is read back from either process.
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(m_prefix + QStringLiteral("/bin/quillora"), { photo });
        QVERIFY(program.waitForStarted());
        // Started for good: its first start writes the user's settings, and
        // it listens for later starts, which a second start with the photo
        // reaches.
        const QString settings = home.filePath(QStringLiteral(".config/lumra/Quillora/UserConfig.xml"));
        // Waits up to 60 s for the settings file to hold packageName, the sign that the first
        // start has written it.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(settings).contains("packageName"), 60000);
        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(m_prefix + QStringLiteral("/bin/quillora"), { photo });
        // The second start must end by itself with 0 within 60 s while the first keeps running.
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(program.state(), QProcess::Running);
        // terminate asks the program to end; after 10 s it is killed, and the last wait reaps it.
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
        program.waitForFinished(5000);
    }
};

QUILLORA_TEST_CLASS(TestInstall)
#include "tst_install.moc"
