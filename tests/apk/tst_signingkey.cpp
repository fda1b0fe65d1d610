#include "apk/defaultpublish.h"
#include "apk/publish.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpaper.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/process.h"

#include "defaultkeystore.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

/*
 * One signing key per user: every program folder signs one user's
 * wallpapers with the same key, made once in the user's data folder.
 */
namespace {

const QString kProgramDir = QStringLiteral(QUILLORA_PROGRAM_DIR);

// A program folder of its own, with the real tools and template but no key store.
void makeProgramFolder(const QString &folder)
{
    QDir().mkpath(folder + QStringLiteral("/Resources"));
    for (const QString &entry : { QStringLiteral("Tools"), QStringLiteral("jre"), QStringLiteral("Language"),
             QStringLiteral("Resources/Glimset") })
        QVERIFY(QFile::link(kProgramDir + entry, folder + QLatin1Char('/') + entry));
}

// Builds a one-photo wallpaper with the program folder and returns the
// certificate digest of the APK, empty when the build failed.
QString buildAndCertificate(const QString &programFolder, QStringList *lines = nullptr)
{
    QTemporaryDir dir;
    WallpaperIdentity settings;
    settings.label = QStringLiteral("Key");
    settings.packagePrefix = QStringLiteral("com.lumra.wallpaper");
    settings.packageName = QStringLiteral("KEYTEST");
    QImage photo(32, 24, QImage::Format_RGB32);
    photo.fill(Qt::red);
    photo.save(dir.filePath(QStringLiteral("p.jpg")));
    ImageInfoList images;
    images.addImage(dir.filePath(QStringLiteral("p.jpg")));
    QString digest;
    QStringList errors;
    DefaultPublish driver(
        std::make_unique<PhotoPublish>(programFolder, images,
            [lines](const QString &line) {
                if (lines)
                    *lines << line;
            }),
        settings,
        [&digest](const QString &apk, const QString &) {
            const QString out = runAndCapture(QStringLiteral("apksigner"),
                { QStringLiteral("verify"), QStringLiteral("--print-certs"), apk }, QDir::tempPath())
                                    .output;
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("certificate SHA-256 digest: ([0-9a-f]+)")).match(out);
            digest = match.captured(1);
        },
        [&errors](const QString &text) { errors << text; });
    driver.publishApplication(QString());
    if (!errors.isEmpty())
        qWarning().noquote() << errors.join(QLatin1Char('\n'));
    return digest;
}

} // namespace

class TestSigningKey : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_savedData = qgetenv("XDG_DATA_HOME"); }
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
    }
    void cleanup() { qputenv("XDG_DATA_HOME", m_savedData); }

    // Two program folders sign one user's wallpapers with one key, made once
    // in the user's data folder and named in the log; another user gets
    // another key; a key store shipped in a program folder is used as it is.
    void oneKeyPerUser()
    {
        QTemporaryDir programs;
        makeProgramFolder(programs.filePath(QStringLiteral("one")));
        makeProgramFolder(programs.filePath(QStringLiteral("two")));
        const QString store = DefaultPublish::userKeyStore();
        QCOMPARE(store, m_data->filePath(QStringLiteral("lumra/Quillora/lumra.key")));

        QStringList lines;
        const QString first = buildAndCertificate(programs.filePath(QStringLiteral("one")), &lines);
        QVERIFY(!first.isEmpty());
        QVERIFY(lines.contains(msg(MessageId::KeyStoreMade, { store })));
        QVERIFY(lines.contains(msg(MessageId::SigningWithKeyStore, { store })));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(store).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        const QByteArray storeBytes = readFile(store);

        lines.clear();
        QCOMPARE(buildAndCertificate(programs.filePath(QStringLiteral("two")), &lines), first);
        QVERIFY(!lines.contains(msg(MessageId::KeyStoreMade, { store })));
        QCOMPARE(readFile(store), storeBytes);
        QCOMPARE(QDir(extractFilePath(store)).entryList(QDir::Files | QDir::Hidden),
            QStringList{ QStringLiteral("lumra.key") });

        // Another user.
        QTemporaryDir otherUser;
        qputenv("XDG_DATA_HOME", otherUser.path().toUtf8());
        const QString other = buildAndCertificate(programs.filePath(QStringLiteral("one")));
        QVERIFY(!other.isEmpty());
        QVERIFY(other != first);

        // A program folder that ships a key store signs with it.
        const QString shipped = programs.filePath(QStringLiteral("shipped"));
        makeProgramFolder(shipped);
        QVERIFY(QFile::copy(store, shipped + QStringLiteral("/Resources/lumra.key")));
        QTemporaryDir thirdUser;
        qputenv("XDG_DATA_HOME", thirdUser.path().toUtf8());
        QCOMPARE(buildAndCertificate(shipped), first);
        QVERIFY(!QFileInfo::exists(DefaultPublish::userKeyStore()));
    }

    // A key store that cannot be made leaves nothing under its name, and an
    // existing one is never replaced.
    void keyStoreIsMadeWholeOrNotAtAll()
    {
        QTemporaryDir program;
        makeProgramFolder(program.filePath(QStringLiteral("p")));
        // A keytool that writes half a store, tells who may enter its folder, and fails.
        const QString jre = program.filePath(QStringLiteral("p/jre"));
        QFile::remove(jre);
        writeFile(jre + QStringLiteral("/bin/keytool"),
            "#!/bin/sh\nwhile [ \"$1\" != -keystore ]; do shift; done\nprintf half > \"$2\"\n"
            "echo keytool broke in a folder of mode $(stat -c %a \"$(dirname \"$2\")\")\nexit 1\n");
        QFile::setPermissions(jre + QStringLiteral("/bin/keytool"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(QFile::link(kProgramDir + QStringLiteral("jre/bin/java"), jre + QStringLiteral("/bin/java")));
        const QString programFolder = program.filePath(QStringLiteral("p"));
        const QString store = DefaultPublish::userKeyStore();
        try {
            DefaultPublish::makeUserKeyStore(programFolder);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(store), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("keytool broke")), qPrintable(error.message()));
            // The half-made private key lay where only the user may look.
            QVERIFY2(error.message().contains(QStringLiteral("folder of mode 700")), qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(store));
        QCOMPARE(QDir(extractFilePath(store)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());

        writeFile(store, "the user's key store");
        QVERIFY(!DefaultPublish::makeUserKeyStore(programFolder));
        QCOMPARE(readFile(store), QByteArray("the user's key store"));
    }

    // The key's folder is reached through real folders of the user's own:
    // a link there, or a folder of another user, is refused, so a new
    // private key never lands where someone else chose.
    void keyStoreFolderMustBeTheUsers_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("reason");
        QTest::newRow("its folder is a link") << "link" << int(MessageId::ReasonIsLink);
        QTest::newRow("a folder above it is a link") << "link above" << int(MessageId::ReasonIsLink);
        QTest::newRow("its folder is another user's") << "other" << int(MessageId::ReasonOtherUsersFolder);
        QTest::newRow("the data folder is open to everyone") << "open" << int(MessageId::ReasonOpenToOthers);
    }
    void keyStoreFolderMustBeTheUsers()
    {
        QFETCH(QString, setup);
        QFETCH(int, reason);
        const QString elsewhere = m_data->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        const QString data = m_data->filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/lumra")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        if (setup == QLatin1String("link")) {
            QVERIFY(QFile::link(elsewhere, data + QStringLiteral("/lumra/Quillora")));
        } else if (setup == QLatin1String("link above")) {
            QVERIFY(QDir(data).rmdir(QStringLiteral("lumra")));
            QVERIFY(QFile::link(elsewhere, data + QStringLiteral("/lumra")));
        } else if (setup == QLatin1String("other")) {
            QVERIFY(QDir().mkpath(data + QStringLiteral("/lumra/Quillora")));
            if (::chown(QFile::encodeName(data + QStringLiteral("/lumra/Quillora")).constData(), 65534, 65534) != 0)
                QSKIP("only an administrator can give a folder to another user");
        } else {
            QVERIFY(::chmod(QFile::encodeName(data).constData(), 0777) == 0);
        }
        try {
            DefaultPublish::makeUserKeyStore(kProgramDir);
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(msg(reason)), qPrintable(error.message()));
        }
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // A key store that is a folder, a pipe or a device is said to be one,
    // before any tool is given it.
    void keyStoreOfTheWrongKindSaysWhatItIs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("reason");
        QTest::newRow("a folder") << "folder" << int(MessageId::ReasonIsFolder);
        QTest::newRow("a named pipe") << "fifo" << int(MessageId::ReasonIsPipe);
        QTest::newRow("a device") << "device" << int(MessageId::ReasonIsDevice);
        QTest::newRow("a link to nothing") << "dangling" << int(MessageId::ReasonLinkToNothing);
    }
    void keyStoreOfTheWrongKindSaysWhatItIs()
    {
        QFETCH(QString, kind);
        QFETCH(int, reason);
        const QString store = DefaultPublish::userKeyStore();
        QVERIFY(QDir().mkpath(extractFilePath(store)));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(store));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(makeFifo(store));
        else if (kind == QLatin1String("device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), store));
        else
            QVERIFY(QFile::link(m_data->filePath(QStringLiteral("gone.key")), store));
        const FifoWatchdog watchdog(store);
        QStringList errors;
        DefaultPublish driver(std::make_unique<PhotoPublish>(kProgramDir, ImageInfoList(), TextCallback()), identity(),
            {}, [&errors](const QString &text) { errors << text; });
        QVERIFY(!driver.publishApplication(QString()));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(msg(MessageId::KeyStoreUnusable, { store, msg(reason) })),
            qPrintable(errors.first()));
        QVERIFY(!watchdog.fired());
    }

    // A key store other users may read is made readable by the user alone,
    // and the user is told.
    void readableKeyStoreIsMadePrivate()
    {
        const QString store = DefaultPublish::userKeyStore();
        writeFile(store, "the user's key store");
        QVERIFY(::chmod(QFile::encodeName(store).constData(), 0644) == 0);
        // A program folder without a template: the build ends after its parameters.
        QTemporaryDir program;
        QStringList lines;
        DefaultPublish driver(std::make_unique<PhotoPublish>(
                                  program.path(), ImageInfoList(), [&lines](const QString &line) { lines << line; }),
            identity(), {}, {});
        driver.publishApplication(QString());
        QVERIFY2(lines.contains(msg(MessageId::KeyStoreMadePrivate, { store })), qPrintable(lines.join('\n')));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(store).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QCOMPARE(readFile(store), QByteArray("the user's key store"));
    }

    // What a key creation that was killed left beside the key store goes at
    // start-up; the folder of a creation that runs stays.
    void killedKeyCreationsLeaveNothing()
    {
        const QString folder = extractFilePath(DefaultPublish::userKeyStore());
        QVERIFY(QDir().mkpath(folder + QStringLiteral(".keystore-Ab12Cd")));
        writeFile(folder + QStringLiteral(".keystore-Ef34Gh/lumra.key"), "half a key");
        QVERIFY(QDir().mkpath(folder + QStringLiteral(".keystore-running")));
        writeFile(folder + QStringLiteral("lumra.key"), "the user's key store");
        const int running =
            ::open(QFile::encodeName(folder + QStringLiteral(".keystore-running")).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(running >= 0);
        QCOMPARE(::flock(running, LOCK_EX), 0);
        QCOMPARE(DefaultPublish::removeKeyStoreLeftovers(), 2);
        ::close(running);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{ QStringLiteral(".keystore-running"), QStringLiteral("lumra.key") }));
        QCOMPARE(readFile(folder + QStringLiteral("lumra.key")), QByteArray("the user's key store"));
    }

private:
    static WallpaperIdentity identity()
    {
        WallpaperIdentity settings;
        settings.label = QStringLiteral("Key");
        settings.packageName = QStringLiteral("KEYTEST");
        return settings;
    }

    std::unique_ptr<QTemporaryDir> m_data;
    QByteArray m_savedData;
};

QUILLORA_TEST_CLASS(TestSigningKey)
#include "tst_signingkey.moc"
