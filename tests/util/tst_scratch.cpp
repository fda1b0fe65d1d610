#include "lang/messagetable.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"
#include "util/scratch.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(removeTrailingBackslash(path)).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A lock file as a copy that has ended leaves it: its process is gone.
void writeDeadLock(const QString &path)
{
    writeFile(path, "2147480000\nquillora\n\n");
}

QStringList entriesOf(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

class TestScratch : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    // Each test has a cache folder of its own, so the scratch folder starts missing.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_home->filePath(QStringLiteral("cache")).toUtf8());
        QVERIFY(getScratchFolder().startsWith(m_home->path()));
    }
    void cleanup()
    {
        qputenv("XDG_CACHE_HOME", m_savedCache);
        m_home.reset();
    }

    // The folder is made private; a link in its place is removed as a link
    // and never emptied through; what is not a folder of this user is refused.
    void openScratchFolder_data()
    {
        QTest::addColumn<QString>("before"); // missing, open, link, file, other-user
        QTest::addColumn<bool>("usable");
        QTest::newRow("missing") << "missing" << true;
        QTest::newRow("open to everyone") << "open" << true;
        QTest::newRow("a link to another folder") << "link" << true;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("another user's folder") << "other-user" << false;
    }
    void openScratchFolder()
    {
        QFETCH(QString, before);
        QFETCH(bool, usable);
        const QString scratch = removeTrailingBackslash(getScratchFolder());
        const QString victim = m_home->filePath(QStringLiteral("victim"));
        writeFile(victim + QStringLiteral("/photo.jpg"), "the user's photo");
        QVERIFY(QDir().mkpath(extractFilePath(scratch)));
        if (before == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(scratch));
            QVERIFY(::chmod(QFile::encodeName(scratch).constData(), 0777) == 0);
        } else if (before == QLatin1String("link")) {
            QVERIFY(QFile::link(victim, scratch));
        } else if (before == QLatin1String("file")) {
            writeFile(scratch, "not a folder");
        } else if (before == QLatin1String("other-user")) {
            QVERIFY(QDir().mkpath(scratch));
            if (::chown(QFile::encodeName(scratch).constData(), 65534, 65534) != 0)
                QSKIP("only an administrator can give a folder to another user");
        }

        QString reason;
        const QString opened = ::openScratchFolder(&reason);
        ::cleanScratchFolder();
        ScratchArea area(QStringLiteral("build"));
        QCOMPARE(readFile(victim + QStringLiteral("/photo.jpg")), QByteArray("the user's photo"));
        QCOMPARE(entriesOf(victim), QStringList{ QStringLiteral("photo.jpg") });
        QCOMPARE(area.isValid(), usable);
        if (usable) {
            QCOMPARE(opened, getScratchFolder());
            QVERIFY(reason.isEmpty());
            QVERIFY(QFileInfo(scratch).isDir() && !QFileInfo(scratch).isSymLink());
            QCOMPARE(modeOf(scratch), mode_t(0700));
            QCOMPARE(modeOf(area.path()), mode_t(0700));
            QVERIFY(area.path().startsWith(getScratchFolder() + QStringLiteral("build-")));
        } else {
            QVERIFY(opened.isEmpty());
            QVERIFY2(reason.contains(QDir::toNativeSeparators(scratch)), qPrintable(reason));
            QCOMPARE(area.errorString(), reason);
        }
    }

    // Every folder from the user's cache folder down is checked, not only
    // the scratch folder: a link above it is never followed into a folder
    // that someone else can change, and a folder another user owns or may
    // change is refused, so nothing of the victim's is cleaned away.
    void foldersAboveAreChecked_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("usable");
        QTest::newRow("lumra links to a shared folder") << "lumra-link" << true;
        QTest::newRow("lumra belongs to another user") << "lumra-other" << false;
        QTest::newRow("Quillora is open to everyone") << "quillora-open" << true;
        QTest::newRow("the cache folder is open to everyone") << "cache-open" << false;
        QTest::newRow("the cache folder is open to everyone, sticky") << "cache-sticky" << true;
        QTest::newRow("the cache folder lies in another user's folder") << "cache-in-other" << false;
        QTest::newRow("the cache folder links to the user's folder") << "cache-link" << true;
    }
    void foldersAboveAreChecked()
    {
        QFETCH(QString, setup);
        QFETCH(bool, usable);
        // A folder laid out like the scratch folder, holding someone's files.
        const QString shared = m_home->filePath(QStringLiteral("shared"));
        writeFile(shared + QStringLiteral("/Quillora/scratch/photo.jpg"), "the victim's photo");
        writeFile(shared + QStringLiteral("/Quillora/scratch/edit-Ab3x/step1.png"), "the victim's step");
        const QString cache = m_home->filePath(QStringLiteral("cache"));
        const QString lumra = cache + QStringLiteral("/lumra");
        const auto giveAway = [](const QString &path) {
            return ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
        };
        QVERIFY(QDir().mkpath(cache));
        if (setup == QLatin1String("lumra-link")) {
            QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
            QVERIFY(QFile::link(shared, lumra));
        } else if (setup == QLatin1String("lumra-other")) {
            QVERIFY(QDir().mkpath(lumra + QStringLiteral("/Quillora/scratch")));
            if (!giveAway(lumra))
                QSKIP("only an administrator can give a folder to another user");
        } else if (setup == QLatin1String("quillora-open")) {
            QVERIFY(QDir().mkpath(lumra + QStringLiteral("/Quillora")));
            QVERIFY(::chmod(QFile::encodeName(lumra + QStringLiteral("/Quillora")).constData(), 0777) == 0);
        } else if (setup == QLatin1String("cache-open") || setup == QLatin1String("cache-sticky")) {
            QVERIFY(
                ::chmod(QFile::encodeName(cache).constData(), setup.endsWith(QLatin1String("sticky")) ? 01777 : 0777)
                == 0);
        } else if (setup == QLatin1String("cache-in-other")) {
            const QString other = m_home->filePath(QStringLiteral("other"));
            QVERIFY(QDir().mkpath(other + QStringLiteral("/cache")));
            if (!giveAway(other))
                QSKIP("only an administrator can give a folder to another user");
            qputenv("XDG_CACHE_HOME", QFile::encodeName(other + QStringLiteral("/cache")));
        } else if (setup == QLatin1String("cache-link")) {
            QVERIFY(QDir().mkpath(m_home->filePath(QStringLiteral("real-cache"))));
            QVERIFY(QDir().rmdir(cache));
            QVERIFY(QFile::link(m_home->filePath(QStringLiteral("real-cache")), cache));
        }

        QString reason;
        const QString opened = ::openScratchFolder(&reason);
        ::cleanScratchFolder();
        ScratchArea area(QStringLiteral("build"));
        QCOMPARE(readFile(shared + QStringLiteral("/Quillora/scratch/photo.jpg")), QByteArray("the victim's photo"));
        QCOMPARE(readFile(shared + QStringLiteral("/Quillora/scratch/edit-Ab3x/step1.png")),
            QByteArray("the victim's step"));
        QCOMPARE(entriesOf(shared + QStringLiteral("/Quillora/scratch")),
            (QStringList{ QStringLiteral("edit-Ab3x"), QStringLiteral("photo.jpg") }));
        QCOMPARE(area.isValid(), usable);
        QCOMPARE(opened.isEmpty(), !usable);
        if (usable) {
            // Every folder on the way is a real folder no one else may change.
            QString folder = opened;
            for (int up = 0; up < 3; ++up) {
                folder = removeTrailingBackslash(folder);
                QVERIFY2(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink(), qPrintable(folder));
                QCOMPARE(modeOf(folder) & 022, mode_t(0));
                folder = extractFilePath(folder);
            }
        } else {
            QVERIFY2(!reason.isEmpty(), qPrintable(setup));
            QCOMPARE(area.errorString(), reason);
        }
    }

    // An area is removed through the scratch folder it was made in: when the
    // scratch folder's path has been swapped for a link meanwhile, nothing
    // behind the link is touched, the lock file of that name included.
    void areaIsRemovedThroughItsOwnFolder()
    {
        const QString scratch = removeTrailingBackslash(getScratchFolder());
        auto area = std::make_unique<ScratchArea>(QStringLiteral("build"));
        QVERIFY(area->isValid());
        const QString name = extractFileName(removeTrailingBackslash(area->path()));
        writeFile(area->path() + QStringLiteral("AndroidManifest.xml"), "manifest");
        const QString victim = m_home->filePath(QStringLiteral("victim"));
        writeFile(victim + QLatin1Char('/') + name + QStringLiteral("/photo.jpg"), "the victim's photo");
        writeFile(victim + QLatin1Char('/') + name + QStringLiteral(".lock"), "the victim's file");
        const QString moved = scratch + QStringLiteral("-moved");
        QVERIFY(QFile::rename(scratch, moved));
        QVERIFY(QFile::link(victim, scratch));

        area.reset();
        QCOMPARE(readFile(victim + QLatin1Char('/') + name + QStringLiteral("/photo.jpg")),
            QByteArray("the victim's photo"));
        QCOMPARE(readFile(victim + QLatin1Char('/') + name + QStringLiteral(".lock")), QByteArray("the victim's file"));
        QCOMPARE(entriesOf(moved), QStringList());
    }

    // Start-up removes what copies that ended left, never what a running
    // copy holds, and no link is followed.
    void cleanKeepsWhatRunningCopiesHold()
    {
        const QString scratch = ::openScratchFolder();
        QVERIFY(!scratch.isEmpty());
        const QString victim = m_home->filePath(QStringLiteral("victim"));
        writeFile(victim + QStringLiteral("/photo.jpg"), "the user's photo");

        // A running build of this copy.
        ScratchArea running(QStringLiteral("build"));
        QVERIFY(running.isValid());
        writeFile(running.path() + QStringLiteral("AndroidManifest.xml"), "manifest");
        // A copy that holds its lock and has not made its folder yet.
        QLockFile starting(scratch + QStringLiteral("build-starting.lock"));
        QVERIFY(starting.tryLock(0));
        // A build that was killed: its folder and its lock stay behind.
        writeFile(scratch + QStringLiteral("build-killed/Glimset1/assets/image1.jpg"));
        writeDeadLock(scratch + QStringLiteral("build-killed.lock"));
        // A lock of a copy that ended before making its folder.
        writeDeadLock(scratch + QStringLiteral("edit-gone.lock"));
        // What older versions left loose, and links someone planted.
        writeFile(scratch + QStringLiteral("temp_application_package.apk"));
        QVERIFY(QFile::link(victim, scratch + QStringLiteral("edit-planted")));
        QVERIFY(QFile::link(victim + QStringLiteral("/photo.jpg"), scratch + QStringLiteral("install.apk")));

        QVERIFY(::cleanScratchFolder() >= 5);
        const QString runningName = extractFileName(removeTrailingBackslash(running.path()));
        QStringList expected{ runningName, runningName + QStringLiteral(".lock"),
            QStringLiteral("build-starting.lock") };
        expected.sort();
        QCOMPARE(entriesOf(scratch), expected);
        QCOMPARE(readFile(running.path() + QStringLiteral("AndroidManifest.xml")), QByteArray("manifest"));
        QCOMPARE(entriesOf(victim), QStringList{ QStringLiteral("photo.jpg") });
        QCOMPARE(readFile(victim + QStringLiteral("/photo.jpg")), QByteArray("the user's photo"));
    }

    // Each user of the scratch folder gets a private folder of its own,
    // which goes with it, lock included.
    void areasAreOwnAndGoWithTheirUser()
    {
        QString first;
        {
            ScratchArea a(QStringLiteral("build"));
            ScratchArea b(QStringLiteral("build"));
            QVERIFY(a.isValid() && b.isValid());
            QVERIFY(a.path() != b.path());
            first = a.path();
            QVERIFY(QFileInfo::exists(removeTrailingBackslash(first) + QStringLiteral(".lock")));
            writeFile(first + QStringLiteral("sub/file"));
        }
        QCOMPARE(entriesOf(getScratchFolder()), QStringList());
    }

    // A new file is never opened through a link or over an existing file.
    void openNewFile()
    {
        const QString folder = m_home->filePath(QStringLiteral("f/"));
        writeFile(folder + QStringLiteral("target"), "kept");
        QVERIFY(QFile::link(folder + QStringLiteral("target"), folder + QStringLiteral("link")));
        QVERIFY(QFile::link(folder + QStringLiteral("nowhere"), folder + QStringLiteral("dangling")));
        for (const QString &name : { QStringLiteral("link"), QStringLiteral("dangling"), QStringLiteral("target") }) {
            QFile file(folder + name);
            QVERIFY2(!::openNewFile(file), qPrintable(name));
        }
        QCOMPARE(readFile(folder + QStringLiteral("target")), QByteArray("kept"));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("nowhere")));
        QFile fresh(folder + QStringLiteral("fresh"));
        QVERIFY(::openNewFile(fresh));
    }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_savedCache;
};

QUILLORA_TEST_CLASS(TestScratch)
#include "tst_scratch.moc"
