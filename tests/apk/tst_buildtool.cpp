#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/scratch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

/*
 * quillora-build as a user runs it: the real executable of the program
 * folder, several at once, killed halfway, with the program's start-up
 * cleaning the scratch folder meanwhile.
 */
namespace {

const QString kProgramDir = QStringLiteral(QUILLORA_PROGRAM_DIR);

// A project of its own package name and version code with count photos
// large enough to keep a build busy for a while.
QString writeProject(const QString &folder, const QString &name, int versionCode, int count)
{
    QDir().mkpath(folder);
    ImageInfoList images;
    for (int i = 0; i < count; ++i) {
        QImage photo(1600, 1200, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv((i * 40 + versionCode) % 360, 200, 200));
        const QString path = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i));
        photo.save(path, "jpeg", 95);
        images.addImage(path);
    }
    WallpaperIdentity settings;
    settings.label = name;
    settings.packagePrefix = QStringLiteral("com.lumra.wallpaper");
    settings.packageName = name;
    settings.versionCode = versionCode;
    settings.versionName = QStringLiteral("1.%1").arg(versionCode);
    const QString project = QDir(folder).filePath(name + QStringLiteral(".xml"));
    writeProjectFile(project, settings, images);
    return project;
}

std::unique_ptr<QProcess> startBuild(const QString &project, const QString &apk)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(kProgramDir + QStringLiteral("quillora-build"), { project, QStringLiteral("-o"), apk });
    return process;
}

QStringList buildFolders()
{
    return QDir(getScratchFolder()).entryList({ QStringLiteral("build-*") }, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Waits (generously) until a build has made its work folder.
bool waitForBuildFolder(QProcess &process, int atLeast)
{
    QElapsedTimer timer;
    timer.start();
    while (buildFolders().size() < atLeast) {
        if (process.state() == QProcess::NotRunning || timer.elapsed() > 60000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

QString badging(const QString &apk)
{
    return runAndCapture(
        QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk }, QDir::tempPath())
        .output;
}

} // namespace

class TestBuildTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(QFileInfo(kProgramDir + QStringLiteral("quillora-build")).isExecutable()); }

    // Two builds at once, and the program starting while they run: each
    // APK is whole and carries its own project's identity.
    void buildsAtOnceStayApart()
    {
        QTemporaryDir dir;
        const QString first = writeProject(dir.filePath(QStringLiteral("a")), QStringLiteral("FIRST"), 11, 12);
        const QString second = writeProject(dir.filePath(QStringLiteral("b")), QStringLiteral("SECOND"), 22, 2);
        const QString firstApk = dir.filePath(QStringLiteral("first.apk"));
        const QString secondApk = dir.filePath(QStringLiteral("second.apk"));

        const int before = buildFolders().size();
        auto a = startBuild(first, firstApk);
        QVERIFY(waitForBuildFolder(*a, before + 1));
        auto b = startBuild(second, secondApk);
        // Both work at once; the program's start-up comes meanwhile.
        QVERIFY(waitForBuildFolder(*b, before + 2));
        cleanScratchFolder();
        QVERIFY(a->waitForFinished(180000));
        QVERIFY(b->waitForFinished(180000));
        const QString outA = QString::fromLocal8Bit(a->readAll());
        const QString outB = QString::fromLocal8Bit(b->readAll());
        QVERIFY2(a->exitStatus() == QProcess::NormalExit && a->exitCode() == 0, qPrintable(outA));
        QVERIFY2(b->exitStatus() == QProcess::NormalExit && b->exitCode() == 0, qPrintable(outB));

        const QString badgingA = badging(firstApk);
        const QString badgingB = badging(secondApk);
        QVERIFY2(badgingA.contains(QStringLiteral("package: name='com.lumra.wallpaper.FIRST' versionCode='11'")),
            qPrintable(badgingA));
        QVERIFY2(badgingB.contains(QStringLiteral("package: name='com.lumra.wallpaper.SECOND' versionCode='22'")),
            qPrintable(badgingB));
        QCOMPARE(zipEntryStats(firstApk).count(QStringLiteral("assets/image12.jpg")), size_t(1));
        QCOMPARE(zipEntryStats(secondApk).count(QStringLiteral("assets/image2.jpg")), size_t(1));
        // Finished builds take their folders with them.
        QCOMPARE(buildFolders().size(), before);
    }

    // A build that is killed leaves its work folder; the next start (of the
    // program or of quillora-build) removes it.
    void killedBuildLeavesNothingForever()
    {
        QTemporaryDir dir;
        const QString project = writeProject(dir.filePath(QStringLiteral("k")), QStringLiteral("KILLED"), 3, 6);
        cleanScratchFolder();
        QCOMPARE(buildFolders().size(), 0);
        auto build = startBuild(project, dir.filePath(QStringLiteral("killed.apk")));
        QVERIFY(waitForBuildFolder(*build, 1));
        build->kill();
        QVERIFY(build->waitForFinished(10000));
        QCOMPARE(buildFolders().size(), 1);

        // quillora-build's own start cleans too, even when its build then fails.
        QProcess next;
        next.start(kProgramDir + QStringLiteral("quillora-build"),
            { dir.filePath(QStringLiteral("none.xml")), QStringLiteral("-o"), dir.filePath(QStringLiteral("x.apk")) });
        QVERIFY(next.waitForFinished(60000));
        QCOMPARE(
            QDir(getScratchFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
};

QUILLORA_TEST_CLASS(TestBuildTool)
#include "tst_buildtool.moc"
