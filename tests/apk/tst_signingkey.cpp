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

#include <sys/stat.h>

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
    OverrideProgramFolder(programFolder);
    QTemporaryDir dir;
    TWallpaperIdentity settings;
    settings.label = QStringLiteral("Key");
    settings.packagePrefix = QStringLiteral("com.lumra.wallpaper");
    settings.packageName = QStringLiteral("KEYTEST");
    QImage photo(32, 24, QImage::Format_RGB32);
    photo.fill(Qt::red);
    photo.save(dir.filePath(QStringLiteral("p.jpg")));
    TImageInfoList images;
    images.addImage(dir.filePath(QStringLiteral("p.jpg")));
    QString digest;
    QStringList errors;
    TDefaultPublish driver(
        std::make_unique<TPhotoPublish>(images,
            [lines](const QString &line) {
                if (lines)
                    *lines << line;
            }),
        settings,
        [&digest](const QString &apk, const QString &) {
            const QString out = RunAndCapture(QStringLiteral("apksigner"),
                { QStringLiteral("verify"), QStringLiteral("--print-certs"), apk }, QDir::tempPath())
                                    .output;
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("certificate SHA-256 digest: ([0-9a-f]+)")).match(out);
            digest = match.captured(1);
        },
        [&errors](const QString &text) { errors << text; });
    driver.publishApplication(QString());
    OverrideProgramFolder(QString());
    if (!errors.isEmpty())
        qWarning().noquote() << errors.join(QLatin1Char('\n'));
    return digest;
}

} // namespace

class TestSigningKey : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        JavaCommandPrefix = { kProgramDir + QStringLiteral("jre/bin/java"), QStringLiteral("-jar") };
        m_savedData = qgetenv("XDG_DATA_HOME");
    }
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
    }
    void cleanup()
    {
        qputenv("XDG_DATA_HOME", m_savedData);
        OverrideProgramFolder(QString());
    }

    // Two program folders sign one user's wallpapers with one key, made once
    // in the user's data folder and named in the log; another user gets
    // another key; a key store shipped in a program folder is used as it is.
    void oneKeyPerUser()
    {
        QTemporaryDir programs;
        makeProgramFolder(programs.filePath(QStringLiteral("one")));
        makeProgramFolder(programs.filePath(QStringLiteral("two")));
        const QString store = TDefaultPublish::userKeyStore();
        QCOMPARE(store, m_data->filePath(QStringLiteral("lumra/Quillora/lumra.key")));

        QStringList lines;
        const QString first = buildAndCertificate(programs.filePath(QStringLiteral("one")), &lines);
        QVERIFY(!first.isEmpty());
        QVERIFY(lines.contains(Msg(MessageId::KeyStoreMade, { store })));
        QVERIFY(lines.contains(Msg(MessageId::SigningWithKeyStore, { store })));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(store).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        const QByteArray storeBytes = readFile(store);

        lines.clear();
        QCOMPARE(buildAndCertificate(programs.filePath(QStringLiteral("two")), &lines), first);
        QVERIFY(!lines.contains(Msg(MessageId::KeyStoreMade, { store })));
        QCOMPARE(readFile(store), storeBytes);
        QCOMPARE(QDir(ExtractFilePath(store)).entryList(QDir::Files | QDir::Hidden),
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
        QVERIFY(!QFileInfo::exists(TDefaultPublish::userKeyStore()));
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
        OverrideProgramFolder(program.filePath(QStringLiteral("p")));
        const QString store = TDefaultPublish::userKeyStore();
        try {
            TDefaultPublish::makeUserKeyStore();
            QFAIL("no error");
        } catch (const QuilloraError &error) {
            QVERIFY2(error.message().contains(store), qPrintable(error.message()));
            QVERIFY2(error.message().contains(QStringLiteral("keytool broke")), qPrintable(error.message()));
            // The half-made private key lay where only the user may look.
            QVERIFY2(error.message().contains(QStringLiteral("folder of mode 700")), qPrintable(error.message()));
        }
        QVERIFY(!QFileInfo::exists(store));
        QCOMPARE(QDir(ExtractFilePath(store)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());

        writeFile(store, "the user's key store");
        QVERIFY(!TDefaultPublish::makeUserKeyStore());
        QCOMPARE(readFile(store), QByteArray("the user's key store"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_data;
    QByteArray m_savedData;
};

QUILLORA_TEST_CLASS(TestSigningKey)
#include "tst_signingkey.moc"
